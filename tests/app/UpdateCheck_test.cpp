// The update check of the main program against a local update server: the
// version text, the check's result, the update question with the save
// questions, the hand-over to the updater, the Info menu's check and the
// check at every start.
#include "AppRig.h"
#include "../support/UpdateTestServer.h"
#include "app/App.h"
#include "platform/BuildNumber.h"
#include "platform/FileSystem.h"
#include "platform/Resources.h"
#include "platform/qt/Gui.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <gtest/gtest.h>

namespace {

// Scripted answers; every question and notice is recorded.
struct TScriptedDialogs : TSystemDialogs {
    int confirmAnswer = 0, proceedAnswer = -1;
    std::vector<std::string> shown;
    std::string RequestFile(const std::string&, const std::string&, bool, const std::string&) override { return ""; }
    std::string RequestDir(const std::string&, const std::string&) override { return ""; }
    bool RequestColor(int&, int&, int&) override { return false; }
    int Confirm(const std::string& text, bool) override { return shown.push_back("confirm " + text), confirmAnswer; }
    int Proceed(const std::string& text, bool) override { return shown.push_back("proceed " + text), proceedAnswer; }
    void Notify(const std::string& text, bool) override { shown.push_back("notify " + text); }
};

// The update check of every start in this test program asks a loopback port
// where nothing listens, never the network (a test that wants a server sets
// its own address).
class TNoUpdateServer : public ::testing::Environment {
public:
    void SetUp() override { setenv("QUORVEX_UPDATE_BASE", "http://127.0.0.1:1/", 0); }
};
const auto* noUpdateServer = ::testing::AddGlobalTestEnvironment(new TNoUpdateServer);

std::string shownText(const char* kind, const char* key) { return std::string(kind) + " " + LocalizeString(key); }

// A local server answering with a build number, the address given to the
// program, the dialogs scripted and the hand-over to the updater recorded.
class UpdateCheck : public AppRig {
protected:
    void SetUp() override
    {
        AppRig::SetUp();
        RegisterEmbeddedResources();
        if (const char* base = std::getenv("QUORVEX_UPDATE_BASE")) savedBase = base;
        dir = std::string(QV_TEST_TMP) + "/updatecheck_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        DeleteDir(dir, true);
        CreateDir(dir, true);
        ASSERT_TRUE(server.Start({.version = std::to_string(EmbeddedBuildNumber() + 1) + "\n"}, dir));
        setenv("QUORVEX_UPDATE_BASE", server.base().c_str(), 1);
        SetSystemDialogs(dialogs);
        TApp::handOverToUpdater = [this](const std::string& program, const std::string& folder) {
            handOvers.push_back(program + " in " + folder);
            return handOverWorks;
        };
    }
    void TearDown() override
    {
        TApp::handOverToUpdater = savedHandOver;
        SetSystemDialogs(nullptr);
        if (savedBase) setenv("QUORVEX_UPDATE_BASE", savedBase->c_str(), 1);
        else unsetenv("QUORVEX_UPDATE_BASE");
        AppRig::TearDown();
    }
    void serverSays(const std::string& reply) { server.Reconfigure({.version = reply}); }
    std::string dir;
    std::optional<std::string> savedBase;
    TUpdateTestServer server;
    std::shared_ptr<TScriptedDialogs> dialogs = std::make_shared<TScriptedDialogs>();
    std::vector<std::string> handOvers;
    bool handOverWorks = true;
    const std::function<bool(const std::string&, const std::string&)> savedHandOver = TApp::handOverToUpdater;
    const std::string updater = ProgramDir() + "/update in " + ProgramDir();
};

} // namespace

TEST(VersionText, ThePointStandsBeforeTheLastThreeDigits)
{
    const std::pair<int, const char*> cases[] = {{5535, "5.535"}, {42, "0.42"},   {100, "0.100"},
                                                 {12345, "12.345"}, {1000, "1.000"}, {7, "0.7"},
                                                 {0, "0.0"},     {-1, "unknown build"}, {-2147483647 - 1, "unknown build"}};
    for (const auto& [build, text] : cases) EXPECT_EQ(TApp::VersionText(build), text) << build;
    RegisterEmbeddedResources();
    EXPECT_EQ(TApp::getBuildNumber(), EmbeddedBuildNumber());
    EXPECT_EQ(TApp::getVersionNumber(), TApp::VersionText(EmbeddedBuildNumber()));
}

TEST(VersionText, ABuildNumberFileInTheWorkingFolderIsNeverWritten)
{
    const std::string old = CurrentDir();
    const std::string dir = std::string(QV_TEST_TMP) + "/buildnumberfile";
    CreateDir(dir + "/res", true);
    std::ofstream(dir + "/res/version.bin", std::ios::binary) << std::string("\x01\x02\x03\x04", 4);
    ASSERT_TRUE(ChangeDir(dir));
    RegisterEmbeddedResources();
    EXPECT_GT(TApp::getBuildNumber(), 0);
    std::ifstream f("res/version.bin", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, std::string("\x01\x02\x03\x04", 4));
    ASSERT_TRUE(ChangeDir(old));
}

TEST_F(UpdateCheck, TheServersNumberAgainstTheOwnBuild)
{
    const int own = EmbeddedBuildNumber();
    EXPECT_EQ(app->updateResultText(), "");
    EXPECT_EQ(app->checkForNewVersion(), 1);
    EXPECT_NE(log.debugData.find("Update available: from " + std::to_string(own) + " to " + std::to_string(own + 1)),
              std::string::npos);
    EXPECT_EQ(app->updateResultText(), "Build " + std::to_string(own + 1) + " is available");
    serverSays(std::to_string(own));
    EXPECT_EQ(app->checkForNewVersion(), 0);
    EXPECT_EQ(app->updateResultText(), "This build is up to date");
    for (const char* reply : {"", "<html><body>500</body></html>"}) {
        serverSays(reply);
        EXPECT_EQ(app->checkForNewVersion(), -1) << reply;
        EXPECT_EQ(app->updateResultText(), "The update server could not be reached");
    }
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    for (const auto& r : requests) EXPECT_EQ(r.body, "o=2");
    EXPECT_TRUE(dialogs->shown.empty());
}

TEST_F(UpdateCheck, TheQuestionDecidesAndTheUpdaterTakesOver)
{
    // Not now: nothing is started.
    EXPECT_EQ(app->askForNewVersion(1), 0);
    EXPECT_EQ(dialogs->shown, std::vector<std::string>{shownText("confirm", "{{up_newVAvail}}")});
    EXPECT_TRUE(handOvers.empty());
    // Yes: the updater of the installation folder starts there.
    dialogs->shown.clear();
    dialogs->confirmAnswer = 1;
    EXPECT_EQ(app->askForNewVersion(1), 0);
    EXPECT_EQ(handOvers, std::vector<std::string>{updater});
    EXPECT_NE(log.debugData.find("Try to update"), std::string::npos);
    // An updater that cannot be started leaves the program running.
    handOverWorks = false;
    EXPECT_EQ(app->askForNewVersion(1), -1);
    EXPECT_NE(log.debugData.find("Cannot start the updater!"), std::string::npos);
}

TEST_F(UpdateCheck, NoNewerBuildOrNoServerShowsNothing)
{
    serverSays(std::to_string(EmbeddedBuildNumber()));
    EXPECT_EQ(app->askForNewVersion(1), 0);
    serverSays("");
    EXPECT_EQ(app->askForNewVersion(1), 0);
    setenv("QUORVEX_UPDATE_BASE", "http://127.0.0.1:1/", 1);
    EXPECT_EQ(app->askForNewVersion(1), 0);
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_TRUE(handOvers.empty());
}

TEST_F(UpdateCheck, EveryBoardWithChangesIsOfferedASaveFirst)
{
    auto first = addBoardOf<TBoardEngine>("");
    auto second = addBoardOf<TBoardEngine>("");
    first->setChanged(1);
    second->setChanged(1);
    dialogs->confirmAnswer = 1;
    // Cancel at the first save question: no update.
    dialogs->proceedAnswer = -1;
    EXPECT_EQ(app->askForNewVersion(0), 0);
    EXPECT_TRUE(handOvers.empty());
    // Discard both: every changed tab was asked about, then the update starts.
    dialogs->shown.clear();
    dialogs->proceedAnswer = 0;
    EXPECT_EQ(app->askForNewVersion(0), 0);
    EXPECT_EQ(dialogs->shown, (std::vector<std::string>{shownText("confirm", "{{up_newVAvail}}"),
                                                         shownText("proceed", "{{dm_close}}"),
                                                         shownText("proceed", "{{dm_close}}")}));
    EXPECT_EQ(handOvers, std::vector<std::string>{updater});
    EXPECT_EQ(server.Requests().size(), 0u);   // the caller had checked already
}

TEST_F(UpdateCheck, TheMenuCheckReportsEveryResult)
{
    const int own = EmbeddedBuildNumber();
    const struct {
        std::string reply, shown, logged;
    } cases[] = {
        {"", shownText("notify", "{{up_error}}"), "Checking for new version failed!"},
        {std::to_string(own), shownText("notify", "{{up_noVAvail}}"), "Found no new version"},
        {std::to_string(own + 1), shownText("confirm", "{{up_newVAvail}}"), "New version available"},
    };
    for (const auto& c : cases) {
        serverSays(c.reply);
        dialogs->shown.clear();
        app->OnEvent(TEvent::Create(EVENT_MENUACTION, nullptr, tagUpdate));
        EXPECT_EQ(dialogs->shown, std::vector<std::string>{c.shown}) << c.reply;
        EXPECT_NE(log.debugData.find(c.logged), std::string::npos) << c.reply;
    }
    EXPECT_TRUE(handOvers.empty());
}

TEST_F(UpdateCheck, TheConsoleReportAsksForEachPlatform)
{
    app->logAvailableBuilds();
    const std::string own = std::to_string(EmbeddedBuildNumber());
    for (const char* line : {"There are available..", "  ..build 1 for Windows", "  ..build 1 for MacOS",
                             "  ..build 1 for Linux"})
        EXPECT_NE(log.debugData.find(std::string(line) + "\r\n"), std::string::npos) << line;
    EXPECT_NE(log.debugData.find("  (own build: " + own + ")"), std::string::npos);
    std::vector<std::string> bodies;
    for (const auto& r : server.Requests()) bodies.push_back(r.body);
    EXPECT_EQ(bodies, (std::vector<std::string>{"o=1", "o=0", "o=2"}));
}

// The check runs at every start, before the splash: a newer build is announced.
TEST_F(UpdateCheck, TheStartAnnouncesANewerBuild)
{
    const std::string old = CurrentDir();
    CreateDir(dir + "/install", true);
    ASSERT_TRUE(ChangeDir(dir + "/install"));
    std::ofstream("cfg.ini", std::ios::binary) << "[General]\r\nlanguage=English (English)\r\n";
    app->Destroy();
    app = TApp::Create();
    EXPECT_EQ(dialogs->shown, std::vector<std::string>{shownText("confirm", "{{up_newVAvail}}")});
    EXPECT_TRUE(handOvers.empty());
    EXPECT_TRUE(app->Window);
    EXPECT_NE(log.debugData.find("Started within"), std::string::npos);
    app->Destroy();
    app = TApp::CreateBare();
    app->lastWidth = 800;
    app->lastHeight = 600;
    ASSERT_TRUE(ChangeDir(old));
}
