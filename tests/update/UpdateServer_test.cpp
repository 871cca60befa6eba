// The version question to the update server, the server's address, and
// starting one program from another.
#include "update/UpdateServer.h"

#include "../support/UpdateTestServer.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "update/StartProgram.h"
#include "tests/support/Scratch.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Fixture that sends the debug log into its own TLog for each test, so a test can search
// log.debugData, and gives each test a scratch folder for the local server's files.
class VersionQuestion : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TearDown sets the current log back to nullptr, so no later test writes into a TLog that
        // no longer exists.
        SetCurrentLog(&log);
        dir = ScratchDir();
    }
    void TearDown() override { SetCurrentLog(nullptr); }
    // A proxy with empty host, empty port, port 0 and no credentials; the proxy tests of the
    // update client show that an empty host means a direct connection.
    const TProxyPtr direct = TProxy::Create("", "", 0, "", "");
    TLog log;
    std::string dir;
};

// Using '\0' as the getline delimiter reads the whole file with its newlines kept; a missing file
// gives an empty string.
std::string readAll(const std::string& path)
{
    std::ifstream f(path);
    std::string s;
    std::getline(f, s, '\0');
    return s;
}

} // namespace

TEST_F(VersionQuestion, TheReplyIsReadAsTheNumberItStartsWith)
{
    // Each reply is paired with the number GetOnlineVersion must return. Leading spaces and a sign
    // are accepted and text after the digits is ignored ("  +42abc" gives 42). An empty reply, or
    // one that does not start with a number ("abc 12", an HTML page), gives 0.
    const std::pair<std::string, int> replies[] = {
        {"5536\n", 5536}, {"  +42abc", 42}, {"-7", -7}, {"", 0}, {"<html>404</html>", 0}, {"abc 12", 0}};
    TUpdateTestServer server;
    ASSERT_TRUE(server.Start({}, dir));
    // Counts the questions asked, so each pass checks that exactly one more request reached the
    // server.
    size_t asked = 0;
    for (const auto& [reply, number] : replies) {
        // Reconfigure changes only the reply, so every pass talks to the same running server and
        // its request record grows by one each time.
        server.Reconfigure({.version = reply});
        EXPECT_EQ(GetOnlineVersion(updateOSCode, direct.get(), OnlineVersionAddress(server.base())), number) << reply;
        const auto requests = server.Requests();
        ASSERT_EQ(requests.size(), ++asked);
        const TServerRequest& r = requests.back();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, "/updater/getver.php");
        // The o field carries the OS code passed as the first argument: updateOSCode yields "o=2"
        // here, and the proxy test passes 1 and sees "o=1".
        EXPECT_EQ(r.body, "o=2");
        EXPECT_EQ(r.userAgent, "Rivet");
        EXPECT_EQ(r.contentType, "application/x-www-form-urlencoded");
    }
}

TEST_F(VersionQuestion, NoAnswerGivesZero)
{
    // A server that accepts the request and never answers, and one that is gone.
    std::string gone;
    {
        TUpdateTestServer server;
        ASSERT_TRUE(server.Start({.version = "9999", .hang = true}, dir));
        // The server accepts the connection but never replies; the call, given 500 as its extra
        // last argument, must still come back with 0.
        EXPECT_EQ(GetOnlineVersion(updateOSCode, direct.get(), OnlineVersionAddress(server.base()), 500), 0);
        // The address outlives the block, so the server behind it is destroyed and the next call
        // reaches nothing.
        gone = server.base();
    }
    EXPECT_EQ(GetOnlineVersion(updateOSCode, direct.get(), OnlineVersionAddress(gone)), 0);
    // At least one of the two failed questions must leave this message in the log.
    EXPECT_NE(log.debugData.find("Update server not reached"), std::string::npos);
}

TEST_F(VersionQuestion, ThroughAProxyCredentialsGoOnlyWithNameAndPassword)
{
    // One origin server and two proxies; each proxy records what it forwards, and the guarded one
    // only lets through requests that carry the credentials it was started with.
    TUpdateTestServer server, open, guarded;
    ASSERT_TRUE(server.Start({.version = "5600"}, dir));
    CreateDir(dir + "/open", true);
    CreateDir(dir + "/guarded", true);
    ASSERT_TRUE(open.StartProxy(dir + "/open"));
    ASSERT_TRUE(guarded.StartProxy(dir + "/guarded", "ann:pw"));
    const std::string url = OnlineVersionAddress(server.base());

    auto plain = TProxy::Create("127.0.0.1", std::to_string(open.port()), 0, "", "");
    EXPECT_EQ(GetOnlineVersion(1, plain.get(), url), 5600);
    ASSERT_EQ(open.Requests().size(), 1u);
    // Through a proxy the request target is the absolute address, not just the path.
    EXPECT_EQ(open.Requests()[0].target, url);
    EXPECT_EQ(open.Requests()[0].proxyAuthorization, "");
    EXPECT_EQ(open.Requests()[0].body, "o=1");

    auto withCredentials = TProxy::Create("127.0.0.1", std::to_string(guarded.port()), 0, "ann", "pw");
    EXPECT_EQ(GetOnlineVersion(updateOSCode, withCredentials.get(), url), 5600);
    auto nameOnly = TProxy::Create("127.0.0.1", std::to_string(guarded.port()), 0, "ann", "");
    // A name without a password sends no credentials at all, so the guarded proxy refuses.
    EXPECT_EQ(GetOnlineVersion(updateOSCode, nameOnly.get(), url), 0);   // the proxy's 407 page holds no number
    const auto via = guarded.Requests();
    ASSERT_EQ(via.size(), 2u);
    // Only the first request, made with both name and password, carries a Proxy-Authorization
    // header.
    EXPECT_EQ(via[0].proxyAuthorization, "Basic YW5uOnB3");
    EXPECT_EQ(via[1].proxyAuthorization, "");
}

TEST(UpdateServerAddress, TheEnvironmentOverridesTheBuiltInAddress)
{
    TLog log;
    SetCurrentLog(&log);
    // The caller's value of the variable is saved here and restored at the end, so the test leaves
    // the process environment as it found it.
    const char* given = std::getenv("QUORVEX_UPDATE_BASE");
    const bool hadValue = given != nullptr;
    const std::string saved = hadValue ? given : "";
    unsetenv("QUORVEX_UPDATE_BASE");
    const std::string builtIn = UpdateBaseAddress();
    EXPECT_EQ(builtIn.back(), '/');
    EXPECT_EQ(builtIn.rfind("https://", 0), 0u);
    setenv("QUORVEX_UPDATE_BASE", "http://127.0.0.1:8123", 1);
    // An accepted override gets the trailing slash it lacked.
    EXPECT_EQ(UpdateBaseAddress(), "http://127.0.0.1:8123/");
    setenv("QUORVEX_UPDATE_BASE", "file:///etc/", 1);
    // A file: address is refused with a log line and the built-in address is used instead; an
    // empty value falls back the same way.
    EXPECT_EQ(UpdateBaseAddress(), builtIn);
    EXPECT_NE(log.debugData.find("Ignoring the update server address 'file:///etc/'"), std::string::npos);
    setenv("QUORVEX_UPDATE_BASE", "", 1);
    EXPECT_EQ(UpdateBaseAddress(), builtIn);
    if (hadValue) setenv("QUORVEX_UPDATE_BASE", saved.c_str(), 1);
    else unsetenv("QUORVEX_UPDATE_BASE");
    EXPECT_EQ(OnlineVersionAddress("https://h/x/"), "https://h/x/updater/getver.php");
    // A base address containing a space normalizes to an empty string.
    EXPECT_EQ(NormalizeBaseAddress("https://h/a b/"), "");
    SetCurrentLog(nullptr);
}

TEST(StartProgram, RunsTheFileDirectlyInItsFolderWithoutOurFiles)
{
    TLog log;
    SetCurrentLog(&log);
    const std::string dir = ScratchDir();
    CreateDir(dir + "/install", true);
    const std::string program = dir + "/install/quorvex";
    // Reports its folder, its name and whether our open file reached it.
    std::ofstream(program) << "#!/bin/sh\n"
                              "{ pwd; echo \"$0\"; [ -e /proc/$$/fd/57 ] && echo leaked || echo closed; }"
                              " > marker.part\nmv marker.part marker\n";
    chmod(program.c_str(), 0755);
    // The file is moved to descriptor 57, the one the script looks for under /proc; the started
    // program must not inherit it.
    const int fd = open((dir + "/held").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(dup2(fd, 57), 57);
    close(fd);
    // The marker must show the given folder as the working folder, the full program path as $0,
    // and descriptor 57 closed in the child.
    ASSERT_TRUE(StartProgram(program, dir + "/install"));
    // Descriptor 57 is closed in the test only after the start, so it was open while the child was
    // created.
    close(57);
    // The child runs on its own; polling 1000 times at 10 ms waits up to about 10 s. The script
    // writes marker.part and renames it, so the marker appears only when complete.
    for (int i = 0; i < 1000 && !FileExists(dir + "/install/marker"); ++i) usleep(10000);
    EXPECT_EQ(readAll(dir + "/install/marker"), dir + "/install\n" + program + "\nclosed\n");

    // A program file that does not exist makes StartProgram return false and log the path it could
    // not start.
    EXPECT_FALSE(StartProgram(dir + "/install/nothing", dir));
    EXPECT_NE(log.debugData.find("Cannot start '" + dir + "/install/nothing'"), std::string::npos);
    SetCurrentLog(nullptr);
}
