/*
 * Reads the embedded res/version.bin build number; -1 when missing or shorter than four bytes.
 */
#include "platform/BuildNumber.h"

#include "platform/Stream.h"

#include <string>

int EmbeddedBuildNumber()
{
    TStreamPtr s = ReadStream(std::string(incbinPrefix) + "res/version.bin");
    if (!s || s->Size() < 4) return -1;
    return s->ReadInt();
}
