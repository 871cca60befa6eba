/*
 * Lets one process per user act as the receiver and hands messages from later processes to it. The
 * receiver holds an exclusive flock on dir/lock and listens on the Unix socket dir/socket, and
 * only the lock holder creates or removes that socket. A sender checks that someone else holds the
 * lock, connects, writes the message, closes its writing side and waits for a one-byte answer;
 * both sides refuse a peer whose user id differs from the expected one. Create prepares the
 * folder, TryAcquire or Poll then takes the lock, and Poll later collects messages or takes over
 * once the holder is gone.
 */
#include "platform/SingleInstance.h"

#include "platform/Clock.h"
#include "platform/DebugLog.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// Empty unless a test installs a source; then expectedUid uses it instead of the effective user
// id.
std::function<unsigned()>& expectedUidSource()
{
    static std::function<unsigned()> source;
    return source;
}

unsigned expectedUid()
{
    auto& source = expectedUidSource();
    return source ? source() : unsigned(geteuid());
}

std::string errnoText() { return std::strerror(errno); }

// Applies a receive or send time-out of ms milliseconds (at least 1) to a socket.
void setTimeout(int fd, int option, int64_t ms)
{
    // A zero timeval would mean no time-out at all, so a deadline already passed still gives a 1
    // ms wait; 1500 ms becomes 1 s and 500000 microseconds.
    if (ms < 1) ms = 1;
    timeval tv{};
    tv.tv_sec = time_t(ms / 1000);
    tv.tv_usec = suseconds_t((ms % 1000) * 1000);
    setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

bool peerUid(int fd, unsigned& uid)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    // SO_PEERCRED gives the credentials the peer had when the connection was made; a short answer
    // counts as failure.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    uid = unsigned(cred.uid);
    return true;
}

bool fillAddress(const std::string& path, sockaddr_un& addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The path needs room for its terminating zero, which the memset supplies, so a path as long
    // as sun_path is refused.
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.data(), path.size());
    return true;
}

constexpr char kAck = 'K';

// Time-outs follow the real clock, even when a test replaces MilliSecs.
int64_t realMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void TSingleInstance::SetExpectedUidForTests(std::function<unsigned()> uid) { expectedUidSource() = std::move(uid); }

std::string TSingleInstance::DefaultDir()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The runtime folder is used only when absolute; in the fallback the user id goes into the
    // name so users do not share one folder.
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/quorvex";
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp && tmp[0] == '/') ? std::string(tmp) : std::string("/tmp");
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/quorvex-" + std::to_string(unsigned(geteuid()));
}

bool TSingleInstance::PrepareDir(const std::string& dir)
{
    if (dir.empty()) return false;
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        DebugLog("Single instance: cannot create folder '" + dir + "' (" + errnoText() + ")");
        return false;
    }
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        DebugLog("Single instance: '" + dir + "' is not a folder");
        return false;
    }
    if (st.st_uid != geteuid()) {
        DebugLog("Single instance: folder '" + dir + "' belongs to another user");
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        // Our own folder with too wide rights: close it, then look again.
        if (chmod(dir.c_str(), 0700) != 0 || lstat(dir.c_str(), &st) != 0 || (st.st_mode & 077) != 0) {
            DebugLog("Single instance: folder '" + dir + "' is open to other users");
            return false;
        }
    }
    return true;
}

std::unique_ptr<TSingleInstance> TSingleInstance::Create(const std::string& dir)
{
    std::string d = dir.empty() ? DefaultDir() : dir;
    if (!PrepareDir(d)) return nullptr;
    std::unique_ptr<TSingleInstance> inst(new TSingleInstance());
    inst->dir_ = d;
    inst->lockPath_ = d + "/lock";
    inst->socketPath_ = d + "/socket";
    sockaddr_un addr;
    // The socket path length is checked once here, which is why later fillAddress calls ignore the
    // result.
    if (!fillAddress(inst->socketPath_, addr)) {
        DebugLog("Single instance: folder path too long for a socket ('" + d + "')");
        return nullptr;
    }
    return inst;
}

TSingleInstance::~TSingleInstance() { Release(); }

bool TSingleInstance::TryAcquire()
{
    if (Held()) return true;
    // O_NOFOLLOW refuses a symbolic link put in place of the lock file.
    int fd = open(lockPath_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        DebugLog("Single instance: cannot open lock file (" + errnoText() + ")");
        return false;
    }
    // LOCK_NB returns at once when another process holds the lock; once taken, the lock lasts as
    // long as lockFd_ stays open.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    lockFd_ = fd;

    // Only the holder of the lock touches the socket, so an old one is stale.
    unlink(socketPath_.c_str());
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un addr;
    fillAddress(socketPath_, addr);
    // The listening socket is non-blocking, so accept4 in Receive reports EAGAIN once no sender
    // waits; up to 16 connections can queue between polls.
    if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(s, 16) != 0) {
        DebugLog("Single instance: cannot open the message socket (" + errnoText() + ")");
        if (s >= 0) close(s);
        return true;   // still the receiver; senders time out and open their files themselves
    }
    listenFd_ = s;
    return true;
}

void TSingleInstance::Release()
{
    if (listenFd_ >= 0) {
        close(listenFd_);
        listenFd_ = -1;
        unlink(socketPath_.c_str());   // before the lock goes, so a new holder's socket is never removed
    }
    if (lockFd_ >= 0) {
        close(lockFd_);   // frees the flock
        lockFd_ = -1;
    }
}

bool TSingleInstance::OtherHolds() const
{
    // The holder never counts as another holder, so Send from it returns INSTANCE_NO_RECEIVER.
    if (Held()) return false;
    int fd = open(lockPath_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool held = false;
    // A trial lock: success means nobody holds it, so it is dropped at once; only EWOULDBLOCK
    // counts as held, other errors as not held.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        held = (errno == EWOULDBLOCK);
    else
        flock(fd, LOCK_UN);
    close(fd);
    return held;
}

TInstanceSendResult TSingleInstance::Send(const std::string& message, int timeoutMs) const
{
    if (!OtherHolds()) return INSTANCE_NO_RECEIVER;
    if (message.size() > kMaxMessage) {
        DebugLog("Single instance: message too long to hand over");
        return INSTANCE_FAILED;
    }
    // One deadline bounds connecting, sending and waiting for the answer together.
    const int64_t deadline = realMs() + timeoutMs;
    sockaddr_un addr;
    fillAddress(socketPath_, addr);
    int fd = -1;
    // The holder may not have opened its socket yet: retry until the deadline.
    for (;;) {
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            DebugLog("Single instance: cannot create a socket (" + errnoText() + ")");
            return INSTANCE_FAILED;
        }
        setTimeout(fd, SO_SNDTIMEO, deadline - realMs());
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
        close(fd);
        fd = -1;
        if (realMs() >= deadline) {
            DebugLog("Single instance: the running copy does not listen (time-out after " +
                     std::to_string(timeoutMs) + " ms)");
            return INSTANCE_FAILED;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    unsigned uid = 0;
    // The listener's user is checked before any byte of the message leaves.
    if (!peerUid(fd, uid) || uid != expectedUid()) {
        DebugLog("Single instance: the message socket belongs to another user");
        close(fd);
        return INSTANCE_FAILED;
    }
    size_t sent = 0;
    while (sent < message.size()) {
        setTimeout(fd, SO_SNDTIMEO, deadline - realMs());
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE.
        ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            DebugLog("Single instance: sending the message failed (" + errnoText() + ")");
            close(fd);
            return INSTANCE_FAILED;
        }
        sent += size_t(n);
    }
    // Closing the writing side ends the message: the receiver takes end of stream as complete.
    shutdown(fd, SHUT_WR);
    char answer = 0;
    ssize_t n;
    for (;;) {
        setTimeout(fd, SO_RCVTIMEO, deadline - realMs());
        n = recv(fd, &answer, 1, 0);
        if (n < 0 && errno == EINTR && realMs() < deadline) continue;
        break;
    }
    close(fd);
    // Only the byte kAck counts as delivered; end of stream without it is logged as refused, and
    // any receive error as a time-out.
    if (n == 1 && answer == kAck) return INSTANCE_DELIVERED;
    DebugLog("Single instance: the running copy did not take the message (" +
             std::string(n < 0 ? "time-out after " + std::to_string(timeoutMs) + " ms" : "refused") + ")");
    return INSTANCE_FAILED;
}

std::vector<std::string> TSingleInstance::Receive(int readTimeoutMs)
{
    std::vector<std::string> messages;
    if (listenFd_ < 0) return messages;
    for (;;) {
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            break;   // EAGAIN: nothing more waiting
        }
        unsigned uid = 0;
        if (!peerUid(fd, uid) || uid != expectedUid()) {
            DebugLog("Single instance: refused a message from user " + std::to_string(uid));
            close(fd);
            continue;
        }
        // Each connection gets its own deadline, so one slow sender holds up Receive for at most
        // readTimeoutMs.
        const int64_t deadline = realMs() + readTimeoutMs;
        std::string text;
        bool ok = false;
        char buf[4096];
        for (;;) {
            int64_t left = deadline - realMs();
            if (left <= 0) break;
            setTimeout(fd, SO_RCVTIMEO, left);
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            if (n == 0) {
                ok = true;
                break;
            }
            text.append(buf, size_t(n));
            // Reading stops once the text exceeds kMaxMessage; ok stays false and the message is
            // dropped.
            if (text.size() > kMaxMessage) break;
        }
        if (!ok) {
            DebugLog("Single instance: dropped an incomplete or oversized message");
            close(fd);
            continue;
        }
        ::send(fd, &kAck, 1, MSG_NOSIGNAL);
        close(fd);
        messages.push_back(std::move(text));
    }
    return messages;
}

std::vector<std::string> TSingleInstance::Poll(bool reset)
{
    if (reset) firstPollPending_ = true;
    const int64_t now = MilliSecs();
    // Runs at most once per intervalMs of MilliSecs; the first call always runs.
    if (polledOnce_ && now - lastPoll_ <= intervalMs) return {};
    std::vector<std::string> messages;
    // The first poll after creation or a reset only takes the lock; messages already waiting are
    // read by the next poll.
    if (firstPollPending_) {
        TryAcquire();
        firstPollPending_ = false;
    } else if (Held()) {
        messages = Receive();
    } else {
        TryAcquire();   // the holder has ended or given up: take over
    }
    lastPoll_ = now;
    polledOnce_ = true;
    return messages;
}
