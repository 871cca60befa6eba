// quorvex: the circuit editor and simulator.
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Resources.h"
#include "platform/Stream.h"

#include <cstdio>

namespace {
int embeddedBuildNumber()
{
    TStreamPtr s = ReadStream(std::string(incbinPrefix) + "res/version.bin");
    if (!s || s->Size() < 4) return -1;
    return s->ReadInt();
}
} // namespace

int main(int argc, char** argv)
{
    if (!ChangeToProgramDir()) std::fputs("quorvex: cannot change to the program's folder\n", stderr);
    RegisterEmbeddedResources();

    TLog log;
    SetCurrentLog(&log);
    DebugLog("quorvex build " + std::to_string(embeddedBuildNumber()) + " starting in " + CurrentDir());
    for (int i = 1; i < argc; ++i) DebugLog(std::string("  argument: ") + argv[i]);
    DebugLog("quorvex ends");
    SetCurrentLog(nullptr);
    return 0;
}
