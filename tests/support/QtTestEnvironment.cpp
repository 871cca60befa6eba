// One QApplication for every test of a Qt test program (offscreen platform);
// compiled into each test program that needs one (see tests/CMakeLists.txt).
#include "platform/Events.h"
#include "platform/qt/Gui.h"

#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char arg0[] = "quorvex-test";
        static char* argv[] = {arg0, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 0);   // tests never need a display
        app_ = new QApplication(argc, argv);
        InitGui();
    }
    void TearDown() override
    {
        ShutdownGui();
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

const auto* registered = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
