// update: brings a quorvex installation up to date from the update server.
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

int main()
{
    if (!ChangeToProgramDir()) std::fputs("update: cannot change to the program's folder\n", stderr);
    RegisterEmbeddedResources();
    std::printf("update build %d starting in %s\n", embeddedBuildNumber(), CurrentDir().c_str());
    std::printf("update ends\n");
    return 0;
}
