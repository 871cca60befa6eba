// One running copy of the program receives the files opened from outside.
//
// The receiver holds an flock on "lock" in a folder that belongs to the user
// alone (mode 0700, owner checked): the kernel frees the lock when the holder
// ends, even by a crash. Messages travel over a Unix domain socket "socket" in
// the same folder; the receiver accepts only peers of its own user id
// (SO_PEERCRED) and answers every message it took with one byte, so a sender
// knows whether its message arrived. Every wait has a time limit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum TInstanceSendResult {
    INSTANCE_NO_RECEIVER = 0,   // nobody holds the lock
    INSTANCE_DELIVERED = 1,     // the receiver took the message
    INSTANCE_FAILED = 2         // a receiver exists but the message did not get through
};

class TSingleInstance {
public:
    // The folder of the current user: $XDG_RUNTIME_DIR/quorvex, or
    // <temporary folder>/quorvex-<uid> when XDG_RUNTIME_DIR is not set.
    static std::string DefaultDir();
    // Creates the folder (mode 0700) when missing and checks that it is a real
    // folder (not a link), owned by this user and closed to everybody else.
    // False (with a log line) otherwise.
    static bool PrepareDir(const std::string& dir);

    // dir "" means DefaultDir(). Null (with a log line) when the folder is unusable.
    static std::unique_ptr<TSingleInstance> Create(const std::string& dir = "");
    ~TSingleInstance();

    const std::string& Dir() const { return dir_; }

    // Takes the lock without waiting and opens the message socket. True when
    // this object holds it (also when it held it already).
    bool TryAcquire();
    bool Held() const { return lockFd_ >= 0; }
    // Closes the socket (removing it) and frees the lock.
    void Release();
    // True when another process (or another object of this process) holds the lock.
    bool OtherHolds() const;

    // Hands a message to the receiver and waits up to timeoutMs for its answer.
    TInstanceSendResult Send(const std::string& message, int timeoutMs = 5000) const;
    // Receiver side: takes every message waiting on the socket without
    // blocking (each read is limited by readTimeoutMs). Messages from another
    // user are refused and logged.
    std::vector<std::string> Receive(int readTimeoutMs = 1000);

    // The poll of the frame function: at most once every intervalMs (by
    // MilliSecs). The first poll after start (or after reset) tries to take
    // the lock; a holder takes the waiting messages; a standby tries to take
    // the lock, so it takes over when the holder ends. Returns the messages.
    std::vector<std::string> Poll(bool reset = false);
    int intervalMs = 200;

    // The user id a peer must have; tests replace it to see a stranger refused.
    static void SetExpectedUidForTests(std::function<unsigned()> uid);

    // Largest message accepted (bytes).
    static constexpr size_t kMaxMessage = 1 << 20;

private:
    TSingleInstance() = default;
    std::string dir_, lockPath_, socketPath_;
    int lockFd_ = -1, listenFd_ = -1;
    bool firstPollPending_ = true;
    int64_t lastPoll_ = 0;
    bool polledOnce_ = false;
};
