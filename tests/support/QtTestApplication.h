#pragma once

#include <QApplication>
#include <gtest/gtest.h>

// gtest_main owns main(), so the widget tests bring their QApplication in as an environment.
class QtTestApplication : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "pelorix_tests";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() == nullptr) application_ = new QApplication(argc, argv);
    }

private:
    QApplication* application_ = nullptr;
};
