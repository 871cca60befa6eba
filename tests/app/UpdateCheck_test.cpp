// The update check of the main program against a local update server: the
// version text, the check's result, the update question with the save
// questions, the hand-over to the updater, the Info menu's check and the
// check at every start.
#include "../support/UpdateTestServer.h"
#include "tests/support/AppRig.h"
#include "app/App.h"
#include "app/Recovery.h"
#include "circuit/HistoryFolder.h"
#include "platform/BuildNumber.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Resources.h"
#include "platform/qt/Gui.h"
#include "script/LuaDraft.h"
#include "update/UpdateServer.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <gtest/gtest.h>

namespace {

// The update check of every start in this test program asks a loopback port
// where nothing listens, never the network (a test that wants a server sets
// its own address).
class TNoUpdateServer : public ::testing::Environment {
public:
    void SetUp() override { setenv("QUORVEX_UPDATE_BASE", "http://127.0.0.1:1/", 0); }
};
const auto* noUpdateServer = ::testing::AddGlobalTestEnvironment(new TNoUpdateServer);

std::vector<std::string> newestSnapshotsIn(const std::string& folder)
{
    return newestSnapshots(recoverableSnapshots(folder));
}

std::string shownText(const char* kind, const char* key) { return std::string(kind) + " " + LocalizeString(key); }

// A local server answering with a build number, the address given to the
// program, the dialogs scripted and the hand-over to the updater recorded.
class UpdateCheck : public AppRig {
protected:
    UpdateCheck() : AppRig({.scratch = TScratchUse::folder}) {}
    void SetUp() override
    {
        AppRig::SetUp();
        RegisterEmbeddedResources();
        if (const char* base = std::getenv("QUORVEX_UPDATE_BASE")) savedBase = base;
        ASSERT_TRUE(server.Start({.version = std::to_string(EmbeddedBuildNumber() + 1) + "\n"}, dir));
        setenv("QUORVEX_UPDATE_BASE", server.base().c_str(), 1);
        TUpdateCheck::handOverToUpdater = [this](const std::string& program, const std::string& folder) {
            handOvers.push_back(program + " in " + folder);
            return handOverWorks;
        };
        TUpdateCheck::endForUpdater = [this] { ++ends; };
    }
    void TearDown() override
    {
        TUpdateCheck::handOverToUpdater = savedHandOver;
        TUpdateCheck::endForUpdater = savedEnd;
        if (savedBase) setenv("QUORVEX_UPDATE_BASE", savedBase->c_str(), 1);
        else unsetenv("QUORVEX_UPDATE_BASE");
        AppRig::TearDown();
    }
    void serverSays(const std::string& reply) { server.Reconfigure({.version = reply}); }
    std::optional<std::string> savedBase;
    TUpdateTestServer server;
    std::vector<std::string> handOvers;
    bool handOverWorks = true;
    int ends = 0;
    const std::function<bool(const std::string&, const std::string&)> savedHandOver = TUpdateCheck::handOverToUpdater;
    const std::function<void()> savedEnd = TUpdateCheck::endForUpdater;
    const std::string updater = ProgramDir() + "/update in " + ProgramDir();
};

} // namespace

TEST(VersionText, ThePointStandsBeforeTheLastThreeDigits)
{
    const std::pair<int, const char*> cases[] = {{5535, "5.535"}, {42, "0.42"},   {100, "0.100"},
                                                 {12345, "12.345"}, {1000, "1.000"}, {7, "0.7"},
                                                 {0, "0.0"},     {-1, "unknown build"}, {-2147483647 - 1, "unknown build"}};
    for (const auto& [build, text] : cases) EXPECT_EQ(TUpdateCheck::VersionText(build), text) << build;
    RegisterEmbeddedResources();
    EXPECT_EQ(TApp::getBuildNumber(), EmbeddedBuildNumber());
    EXPECT_EQ(TApp::getVersionNumber(), TUpdateCheck::VersionText(EmbeddedBuildNumber()));
}

TEST(VersionText, ABuildNumberFileInTheWorkingFolderIsNeverWritten)
{
    const std::string old = CurrentDir();
    const std::string dir = ScratchDir();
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
    EXPECT_EQ(app->updateCheck.updateResultText(), "");
    EXPECT_EQ(app->checkForNewVersion(), 1);
    EXPECT_NE(log.debugData.find("Update available: from " + std::to_string(own) + " to " + std::to_string(own + 1)),
              std::string::npos);
    EXPECT_EQ(app->updateCheck.updateResultText(), "Build " + std::to_string(own + 1) + " is available");
    serverSays(std::to_string(own));
    EXPECT_EQ(app->checkForNewVersion(), 0);
    EXPECT_EQ(app->updateCheck.updateResultText(), "This build is up to date");
    for (const char* reply : {"", "<html><body>500</body></html>"}) {
        serverSays(reply);
        EXPECT_EQ(app->checkForNewVersion(), -1) << reply;
        EXPECT_EQ(app->updateCheck.updateResultText(), "The update server could not be reached");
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
    EXPECT_EQ(ends, 1);
    // An updater that cannot be started leaves the program running.
    handOverWorks = false;
    EXPECT_EQ(app->askForNewVersion(1), -1);
    EXPECT_NE(log.debugData.find("Cannot start the updater!"), std::string::npos);
    EXPECT_EQ(ends, 1);
}

// The hand-over is a clean exit: the boards' undo history goes and this
// copy's history folder with it, so the next start offers nothing to
// restore; answered before the main window exists, the placement read from
// cfg.ini is written back as it was.
TEST_F(UpdateCheck, TheHandOverLeavesNothingBehind)
{
    const std::string old = CurrentDir();
    CreateDir(dir + "/install", true);
    ASSERT_TRUE(ChangeDir(dir + "/install"));
    const std::string placement = "pos-x=123\r\npos-y=45\r\nsize-width=900\r\nsize-height=700\r\n";
    std::ofstream("cfg.ini", std::ios::binary) << "[General]\r\nlanguage=English (English)\r\n[Window]\r\n" << placement;
    app->readIniFile();
    ASSERT_TRUE(app->settings.iniKeyWinX);
    const std::string placementRead = app->settings.iniKeyWinX->value + " " + app->settings.iniKeyWinY->value + " " +
                                      app->settings.iniKeyWinWidth->value + " " + app->settings.iniKeyWinHeight->value;
    ASSERT_EQ(app->ownHistory.claim(), 1);
    const std::string history = TBoardEngine::getHistoryDir();
    auto changed = addBoardOf<TBoardEngine>("", LuaScriptedTypes());
    changed->willChange("set wire");
    changed->setChanged(1);
    ASSERT_FALSE(newestSnapshotsIn(history).empty());

    dialogs->confirmAnswer = 1;
    dialogs->proceedAnswer = 0;   // the changes are discarded
    EXPECT_EQ(app->askForNewVersion(0), 0);
    EXPECT_EQ(handOvers, std::vector<std::string>{updater});
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(DirExists(history));
    EXPECT_TRUE(THistoryFolder::Abandoned(TBoardEngine::getHistoryRoot()).empty());
    TINIFilePtr written = TINIFile::Load("cfg.ini");
    ASSERT_TRUE(written);
    auto key = [&](const char* name) { return written->getGroup("Window")->getKey(name)->value; };
    EXPECT_EQ(key("pos-x") + " " + key("pos-y") + " " + key("size-width") + " " + key("size-height"), placementRead);
    EXPECT_EQ(placementRead, "123 45 900 700");
    ASSERT_TRUE(ChangeDir(old));
}

// Started again by the updater after a failed update: the notice says so
// and why, the switch opens no file, and the update question is not asked
// again at once.
TEST_F(UpdateCheck, AFailedUpdateIsReportedWhenTheUpdaterStartsTheProgramAgain)
{
    const std::string old = CurrentDir();
    CreateDir(dir + "/install", true);
    ASSERT_TRUE(ChangeDir(dir + "/install"));
    std::ofstream("cfg.ini", std::ios::binary) << "[General]\r\nlanguage=English (English)\r\n";
    app->Destroy();
    app = TApp::Create({updateFailedSwitch, "no answer from the update server"});
    EXPECT_TRUE(app->commandLine.empty());
    EXPECT_EQ(app->updateCheck.updateFailure, "no answer from the update server");
    EXPECT_TRUE(server.Requests().empty());
    // What run shows first (here to the scripted dialogs, not the notice window).
    app->notice.RemoveDialogs();
    SetSystemDialogs(dialogs);
    app->updateCheck.reportFailedUpdate();
    const std::string notice =
        ReplacePlaceholder(LocalizeString("{{up_failed}}"), "why", "no answer from the update server");
    EXPECT_NE(notice.find("no answer from the update server"), std::string::npos);
    EXPECT_EQ(dialogs->shown, std::vector<std::string>{"notify " + notice});
    EXPECT_NE(log.debugData.find("The update did not happen: no answer from the update server"), std::string::npos);
    app->Destroy();
    app = bareApp();
    ASSERT_TRUE(ChangeDir(old));
}

// "checkupdate" asks three times but waits at most 10 s in all for a server
// that takes the connection and never answers.
TEST_F(UpdateCheck, TheConsoleCheckWaitsTenSecondsAtMost)
{
    server.Reconfigure({.hang = true});
    const int64_t started = MilliSecs();
    app->performDebugComand("checkupdate");
    const int64_t took = MilliSecs() - started;
    EXPECT_LT(took, 11000);
    EXPECT_GE(took, 9000);
    for (const char* line : {"  ..build -1 for Windows", "  ..build -1 for MacOS", "  ..build -1 for Linux"})
        EXPECT_NE(log.debugData.find(line), std::string::npos) << line;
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
    auto first = addBoardOf<TBoardEngine>("", LuaScriptedTypes());
    auto second = addBoardOf<TBoardEngine>("", LuaScriptedTypes());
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
    app->updateCheck.logAvailableBuilds();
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
    app = bareApp();
    ASSERT_TRUE(ChangeDir(old));
}
