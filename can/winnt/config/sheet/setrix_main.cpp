// Setrix: the interface configuration applet. It reads every interface
// type's values, shows a page for each type that has them and writes them
// back on OK or Apply.
#include "control_panel.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    auto rows = setrix::interfaceTable();
    setrix::probeInterfaceRows(rows);
    ControlPanel panel(rows, usbComPorts());
    panel.exec();
    return 0;
}
