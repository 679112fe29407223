#pragma once

#include <QString>

class QWidget;

// Controls carry the object name "control<id>" so that tests and the
// owning dialog find them by the dialog's control id.
QString ControlName(int id);
template <typename Widget>
Widget* Named(Widget* widget, int id)
{
    widget->setObjectName(ControlName(id));
    return widget;
}
// The control of that id below parent; null when there is none.
QWidget* FindControl(const QWidget* parent, int id);
