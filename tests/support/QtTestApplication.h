#pragma once

#include <QApplication>
#include <QFont>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/TemporaryDirectory.h"
#include "tests/support/TestFonts.h"

// gtest_main owns main(), so the widget tests bring their QApplication in as an environment. Where
// PELORIX_TEST_FONT names a test font family, it sets the text in that family alone
// (tests/support/TestFonts.h), at the test text scale.
class QtTestApplication : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "pelorix_tests";
        static char* argv[] = {name, nullptr};
        if (QApplication::instance() != nullptr) return;
        if (std::getenv("PELORIX_TEST_FONT") != nullptr) {
            fonts_ = std::make_unique<pelorix::testing::TemporaryDirectory>();
            missingFont() = pelorix::testing::useTestFontFamily(fonts_->path());
        }
        application_ = new QApplication(argc, argv);
        if (const double scale = pelorix::testing::testTextScale(); scale != 1) {
            QFont font = QApplication::font();
            font.setPointSizeF(font.pointSizeF() * scale);
            QApplication::setFont(font);
        }
    }

    // Why the test font family cannot be used here (its files are not installed): tests whose
    // verdict depends on the family skip with it.
    static std::optional<std::string>& missingFont() {
        static std::optional<std::string> missing;
        return missing;
    }

private:
    QApplication* application_ = nullptr;
    std::unique_ptr<pelorix::testing::TemporaryDirectory> fonts_;
};
