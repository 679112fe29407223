/*
 * Starts the program in order of dependency: the dialogs, the library binding that takes them,
 * then the window that uses both. If the library does not load, the process ends with exit code 1
 * before a window exists.
 */
#include "faultor/vylan_binding.h"
#include "faultor_main.h"
#include "window_dialogs.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    faultor::WindowDialogs dialogs;
    faultor::VylanBinding binding(dialogs);
    if (binding.LoadVylanLibrary(0) != 0)
        return 1;
    faultor::FaultorMain window(binding, dialogs, faultor::FaultorEngine::ReadWindowDefaults());
    dialogs.setParent(&window);
    window.show();
    window.start();
    return application.exec();
}
