/*
 * Gathers the mode, the arguments and the position of the present window into a request and starts
 * the program with the arguments made from it.
 */
#include "instance_starter.h"

#include "shell/lin_mode.h"
#include "shell/new_instance.h"

#include <QScreen>
#include <QWidget>

ProcessInstanceStarter::ProcessInstanceStarter(std::string program) : program_(std::move(program))
{ }

bool ProcessInstanceStarter::StartNewInstance(QWidget* window, int mode, const std::vector<std::string>& arguments)
{
    if (program_.empty())
        return false;
    NewInstanceRequest request;
    request.mode = mode;
    request.linModeNow = IsLinMode();
    request.arguments = arguments;
    // Without a window the request keeps its default geometry; frameGeometry includes the title
    // bar and borders.
    if (window) {
        request.window = window->frameGeometry();
        if (const QScreen* screen = window->screen())
            request.screen = screen->geometry().size();
    }
    return StartProgram(program_, NewInstanceArguments(request));
}
