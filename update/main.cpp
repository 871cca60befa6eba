// update: brings a quorvex installation up to date from the update server.
#include "platform/BuildNumber.h"
#include "platform/FileSystem.h"
#include "platform/Resources.h"
#include "platform/Socket.h"

#include <cstdio>

int main()
{
    if (!ChangeToProgramDir()) std::fputs("update: cannot change to the program's folder\n", stderr);
    RegisterEmbeddedResources();
    IgnoreBrokenPipeSignal();
    std::printf("update build %d starting in %s\n", EmbeddedBuildNumber(), CurrentDir().c_str());
    std::printf("update ends\n");
    return 0;
}
