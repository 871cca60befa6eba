// quorvex: the circuit editor and simulator.
#include "app/App.h"
#include "gui/Pics.h"
#include "platform/BuildNumber.h"
#include "platform/DebugLog.h"
#include "platform/EndSignals.h"
#include "platform/FileSystem.h"
#include "platform/Resources.h"
#include "platform/Socket.h"
#include "update/UpdateServer.h"

#include <cstdio>
#include <string>
#include <vector>

void InitGui(int& argc, char** argv);
void ShutdownGui();

int main(int argc, char** argv)
{
    // Paths on the command line are meant from where the program was started.
    const std::string startDir = CurrentDir();
    if (!ChangeToProgramDir()) std::fputs("quorvex: cannot change to the program's folder\n", stderr);
    RegisterEmbeddedResources();
    IgnoreBrokenPipeSignal();
    CatchEndSignals();

    TLog log;
    log.takeQueuedErrors = TPics::takeLogQueue;
    SetCurrentLog(&log);
    DebugLog("quorvex build " + std::to_string(EmbeddedBuildNumber()) + " starting in " + CurrentDir());
    // The toolkit takes its own options out of the command line first.
    InitGui(argc, argv);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // The updater's report and its reason pass as they stand.
        if (arg == updateFailedSwitch && i + 1 < argc) {
            args.push_back(arg);
            args.push_back(argv[++i]);
            continue;
        }
        if (!arg.empty() && arg[0] != '/') arg = startDir + "/" + arg;
        args.push_back(arg);
    }

    TApp* app = TApp::Create(args);
    const bool handedOver = app->handedOver != 0;
    if (!handedOver) app->run();
    app->Destroy();
    ShutdownGui();
    SetCurrentLog(nullptr);
    return 0;
}
