#pragma once

#include <QRect>
#include <QSize>

#include <optional>
#include <string>
#include <vector>

// Starting another copy of the monitor: mode 0 keeps the present mode,
// 1 means CAN, 2 LIN. With a window the copy is placed 25 pixels right of
// and below it, or at the screen's edge where it would not fit.
struct NewInstanceRequest {
    int mode = 0;
    bool linModeNow = false;
    std::optional<QRect> window;  // the window's frame on the screen
    QSize screen;
    std::vector<std::string> arguments;
};

// The argument vector after the program path: "--lin", "--geometry" with
// top, left, height and width, then the arguments, each one entry however
// many blanks it holds.
std::vector<std::string> NewInstanceArguments(const NewInstanceRequest& request);

// Starts program with the arguments, detached; false when it could not be
// started.
bool StartProgram(const std::string& program, const std::vector<std::string>& arguments);

// This program's own path.
std::string OwnProgramPath();
