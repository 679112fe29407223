/*
 * Prepares and starts another instance of the program: it turns a request into command line
 * arguments, launches a program detached, and finds the path of the running executable.
 */
#include "shell/new_instance.h"

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <filesystem>

namespace {

constexpr int kOffset = 25;
constexpr int kRightMargin = 55;
constexpr int kBottomMargin = 30;

}  // namespace

std::vector<std::string> NewInstanceArguments(const NewInstanceRequest& request)
{
    std::vector<std::string> arguments;
    // Mode 0 takes over the current LIN setting, mode 2 asks for LIN regardless.
    if (request.mode == 2 || (request.mode == 0 && request.linModeNow))
        arguments.emplace_back("--lin");
    if (request.window) {
        const QRect& window = *request.window;
        // QRect's right() is the last pixel, the window's right edge one beyond.
        const int right = window.x() + window.width();
        // On a 1920 pixel wide screen a window at x 1000 with width 900 ends at 1900; 1900 + 55
        // exceeds 1920, so the new one starts at 0 instead of 1025.
        int x = request.screen.width() < right + kRightMargin ? 0 : window.x() + kOffset;
        int y = window.y() + kOffset;
        if (request.screen.height() < window.height() + y + kBottomMargin || y < 0)
            y = 0;
        x = std::max(x, 0);
        // The order is y, x, height, width; the option name is then inserted before these four.
        for (int value : {y, x, window.height(), window.width()})
            arguments.push_back(std::to_string(value));
        arguments.insert(arguments.end() - 4, "--geometry");
    }
    arguments.insert(arguments.end(), request.arguments.begin(), request.arguments.end());
    return arguments;
}

bool StartProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    QStringList list;
    for (const auto& argument : arguments)
        list << QString::fromStdString(argument);
    return QProcess::startDetached(QString::fromStdString(program), list);
}

std::string OwnProgramPath()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    // An empty string means the link could not be read.
    return error ? std::string() : program.string();
}
