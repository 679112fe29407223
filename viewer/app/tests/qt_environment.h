/*
 * Brings Qt up before a process's tests and takes it down after them.
 */
#pragma once

#include <QApplication>

#include <gtest/gtest.h>

// One QApplication for the tests of a process.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        // QApplication keeps references to argc and argv, so they must outlive SetUp.
        static int argc = 1;
        static char name[] = "dictora_test";
        static char* argv[] = {name, nullptr};
        app_ = new QApplication(argc, argv);
    }
    void TearDown() override { delete app_; }

private:
    QApplication* app_ = nullptr;
};
