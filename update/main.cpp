// update: brings a quorvex installation up to date from the update server and
// starts quorvex again.
#include "platform/BuildNumber.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Resources.h"
#include "platform/Socket.h"
#include "platform/qt/Gui.h"
#include "update/UpdateWindow.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (!ChangeToProgramDir()) std::fputs("update: cannot change to the program's folder\n", stderr);
    RegisterEmbeddedResources();
    IgnoreBrokenPipeSignal();
    TLog log;
    SetCurrentLog(&log);
    DebugLog("update build " + std::to_string(EmbeddedBuildNumber()) + " starting in " + CurrentDir());
    // Without a display the update runs all the same, reporting to the output only.
    const bool gui = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") || std::getenv("QT_QPA_PLATFORM");
    if (gui) InitGui(argc, argv);
    int rc = 1;
    if (auto window = TUpdateWindow::New(gui)) rc = window->run();
    if (gui) ShutdownGui();
    DebugLog("update ends");
    SetCurrentLog(nullptr);
    return rc;
}
