// Every end-to-end program grabs the screen, so a QGuiApplication on the test's display comes first.
#include "TestDesktop.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <string_view>

int main(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]) == zelmor::e2e::nativeWindowArgument)
        return zelmor::e2e::runNativeWindow(argc, argv);
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
