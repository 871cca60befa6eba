// Starting one program from another: the main program starts the updater,
// the updater starts the main program again when it is done.
#pragma once

#include <string>
#include <vector>

// Executes the program file at path directly (no shell; args are its
// arguments after its name) as a process of its own session with workDir as
// its working directory. Only
// standard input, output and error are passed on; every other open file
// (locks included) stays with the caller. Does not wait for the program.
// False, with a log line, when it cannot be started.
bool StartProgram(const std::string& path, const std::string& workDir, const std::vector<std::string>& args = {});
