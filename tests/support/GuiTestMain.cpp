#include <clocale>
#include <cstdlib>

#include <QApplication>
#include <gtest/gtest.h>

#include "platform/ExeDir.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::setlocale(LC_ALL, "");
    QApplication app(argc, argv); // takes the locale from the environment on this system
    UseCNumericLocale();          // as the program does right after making its application
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
