/*
 * Registers the grafon resources with Qt; Q_INIT_RESOURCE needs a function outside any namespace.
 */
#include "resources/grafon_resources.h"

#include <QtGlobal>
#include <QDir>

static void initResources()
{
    Q_INIT_RESOURCE(grafon);
}

void initGrafonResources()
{
    initResources();
}
