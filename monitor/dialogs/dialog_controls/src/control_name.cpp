/*
 * Builds and looks up the object names of controls, such as control1460 for id 1460.
 */
#include "dialogs/control_name.h"

#include <QWidget>

QString ControlName(int id)
{
    return QStringLiteral("control%1").arg(id);
}

QWidget* FindControl(const QWidget* parent, int id)
{
    return parent->findChild<QWidget*>(ControlName(id));
}
