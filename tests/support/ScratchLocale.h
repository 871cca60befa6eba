// A locale the machine may not have installed, built with localedef into the
// current test's scratch folder, for tests of the program under a user's
// locale.
#pragma once

#include "tests/support/Scratch.h"

#include <clocale>
#include <cstdlib>
#include <string>

// Builds the locale `name` ("de_DE.UTF-8": language and territory, then the
// character set) into the scratch folder and lets the C library find it
// (LOCPATH, for this process and those it starts); false when the machine
// cannot make it.
inline bool MakeScratchLocale(const std::string& name)
{
    const std::string folder = ScratchDir();
    const size_t dot = name.find('.');
    const std::string cmd = "localedef -i " + name.substr(0, dot) + " -f " + name.substr(dot + 1) + " '" + folder +
                            "/" + name + "' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return false;
    ::setenv("LOCPATH", folder.c_str(), 1);
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const bool ok = std::setlocale(LC_ALL, name.c_str()) != nullptr;
    std::setlocale(LC_ALL, before.c_str());
    return ok;
}
