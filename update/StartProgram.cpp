/*
 * Starts a program with posix_spawn, setting up the child's file actions and attributes first and
 * releasing them after the call, whether it succeeded or not.
 */
#include "update/StartProgram.h"

#include "platform/DebugLog.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>

extern char** environ;

bool StartProgram(const std::string& path, const std::string& workDir, const std::vector<std::string>& args)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // The child starts with no signal blocked and every signal at its default action, whatever
    // this process had set.
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // Without a slash, npos + 1 wraps to 0 and the whole path becomes the name.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    std::vector<char*> argv = {const_cast<char*>(name.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // rc is the error number itself; posix_spawn does not report through errno.
    if (rc != 0) {
        DebugLog("Cannot start '" + path + "': " + std::strerror(rc));
        return false;
    }
    return true;
}
