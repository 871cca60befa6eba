/*
 * Tests the single-instance mechanism: copies of a program share a private per-user folder, one
 * copy holds a lock in it, and others send it text messages over a Unix socket named "socket" in
 * that folder, which the holder reads with Receive or Poll. The fixture makes a short temporary
 * folder, installs a log whose text the tests search, and in TearDown resets the log, the clock
 * source and the expected-uid hook, since all three are global and would carry into later tests.
 * Several tests fork a child or use threads so sender and receiver run at the same time.
 */
#include "platform/SingleInstance.h"

#include "platform/Clock.h"
#include "platform/DebugLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// A short private folder (socket paths are limited to 107 bytes).
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qvsi-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        base_ = tmpl;
        // dir_ does not exist yet, so Create and PrepareDir must make it.
        dir_ = base_ + "/q";
        SetCurrentLog(&log_);
    }
    void TearDown() override
    {
        SetCurrentLog(nullptr);
        SetMilliSecsSource(nullptr);
        TSingleInstance::SetExpectedUidForTests(nullptr);
        // Single quotes protect the path in the shell command; the mkdtemp path holds no quotes.
        std::system(("rm -rf '" + base_ + "'").c_str());
    }
    bool logHas(const std::string& text) const { return log_.debugData.find(text) != std::string::npos; }

    // Receives on inst until one message arrives or two seconds pass.
    static std::vector<std::string> receiveSoon(TSingleInstance& inst)
    {
        for (int i = 0; i < 200; ++i) {
            auto got = inst.Receive();
            if (!got.empty()) return got;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

    std::string base_, dir_;
    TLog log_;
};

TEST_F(SingleInstanceTest, FolderIsPrivateAndOwned)
{
    auto inst = TSingleInstance::Create(dir_);
    ASSERT_TRUE(inst);
    struct stat st {};
    // lstat, so a link in place of the folder would be seen as a link and fail the S_ISDIR check.
    ASSERT_EQ(lstat(dir_.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
}

TEST_F(SingleInstanceTest, FolderWithWideRightsIsClosed)
{
    ASSERT_EQ(mkdir(dir_.c_str(), 0777), 0);
    // mkdir's mode is narrowed by the umask, so chmod makes the rights really 0777 before
    // PrepareDir narrows them to 0700.
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    EXPECT_TRUE(TSingleInstance::PrepareDir(dir_));
    struct stat st {};
    ASSERT_EQ(stat(dir_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(SingleInstanceTest, LinkOrFileInPlaceOfTheFolderIsRefused)
{
    std::string target = base_ + "/elsewhere";
    ASSERT_EQ(mkdir(target.c_str(), 0700), 0);
    // A link is refused even though its target is a private folder of the same user.
    ASSERT_EQ(symlink(target.c_str(), dir_.c_str()), 0);
    EXPECT_FALSE(TSingleInstance::PrepareDir(dir_));
    EXPECT_EQ(TSingleInstance::Create(dir_), nullptr);

    std::string file = base_ + "/file";
    FILE* f = fopen(file.c_str(), "w");
    ASSERT_TRUE(f);
    fclose(f);
    EXPECT_FALSE(TSingleInstance::PrepareDir(file));
    EXPECT_TRUE(logHas("is not a folder"));
}

TEST_F(SingleInstanceTest, FolderOfAnotherUserIsRefused)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the folder away";
    ASSERT_EQ(mkdir(dir_.c_str(), 0700), 0);
    // chown to another uid needs root, hence the skip above.
    ASSERT_EQ(chown(dir_.c_str(), 12345, 12345), 0);
    EXPECT_FALSE(TSingleInstance::PrepareDir(dir_));
    EXPECT_TRUE(logHas("belongs to another user"));
}

TEST_F(SingleInstanceTest, DefaultFolderIsPerUser)
{
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", "/run/user/77", 1);
    EXPECT_EQ(TSingleInstance::DefaultDir(), "/run/user/77/quorvex");
    unsetenv("XDG_RUNTIME_DIR");
    std::string d = TSingleInstance::DefaultDir();
    EXPECT_NE(d.find("/quorvex-" + std::to_string(geteuid())), std::string::npos) << d;
    // The variable is restored only if it was set; otherwise it stays unset as at the start.
    if (old) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
}

TEST_F(SingleInstanceTest, OnlyOneHolderAndNoReceiverWithoutOne)
{
    auto a = TSingleInstance::Create(dir_);
    auto b = TSingleInstance::Create(dir_);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(b->OtherHolds());
    // With no holder yet nothing listens on the socket, so Send reports no receiver instead of
    // failing.
    EXPECT_EQ(b->Send("open /x"), INSTANCE_NO_RECEIVER);

    // The lock is per instance, not per process: two instances in one process exclude each other.
    EXPECT_TRUE(a->TryAcquire());
    EXPECT_FALSE(b->TryAcquire());
    EXPECT_TRUE(b->OtherHolds());
    EXPECT_FALSE(a->OtherHolds());

    a->Release();
    EXPECT_FALSE(b->OtherHolds());
    EXPECT_TRUE(b->TryAcquire());
    EXPECT_TRUE(a->OtherHolds());
}

TEST_F(SingleInstanceTest, PathsWithSpacesAndUtf8ArriveUnchanged)
{
    auto a = TSingleInstance::Create(dir_);
    auto b = TSingleInstance::Create(dir_);
    ASSERT_TRUE(a && b && a->TryAcquire());
    // The message embeds NULs, spaces, a pipe and UTF-8, and must arrive as a single item byte for
    // byte.
    std::string message = std::string("open /home/u/my boards/Z\xC3\xA4hler \xE2\x82\xAC.qvx2") + '\0' +
                          "/tmp/a|b.qvx2" + '\0';
    // Send waits for the holder's answer, so it runs on another thread while this one receives.
    auto sent = std::async(std::launch::async, [&] { return b->Send(message); });
    auto got = receiveSoon(*a);
    EXPECT_EQ(sent.get(), INSTANCE_DELIVERED);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], message);
}

TEST_F(SingleInstanceTest, SeveralSendersAreAllHeard)
{
    auto a = TSingleInstance::Create(dir_);
    ASSERT_TRUE(a && a->TryAcquire());
    std::vector<std::future<TInstanceSendResult>> senders;
    for (int i = 0; i < 3; ++i)
        senders.push_back(std::async(std::launch::async, [this, i] {
            auto s = TSingleInstance::Create(dir_);
            return s->Send("open /f" + std::to_string(i));
        }));
    std::vector<std::string> all;
    for (int round = 0; round < 200 && all.size() < 3; ++round) {
        for (auto& m : a->Receive()) all.push_back(m);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (auto& s : senders) EXPECT_EQ(s.get(), INSTANCE_DELIVERED);
    // Delivery order between the threads is not fixed, so the messages are compared sorted.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<std::string>{"open /f0", "open /f1", "open /f2"}));
}

TEST_F(SingleInstanceTest, HolderThatNeverAnswersTimesOut)
{
    auto a = TSingleInstance::Create(dir_);
    auto b = TSingleInstance::Create(dir_);
    ASSERT_TRUE(a && b && a->TryAcquire());
    int64_t start = MilliSecs();
    // a holds the lock but never calls Receive, so the send gets no answer within its 300 ms
    // limit.
    EXPECT_EQ(b->Send("open /x", 300), INSTANCE_FAILED);
    int64_t took = MilliSecs() - start;
    // The lower bound allows timer slack below 300 ms; the upper bound catches a send that ignores
    // the limit.
    EXPECT_GE(took, 250);
    EXPECT_LT(took, 3000);
    EXPECT_TRUE(logHas("time-out after 300 ms"));
}

TEST_F(SingleInstanceTest, MessageFromAnotherUserIsRefused)
{
    auto a = TSingleInstance::Create(dir_);
    ASSERT_TRUE(a && a->TryAcquire());
    // A raw client: its message is queued before the receiver looks.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = dir_ + "/socket";
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const char text[] = "open /etc/evil";
    ASSERT_EQ(send(fd, text, sizeof text - 1, 0), ssize_t(sizeof text - 1));
    shutdown(fd, SHUT_WR);

    unsigned other = unsigned(geteuid()) + 1;
    // Faking the expected uid as one above the real one makes the peer check fail for this
    // process's own connection.
    TSingleInstance::SetExpectedUidForTests([other] { return other; });
    EXPECT_TRUE(a->Receive().empty());
    TSingleInstance::SetExpectedUidForTests(nullptr);
    EXPECT_TRUE(logHas("refused a message from user " + std::to_string(geteuid())));
    char answer = 0;
    // The receiver closes without the 'K' acknowledgement, so recv sees end of stream or an error.
    EXPECT_LE(recv(fd, &answer, 1, 0), 0);   // closed (or reset) without the acknowledgement
    EXPECT_NE(answer, 'K');
    close(fd);
}

TEST_F(SingleInstanceTest, SenderRefusesASocketOfAnotherUser)
{
    auto a = TSingleInstance::Create(dir_);
    auto b = TSingleInstance::Create(dir_);
    ASSERT_TRUE(a && b && a->TryAcquire());
    unsigned other = unsigned(geteuid()) + 1;
    // The same hook on the sending side makes the socket's real owner look foreign, so Send gives
    // up and logs it.
    TSingleInstance::SetExpectedUidForTests([other] { return other; });
    EXPECT_EQ(b->Send("open /x", 1000), INSTANCE_FAILED);
    EXPECT_TRUE(logHas("belongs to another user"));
}

TEST_F(SingleInstanceTest, CrashedHolderFreesTheLock)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The child takes the lock, reports success through the pipe and then pauses forever, so the
    // lock is held by a live process until the parent kills it.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        auto holder = TSingleInstance::Create(dir_);
        char ok = (holder && holder->TryAcquire()) ? '1' : '0';
        (void)!write(ready[1], &ok, 1);
        for (;;) pause();
    }
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    ASSERT_EQ(ok, '1');

    auto b = TSingleInstance::Create(dir_);
    ASSERT_TRUE(b);
    EXPECT_TRUE(b->OtherHolds());
    EXPECT_FALSE(b->TryAcquire());

    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // After the child is killed and reaped its lock is gone, while the socket file it left has no
    // listener, so Send reports no receiver.
    EXPECT_FALSE(b->OtherHolds());
    EXPECT_EQ(b->Send("open /x", 300), INSTANCE_NO_RECEIVER);
    EXPECT_TRUE(b->TryAcquire());   // the stale socket of the dead holder is replaced
    auto c = TSingleInstance::Create(dir_);
    auto sent = std::async(std::launch::async, [&] { return c->Send("open /y"); });
    auto got = receiveSoon(*b);
    EXPECT_EQ(sent.get(), INSTANCE_DELIVERED);
    EXPECT_EQ(got, std::vector<std::string>{"open /y"});
}

TEST_F(SingleInstanceTest, MessagesReachAReceiverInAnotherProcess)
{
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child exits with 2 if it cannot take the lock, 3 if no message comes within about five
    // seconds, and 0 after writing the first message it receives to the pipe.
    if (child == 0) {
        close(result[0]);
        auto holder = TSingleInstance::Create(dir_);
        if (!holder || !holder->TryAcquire()) _exit(2);
        (void)!write(result[1], "R", 1);
        for (int i = 0; i < 500; ++i) {
            auto got = holder->Receive();
            if (!got.empty()) {
                (void)!write(result[1], got[0].data(), got[0].size());
                _exit(0);
            }
            usleep(10000);
        }
        _exit(3);
    }
    close(result[1]);
    char r = 0;
    // Waiting for "R" ensures the child holds the lock before the parent sends.
    ASSERT_EQ(read(result[0], &r, 1), 1);
    auto b = TSingleInstance::Create(dir_);
    EXPECT_EQ(b->Send("open /p q"), INSTANCE_DELIVERED);
    char buf[64] = {};
    // A single read is expected to return the whole message written by the child.
    ssize_t n = read(result[0], buf, sizeof buf);
    close(result[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(std::string(buf, n > 0 ? size_t(n) : 0), "open /p q");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(SingleInstanceTest, PollRunsAtMostEveryIntervalAndStandbyTakesOver)
{
    // A fake clock that the test advances by hand makes the poll interval exact.
    std::atomic<int64_t> now{100000};
    SetMilliSecsSource([&now] { return now.load(); });
    auto a = TSingleInstance::Create(dir_);
    auto b = TSingleInstance::Create(dir_);
    ASSERT_TRUE(a && b);

    EXPECT_TRUE(a->Poll().empty());   // first poll takes the lock
    EXPECT_TRUE(a->Held());
    EXPECT_TRUE(b->Poll().empty());   // b becomes the standby
    EXPECT_FALSE(b->Held());

    // A queued message is taken only by a poll more than 200 ms after the last one.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = dir_ + "/socket";
    std::memcpy(addr.sun_path, path.c_str(), path.size());
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(send(fd, "open /z", 7, 0), 7);
    shutdown(fd, SHUT_WR);
    // 200 ms after the last poll is not yet enough; one more millisecond is.
    now += 200;
    EXPECT_TRUE(a->Poll().empty());
    now += 1;
    EXPECT_EQ(a->Poll(), std::vector<std::string>{"open /z"});
    close(fd);

    // The holder gives up; the standby takes over at its next poll.
    a->Release();
    // Each step moves the clock past the interval so the next poll is not skipped.
    now += 201;
    b->Poll();
    EXPECT_TRUE(b->Held());
    // After a reset the old holder polls as a new copy and stays standby.
    now += 201;
    // Poll(true) makes a act as a fresh copy; since b holds the lock, a becomes the standby and
    // takes the lock only after b releases it.
    a->Poll(true);
    EXPECT_FALSE(a->Held());
    b->Release();
    now += 201;
    a->Poll();
    EXPECT_TRUE(a->Held());
}

} // namespace
