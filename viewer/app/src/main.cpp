/*
 * Creates the QApplication first, then hands runDictora the arguments without the program name.
 */
#include "dictora_app.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return runDictora(app.arguments().mid(1));
}
