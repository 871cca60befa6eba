// The debug console on a bare application: its commands, the colours of its
// lines, and that it follows the log line by line.
#include "tests/support/AppRig.h"

#include "app/ConsoleCommands.h"
#include "app/UpdateReport.h"
#include "platform/BuildNumber.h"
#include "platform/Resources.h"
#include "platform/qt/Gui.h"

#include <algorithm>
#include <regex>

namespace {

class DebugConsole : public AppRig {
protected:
    void SetUp() override
    {
        AppRig::SetUp();
        app->debugConsole.installLogHooks();
        // As in the program: the embedded build number, which the update
        // check shows as the version.
        RegisterEmbeddedResources();
        while (PollEvent()) {}
    }
    void TearDown() override
    {
        while (PollEvent()) {}
        AppRig::TearDown();
    }
    // The log lines from byte from on, without their time stamps.
    std::vector<std::string> linesSince(size_t from) const
    {
        std::vector<std::string> out;
        static const std::regex stamp("^[0-2][0-9]:[0-5][0-9]:[0-5][0-9]: ");
        size_t p = from;
        while (p < log.debugData.size()) {
            size_t e = log.debugData.find("\r\n", p);
            out.push_back(std::regex_replace(log.debugData.substr(p, e - p), stamp, ""));
            p = e + 2;
        }
        return out;
    }
    bool consoleOpen() const
    {
        const TGadgetPtr& window = app->debugConsole.debugWindow;
        return window && !window->Freed() && !window->Hidden();
    }
};

struct TCommandCase {
    const char* typed;
    std::vector<std::string> lines;   // logged after the command, the echo first
    bool openAfter;
};

} // namespace

TEST_F(DebugConsole, CommandsFromTheTable)
{
    const std::string build = std::to_string(EmbeddedBuildNumber());
    const TCommandCase cases[] = {
        {"  MenuAction 5 ", {">MenuAction 5", "Succesfull"}, true},
        {"menuaction", {">menuaction", "There are 1 parameters needed!"}, true},
        {"foo", {">foo", "No comand foo found!"}, true},
        {"HELP",
         {">HELP", "  help - shows this comand overview",
          "  menuaction <id> - emits menuaction events (only use this if you know what you do!)",
          "  checkupdate - shows current downloadable builds", "  build - shows information about the current build",
          "  author - shows the name of the author of quorvex", "  close - hides this console window", "Succesfull"},
         true},
        {"build", {">build", "  this is build: " + build, "  shown version: " + TUpdateCheck::VersionText(EmbeddedBuildNumber()), "Succesfull"}, true},
        {"close", {">close", "Succesfull"}, false},
        {" \t ", {}, true},
    };
    for (const auto& c : cases) {
        app->showDebugConsole();
        while (PollEvent()) {}
        const size_t mark = log.debugData.size();
        app->performDebugComand(c.typed);
        EXPECT_EQ(linesSince(mark), c.lines) << c.typed;
        EXPECT_EQ(consoleOpen(), c.openAfter) << c.typed;
        // Only the first case posts a menu action: tag 5, with no source.
        TEventPtr posted = PollEvent();
        if (std::string(c.typed) == "  MenuAction 5 ") {
            ASSERT_TRUE(posted);
            EXPECT_EQ(posted->id, EVENT_MENUACTION);
            EXPECT_EQ(posted->data, 5);
            EXPECT_EQ(posted->source, nullptr);
        } else {
            EXPECT_FALSE(posted && posted->id == EVENT_MENUACTION) << c.typed;
        }
        while (PollEvent()) {}
    }
    // The credits: eight lines, the maker's web page last.
    const size_t mark = log.debugData.size();
    app->performDebugComand("authors");
    const auto credits = linesSince(mark);
    ASSERT_EQ(credits.size(), 10u);
    EXPECT_NE(credits[8].find(TInfoWindows::homepage()), std::string::npos);
}

TEST_F(DebugConsole, CheckUpdateAsksTheServerForEveryPlatform)
{
    // The tests' update server address is a loopback port where nothing
    // listens: every platform reads -1, and the own build closes the list.
    const size_t mark = log.debugData.size();
    app->performDebugComand("checkupdate");
    const auto lines = linesSince(mark);
    std::vector<std::string> builds;
    for (const auto& l : lines)
        if (l.rfind("  ..build", 0) == 0 || l.rfind("  (own", 0) == 0) builds.push_back(l);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "There are available.."), lines.end());
    EXPECT_EQ(builds, (std::vector<std::string>{"  ..build -1 for Windows", "  ..build -1 for MacOS", "  ..build -1 for Linux",
                                                "  (own build: " + std::to_string(TApp::getBuildNumber()) + ")"}));
    EXPECT_EQ(lines.back(), "Succesfull");
}

TEST_F(DebugConsole, CheckUpdateGoesToTheUpdateCheck)
{
    // The application's console reports its own update check.
    EXPECT_EQ(&app->debugConsole.updates(), static_cast<TUpdateReport*>(&app->updateCheck));
    struct TAsked : TUpdateReport {
        int asked = 0;
        void logAvailableBuilds() override
        {
            ++asked;
            DebugLog("There are available..");
        }
        std::string updateResultText() const override { return ""; }
        std::string versionText() const override { return ""; }
    } report;
    TDebugConsole console(app->partHost, report);
    const size_t mark = log.debugData.size();
    console.perform("checkupdate");
    EXPECT_EQ(report.asked, 1);
    EXPECT_EQ(linesSince(mark), (std::vector<std::string>{">checkupdate", "There are available..", "Succesfull"}));
}

TEST_F(DebugConsole, OtherFeaturesAddCommands)
{
    std::vector<std::string> got;
    AddConsoleCommand({{"Pair"}, 2, "  pair <a>,<b> - a command of a test",
                       [&](TDebugConsole&, const std::vector<std::string>& a) { got = a; }});
    size_t mark = log.debugData.size();
    app->performDebugComand("pair one");
    EXPECT_EQ(linesSince(mark), (std::vector<std::string>{">pair one", "There are 2 parameters needed!"}));
    EXPECT_TRUE(got.empty());
    app->performDebugComand("PAIR one,two");
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two"}));
    mark = log.debugData.size();
    app->performDebugComand("help");
    const auto help = linesSince(mark);
    ASSERT_EQ(help.size(), 9u);
    EXPECT_EQ(help[7], "  pair <a>,<b> - a command of a test");
    EXPECT_TRUE(RemoveConsoleCommand("pair"));
    EXPECT_FALSE(FindConsoleCommand("pair"));
}

TEST_F(DebugConsole, ALineEndingInExclamationMarkOpensIt)
{
    DebugLog("all is well");
    EXPECT_FALSE(app->debugConsole.debugWindow);
    DebugLog("something broke!");
    ASSERT_TRUE(consoleOpen());
    EXPECT_EQ(app->debugConsole.debugWindow->Text().find('&'), std::string::npos);
    // Closing the window frees it; the next line does not bring it back.
    app->OnEvent(TEvent::Create(EVENT_WINDOWCLOSE, app->debugConsole.debugWindow));
    EXPECT_FALSE(app->debugConsole.debugWindow);
    DebugLog("fine again");
    EXPECT_FALSE(app->debugConsole.debugWindow);
    // The menu item opens it.
    app->performMenuAction(tagConsole, nullptr);
    EXPECT_TRUE(consoleOpen());
}

TEST_F(DebugConsole, ColoursPerLineKind)
{
    struct TKind {
        std::string line;
        TConsoleLineStyle style;
    };
    const TKind kinds[] = {
        {"12:00:00: all is well", {0, 200, 0, 0}},
        {"12:00:00: broken!", {200, 0, 0, FONT_BOLD}},
        {"12:00:00: broken!\r", {200, 0, 0, FONT_BOLD}},
        {">help", {255, 255, 255, FONT_ITALIC}},
        {">close!", {200, 0, 0, FONT_BOLD}},
        {"", {0, 200, 0, 0}},
    };
    for (const auto& k : kinds) {
        const TConsoleLineStyle s = TDebugConsole::lineStyle(k.line);
        EXPECT_EQ(std::vector<int>({s.r, s.g, s.b, s.style}),
                  std::vector<int>({k.style.r, k.style.g, k.style.b, k.style.style}))
            << k.line;
    }

    // In the window: every line in its colour, whether it was there before
    // the console opened or came after.
    DebugLog("before");
    app->showDebugConsole();
    DebugLog("failed!");
    app->performDebugComand("build");
    DebugLog("after");
    const std::vector<std::string> lines = linesSince(0);
    for (int i = 0; i < int(lines.size()); ++i) {
        std::string text;
        int r = -1, g = -1, b = -1, style = -1;
        ASSERT_TRUE(app->debugConsole.debugArea->StyledLine(i, text, r, g, b, style)) << i;
        EXPECT_EQ(text.substr(text.size() - lines[size_t(i)].size()), lines[size_t(i)]);
        const TConsoleLineStyle want = TDebugConsole::lineStyle(text);
        EXPECT_EQ(std::vector<int>({r, g, b, style}), std::vector<int>({want.r, want.g, want.b, want.style})) << text;
    }
    std::string text;
    int r, g, b, style;
    ASSERT_TRUE(app->debugConsole.debugArea->StyledLine(2, text, r, g, b, style));
    EXPECT_EQ(text, ">build");
    EXPECT_EQ(style, FONT_ITALIC);
}

// The console adds each new line only; what it shows stays the whole log,
// also after many lines and after the log was emptied by its owner.
TEST_F(DebugConsole, ShowsTheWholeLogAfterManyLines)
{
    app->showDebugConsole();
    for (int i = 0; i < 500; ++i) DebugLog("line " + std::to_string(i));
    auto shown = [&] {
        std::string want = log.debugData;
        for (size_t p; (p = want.find("\r\n")) != std::string::npos;) want.replace(p, 2, "\n");
        return std::make_pair(app->debugConsole.debugArea->Text(), want);
    };
    auto [text, want] = shown();
    EXPECT_EQ(text, want);
    log.debugData.clear();
    DebugLog("anew");
    std::tie(text, want) = shown();
    EXPECT_EQ(text, want);
}

// The console follows the log when it drops its oldest lines: it shows
// exactly the lines the log keeps, also when it was opened late and when
// more was dropped at once than it had shown.
TEST_F(DebugConsole, ShowsOnlyTheLinesTheLogKeeps)
{
    log.memoryLimit = 2000;
    auto shown = [&] {
        std::string want = log.debugData;
        for (size_t p; (p = want.find("\r\n")) != std::string::npos;) want.replace(p, 2, "\n");
        return std::make_pair(app->debugConsole.debugArea->Text(), want);
    };
    for (int i = 0; i < 20; ++i) DebugLog("before the console " + std::to_string(i) + std::string(100, '.'));
    ASSERT_GT(log.droppedLines, 0u);
    app->showDebugConsole();
    for (int i = 0; i < 300; ++i) {
        DebugLog("line " + std::to_string(i));
        auto [text, want] = shown();
        ASSERT_EQ(text, want) << i;
    }
    // One line longer than everything kept before it.
    DebugLog(std::string(1900, 'w'));
    auto [text, want] = shown();
    EXPECT_EQ(text, want);
}

TEST(DebugConsoleHost, TheConsoleNeedsOnlyItsHost)
{
    struct THost : TConsoleHost {
        int dropped = 0, focused = 0;
        TGadgetPtr parentWindow() override { return nullptr; }
        void dropHeldKeys() override { ++dropped; }
        void focusCanvas() override { ++focused; }
    } host;
    struct TReport : TUpdateReport {
        void logAvailableBuilds() override {}
        std::string updateResultText() const override { return ""; }
        std::string versionText() const override { return "1.0"; }
    } report;
    TLog log;
    SetCurrentLog(&log);
    TDebugConsole console(host, report);
    console.show();
    EXPECT_TRUE(console.debugWindow);
    EXPECT_EQ(host.dropped, 1);   // the keys held on the canvas are forgotten
    console.perform("build");
    EXPECT_NE(log.debugData.find("shown version: 1.0"), std::string::npos);
    console.hide();
    EXPECT_FALSE(console.debugWindow);
    EXPECT_EQ(host.focused, 1);   // the canvas takes the focus back
    while (PollEvent()) {}
    SetCurrentLog(nullptr);
}
