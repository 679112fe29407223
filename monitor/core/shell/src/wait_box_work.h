#pragma once

#include <QString>

#include <functional>

class QWidget;

// Runs work on a worker thread while a modal box showing text takes the
// user's input and the window keeps drawing; returns once the work ended.
void RunWithWaitBox(QWidget* window, const QString& text, const std::function<void()>& work);
