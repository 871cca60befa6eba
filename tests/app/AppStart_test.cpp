// Start-up of the application in a scratch folder (offscreen), with the
// first-start questions answered by the test, and the menu bar it builds.
#include "app/App.h"
#include "app/Catalogue.h"
#include "app/Language.h"
#include "app/MenuKeys.h"
#include "circuit/ICDescription.h"
#include "circuit/WirelessChannels.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/INIFile.h"
#include "platform/Resources.h"
#include "platform/Stream.h"
#include "platform/qt/Gui.h"
#include "script/LuaDraft.h"

#include "tests/circuit/WirelessTestSupport.h"
#include "tools/DraftTool.h"
#include "tests/support/AppRig.h"

#include <gtest/gtest.h>
#include <functional>
#include <map>
#include <regex>

namespace {

// Runs the test inside a fresh folder and returns to the old one afterwards;
// the test starts its application itself.
class AppStart : public AppRig {
protected:
    // The rig is told not to make an application and to run in a scratch working folder, so each
    // test calls TApp::Create itself and finds cfg.ini, the logs and the history folders relative
    // to that folder.
    AppStart() : AppRig({.makeApp = false, .scratch = TScratchUse::workingFolder}) {}
    void SetUp() override
    {
        // Resources are registered before the rig's own set-up, so the start-up that each test
        // runs can load its languages and icons from them.
        RegisterEmbeddedResources();
        AppRig::SetUp();
    }
    void TearDown() override
    {
        // The application is ended first. The dialog hooks are then cleared so a later test never
        // calls lambdas that capture this test's locals, and the event queue is drained so queued
        // answers or window events do not reach the next test.
        endApp();
        onStartLanguageDialog = nullptr;
        onAgreementDialog = nullptr;
        while (PollEvent()) {}
        AppRig::TearDown();
    }
    // cfg.ini is written whole, before TApp::Create, so start-up reads exactly these settings; the
    // tests write its lines with CRLF endings.
    void writeCfg(const std::string& text) { AtomicWriteFile("cfg.ini", TBank(text.begin(), text.end())); }
};

// Gives the raw, unlocalized text of each item, with "-" for a separator, so a whole menu bar can
// be compared with one vector of placeholder keys.
std::vector<std::string> texts(const std::vector<TMenuItemPtr>& items)
{
    std::vector<std::string> out;
    for (const auto& i : items) out.push_back(i->IsSeparator() ? "-" : i->Text());
    return out;
}

// Gives the tags of the direct children only, with -1 for separators; submenus are not walked, so
// each submenu shows up once as its own item's tag.
std::vector<int> tags(const TMenuItemPtr& menu)
{
    std::vector<int> out;
    for (const auto& i : menu->Children()) out.push_back(i->IsSeparator() ? -1 : i->tag);
    return out;
}

} // namespace

TEST_F(AppStart, FirstStartAsksLanguageAndTermsThenShowsTheWindow)
{
    // Each hook counts how often its dialog is shown and answers by queuing an event. The language
    // window is simply closed, so the test checks only that cfg.ini gets written, not which
    // language ends up chosen.
    int asked = 0, agreed = 0;
    onStartLanguageDialog = [&](const TStartLanguageDialog& d) {
        ++asked;
        EmitEvent(TEvent::Create(EVENT_WINDOWCLOSE, d.window));
    };
    onAgreementDialog = [&](const TAgreementDialog& d) {
        ++agreed;
        EmitEvent(TEvent::Create(EVENT_GADGETACTION, d.cmdAccept));
    };
    // No cfg.ini exists in the fresh folder, so this start counts as a first start and shows both
    // dialogs before the main window.
    app = TApp::Create();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(agreed, 1);
    EXPECT_EQ(FileType("cfg.ini"), FILETYPE_FILE);   // written when the language was set
    ASSERT_TRUE(app->Window);
    EXPECT_FALSE(app->Window->Hidden());
    EXPECT_EQ(LocalizeString(app->Window->Text()), LocalizeString("{{wnd_startpanel}}") + " - quorvex");
    ASSERT_TRUE(app->canvas);
    EXPECT_EQ(app->splash.window, nullptr);
    EXPECT_GE(app->hookId, 0);
    // The start time is logged. No low-rate line is logged, because the default rate is 60.
    EXPECT_NE(log.debugData.find("Started within"), std::string::npos);
    EXPECT_EQ(log.debugData.find("FPS are low"), std::string::npos);
    EXPECT_EQ(app->FPS, 60);
    // Each tool hot key is bound once, to its tag.
    const int keys[9] = {27, 112, 113, 114, 115, 116, 117, 118, 119};
    const int toolTags[9] = {tagToolDefault, tagToolDevice, tagToolWire,   tagToolDiode, tagToolMove,
                             tagToolCaption, tagToolInvert, tagToolRemove, tagToolIC};
    // Each of the nine key codes, pressed with no modifiers, must map to a menu action whose data
    // is the tool tag at the same index.
    for (int i = 0; i < 9; ++i) {
        auto e = HotKeyEvent(keys[i], 0);
        ASSERT_TRUE(e) << keys[i];
        EXPECT_EQ(e->id, EVENT_MENUACTION);
        EXPECT_EQ(e->data, toolTags[i]);
    }
}

TEST_F(AppStart, LowFrameRatesRunTheTimerAtTenAndAreLogged)
{
    struct Case {
        const char* value;
        double rate;
        const char* line;
    } cases[] = {{"5", 10, "FPS are low (5)"}, {"59", 59, "FPS are low (59)"}, {"60", 60, nullptr},
                 {"144", 144, nullptr}};
    // The rows show both rules. 5 is below 10, so the timer runs at 10 but the log line names the
    // configured 5. 59 runs at 59 and is still logged as low. 60 and 144 run as given and log
    // nothing.
    for (const auto& c : cases) {
        writeCfg(std::string("[General]\r\ntargetfps=") + c.value + "\r\n");
        // The log is cleared for each case, so a line left by an earlier case cannot satisfy this
        // case's check.
        log.debugData.clear();
        app = TApp::Create();
        ASSERT_TRUE(app->timer);
        EXPECT_EQ(app->timer->hz, c.rate) << c.value;
        EXPECT_EQ(app->FPS, c.rate) << c.value;
        if (c.line) EXPECT_NE(log.debugData.find(c.line), std::string::npos) << c.value;
        else EXPECT_EQ(log.debugData.find("FPS are low"), std::string::npos) << c.value;
        // Each case destroys its application and clears the pointer before the next Create.
        // Otherwise the next case would start while the previous application is still alive.
        app->Destroy();
        app = nullptr;
    }
}

TEST_F(AppStart, MenuBarLayoutAndInitialStates)
{
    // rectwire=false and skin=2 give the initial states checked below. The rect-wire item is
    // unchecked and intelli-wire is disabled. Skin 2 is checked and disabled as the current one,
    // while skin 1 stays enabled.
    writeCfg("[Board]\r\nrectwire=false\r\nskin=2\r\n[View]\r\n");
    app = TApp::Create();
    ASSERT_TRUE(app->menu);
    auto menus = app->menu->Children();
    EXPECT_EQ(texts(menus), (std::vector<std::string>{"{{wm_file}}", "{{wm_action}}", "{{wm_tools}}", "{{wm_board}}",
                                                      "{{wm_simulation}}", "{{wm_behaviour}}", "{{wm_view}}",
                                                      "{{wm_network}}", "{{wm_info}}"}));
    // The count is asserted before menus[0] to menus[8] are indexed.
    ASSERT_EQ(menus.size(), 9u);
    // tagNone marks items in these rows that carry no command tag of their own, unlike separators,
    // which show as -1.
    EXPECT_EQ(tags(menus[0]),
              (std::vector<int>{tagNew, tagNewScript, tagOpen, tagNone, tagNone, -1, tagSave, tagSaveAs, -1,
                                tagExportView, tagExportViewToClipboard, -1, tagCloseTab, -1, tagExit}));
    EXPECT_EQ(tags(menus[1]), (std::vector<int>{tagUndo, tagRedo}));
    EXPECT_EQ(tags(menus[2]),
              (std::vector<int>{tagToolDefault, -1, tagToolDevice, tagToolWire, tagToolDiode, tagToolMove,
                                tagToolCaption, tagToolInvert, tagToolRemove, -1, tagToolIC}));
    EXPECT_EQ(tags(menus[3]), (std::vector<int>{tagImportICs, tagImportScripts}));
    EXPECT_EQ(tags(menus[4]), (std::vector<int>{tagSimulationSpeed, tagPause, tagStep}));
    EXPECT_EQ(tags(menus[5]), (std::vector<int>{tagRectWire, tagIntelliWire}));
    EXPECT_EQ(tags(menus[6]), (std::vector<int>{tagShowNet,
                                                tagShowNetDots,
                                                tagShowScreenBorder,
                                                tagNone,
                                                tagNone,
                                                -1,
                                                tagJumpToDevices,
                                                -1,
                                                tagZoomIn,
                                                tagZoomOut,
                                                tagZoomDefault,
                                                -1,
                                                tagNone,
                                                -1,
                                                tagShowToolbar,
                                                tagTabberAtTop,
                                                tagShowToolHint,
                                                tagShowToolHintBlinking,
                                                -1,
                                                tagShowLogo,
                                                tagUseAlpha}));
    EXPECT_EQ(tags(menus[7]), (std::vector<int>{tagCreateServer, tagConnectServer, -1, tagComSetup}));
    EXPECT_EQ(tags(menus[8]), (std::vector<int>{tagHelp, tagConsole, -1, tagRights, -1, tagUpdate, tagEditProxy, -1,
                                                tagHomepage, tagAuthor}));
    // The tool items are kept by tool number.
    EXPECT_EQ(app->menuModes[toolWire]->tag, tagToolWire);
    EXPECT_EQ(app->menuModes[toolDiode]->tag, tagToolDiode);
    EXPECT_EQ(app->menuModes[toolIC]->tag, tagToolIC);
    // Initial states.
    EXPECT_TRUE(app->menuShowNet->Checked());
    EXPECT_TRUE(app->menuShowNetDots->Checked());
    EXPECT_TRUE(app->menuShowScreenBorder->Checked());
    EXPECT_FALSE(app->menuRectWire->Checked());
    EXPECT_FALSE(app->menuIntelliWire->Enabled());
    EXPECT_TRUE(app->menuSkin[2]->Checked());
    EXPECT_FALSE(app->menuSkin[2]->Enabled());
    EXPECT_TRUE(app->menuSkin[1]->Enabled());
    // The skin item's context holds its skin number as text.
    EXPECT_EQ(ObjectText(app->menuSkin[1]->context), "1");
    // With no board open, the import item's "dat" placeholder is filled with 0.
    EXPECT_EQ(LocalizeString(app->menuImportDevices->Text()),
              ReplacePlaceholder(LocalizeString("{{wmb_impdevices}}"), "dat", "0"));
    ASSERT_FALSE(app->langMenus.empty());
    for (const auto& item : app->langMenus) {
        EXPECT_EQ(item->tag, tagLanguage);
        EXPECT_TRUE(std::dynamic_pointer_cast<TLanguage>(item->context));
    }
    // The toolbar's items: separators at 5, 8, 18 and 25, drop-downs on 0, 1, 6 and 7.
    ASSERT_EQ(app->toolbarItems.size(), 28u);
    for (int i = 0; i < 28; ++i) {
        const bool separator = i == 5 || i == 8 || i == 18 || i == 25;
        EXPECT_EQ(app->toolbarItems[size_t(i)].text.empty(), separator) << i;
        EXPECT_EQ(app->toolbarItems[size_t(i)].tag, toolbarItemTag(i)) << i;
    }
    EXPECT_EQ(app->toolbarItems[0].dropDown, 104);
    EXPECT_EQ(app->toolbarItems[1].dropDown, 100);
    EXPECT_EQ(app->toolbarItems[6].dropDown, 102);
    EXPECT_EQ(app->toolbarItems[7].dropDown, 103);
    EXPECT_EQ(app->toolbarItems[2].dropDown, 0);
    EXPECT_FALSE(app->toolbarItems[2].tooltip.empty());
    // Menu texts mark mnemonics with '&', as "Import &ICs" below shows; the tooltip made from such
    // a text must not contain it.
    EXPECT_EQ(app->toolbarItems[2].tooltip.find('&'), std::string::npos);
}

TEST_F(AppStart, ResizeShiftsEveryTabByHalfTheChange)
{
    writeCfg("[General]\r\n");
    app = TApp::Create();
    // Two tabs are added and the first is made current, so one tab's view lives in xMove and the
    // other's is stored in tabXMove[1].
    for (int i = 0; i < 2; ++i) app->_addTab(TBoardEngine::Create(LuaScriptedTypes()), "", 0, 0, 1, 1);
    app->setNewBoard(0, 0, 1);
    struct Case {
        int dw, shift;
    } cases[] = {{1, 0}, {3, 1}, {-3, -1}};
    for (const auto& c : cases) {
        // Both offsets are reset per case, so each expected shift is not added to the one before.
        app->xMove = 0;
        app->tabXMove[1] = 0;
        // lastWidth is set dw below the real client width, so OnResize sees the window grow by dw
        // pixels.
        app->lastWidth = app->Window->ClientWidth() - c.dw;
        app->lastHeight = app->Window->ClientHeight();
        app->OnResize();
        EXPECT_EQ(app->xMove, float(c.shift)) << c.dw;
        EXPECT_EQ(app->tabXMove[1], float(c.shift)) << c.dw;
        EXPECT_EQ(app->lastWidth, app->Window->ClientWidth());
        // OnResize stores the new width, so a second call at the same size finds no change.
        app->OnResize();   // the same size again changes nothing
        EXPECT_EQ(app->xMove, float(c.shift));
    }
}

TEST_F(AppStart, TeardownAfterTheCloseCommandRunsOnce)
{
    writeCfg("[General]\r\n");
    app = TApp::Create();
    app->addNewBoard(nullptr, 1);
    app->addNewBoard(nullptr, 1);
    EXPECT_EQ(app->tabCount(), 2);
    // The close event on the main window ends the application with two boards open. Destroy
    // afterwards must still run without tearing any board down a second time.
    app->OnEvent(TEvent::Create(EVENT_WINDOWCLOSE, app->Window));
    EXPECT_EQ(app->valid, 0);
    app->Destroy();   // under the sanitizers: no board is torn down twice
    app = nullptr;
}

// A copy started while another one runs from the same folder takes its own
// undo-history folder and log file and leaves the other's alone.
TEST_F(AppStart, ASecondCopyLeavesTheFirstCopysLogAndHistoryAlone)
{
    // Old logs, lock and history are removed, so the test starts from a known folder.
    DeleteDir("history", true);
    for (const char* f : {"debug.txt", "_debug.txt", "debug-2.txt", "debug.lock"}) DeleteFile(f);
    writeCfg("[General]\r\ndebug on=true\r\n");
    AtomicWriteFile("debug.txt", TBank{'o', 'l', 'd'});
    {
        TLog firstLog;   // the first copy, still running
        // The first copy claims its log with "1". The check shows that claiming moves the existing
        // debug.txt ("old") to _debug.txt.
        ASSERT_EQ(firstLog.claimFile("1"), 1);
        EXPECT_EQ(FileText("_debug.txt"), "old");
        auto firstHistory = THistoryFolder::Claim("history");
        ASSERT_TRUE(firstHistory);
        AtomicWriteFile("debug.txt", TBank{'1', 's', 't'});
        // A snapshot in history/1 stands for the first copy's undo history, which the second copy
        // must leave in place.
        AtomicWriteFile("history/1/1_5_set wire.tmp", TBank{1});

        app = TApp::Create();
        // debug.txt and history/1 are held, so the second copy takes history/2 and debug-2.txt and
        // logs its start there. debug.txt and _debug.txt keep their contents.
        EXPECT_EQ(TBoardEngine::getHistoryDir(), "history/2");
        EXPECT_EQ(log.debugFile, "debug-2.txt");
        EXPECT_NE(FileText("debug-2.txt").find("Started within"), std::string::npos);
        EXPECT_EQ(FileText("debug.txt"), "1st");
        EXPECT_EQ(FileText("_debug.txt"), "old");
        app->OnEvent(TEvent::Create(EVENT_WINDOWCLOSE, app->Window));
        app->Destroy();
        app = nullptr;
        // Closing the second copy removes its own history/2 and clears historySubfolder, while the
        // first copy's snapshot stays.
        EXPECT_EQ(FileType("history/2"), FILETYPE_NONE);
        EXPECT_TRUE(FileExists("history/1/1_5_set wire.tmp"));
        EXPECT_TRUE(TBoardEngine::historySubfolder.empty());
    }
    // The first copy has ended (without cleaning up): the next start owns
    // debug.txt again and offers the ended copy's snapshots; "no" leaves them.
    dialogs->proceedAnswer = 0;   // No to every question
    // firstLog and firstHistory went out of scope at the end of the block, so this start finds
    // debug.txt free and history/1 left behind by a copy that has ended.
    app = TApp::Create();
    // Exactly one question is asked, the offer of the ended copy's snapshots, and the No answer
    // opens no tab.
    EXPECT_EQ(dialogs->questions.size(), 1u);
    EXPECT_EQ(log.debugFile, "debug.txt");
    // The first copy's "1st" log is moved aside to _debug.txt when this copy takes debug.txt.
    EXPECT_EQ(FileText("_debug.txt"), "1st");
    EXPECT_EQ(TBoardEngine::getHistoryDir(), "history/2");
    // history/1 is still present, so this start again takes history/2, and history/1 stays listed
    // as abandoned.
    EXPECT_EQ(THistoryFolder::Abandoned("history"), std::vector<std::string>{"history/1"});
    EXPECT_EQ(app->tabCount(), 0);
    app->Destroy();
    app = nullptr;
}

namespace {
// Every item text of a menu and its submenus, as shown.
void shownTexts(const TMenuItemPtr& menu, std::vector<std::string>& out)
{
    // Separators are skipped. Every other item's text is localized and its children walked in
    // turn, so nested submenus are covered.
    for (const auto& item : menu->Children()) {
        if (item->IsSeparator()) continue;
        out.push_back(LocalizeString(item->Text()));
        shownTexts(item, out);
    }
}
} // namespace

TEST_F(AppStart, NoMenuTextShowsAnUnfilledPlaceholder)
{
    // English is set, so the import item can be compared with a literal English string.
    writeCfg("[General]\r\nlanguage=English (English)\r\n");
    app = TApp::Create();
    ASSERT_TRUE(app->menu);
    auto check = [&](const char* when) {
        std::vector<std::string> shown;
        shownTexts(app->menu, shown);
        // More than 50 texts shows that the walk reached the submenus, so the placeholder check
        // does not pass on an empty menu.
        ASSERT_GT(shown.size(), 50u) << when;
        // "100%" is a text; "%dat%" and its kind are placeholders left unfilled.
        const std::regex placeholder("%[A-Za-z0-9]+%");
        for (const auto& t : shown) EXPECT_FALSE(std::regex_search(t, placeholder)) << when << ": " << t;
    };
    check("after start-up");
    // With no board open, the IC count is 0 and the import item is disabled.
    EXPECT_EQ(LocalizeString(app->menuImportDevices->Text()), "Import &ICs (0)");
    EXPECT_FALSE(app->menuImportDevices->Enabled());
    // Opening a board refills menu texts, so the check runs again.
    app->menNew();
    check("with a board");

    // A board carrying an IC that is not installed: counted, enabled, in the
    // current language, and again after the language changes.
    auto carried = TBoardEngine::Create(LuaScriptedTypes());
    // A description with an id that is not installed makes the board carry one IC, which the
    // import item counts and enables.
    auto desc = TICDescription::Create();
    desc->id = "carried-ic";
    desc->Name = "Carried";
    carried->descList.push_back(desc);
    app->addNewBoard(carried, 0);
    EXPECT_EQ(LocalizeString(app->menuImportDevices->Text()), "Import &ICs (1)");
    EXPECT_TRUE(app->menuImportDevices->Enabled());
    // The board carries no scripts, so the script import stays disabled.
    EXPECT_FALSE(app->menuImportScripts->Enabled());
    // The language is found by its ID. If German is missing, changeLanguage is never called and
    // the inequality below fails.
    for (const auto& l : app->languages)
        if (l->LanguageID == "Deutsch (German)") app->changeLanguage(l);
    // After the change the text is the German template with its count filled with 1, and it must
    // differ from the English one.
    EXPECT_EQ(LocalizeString(app->menuImportDevices->Text()),
              ReplacePlaceholder(LocalizeString("{{wmb_impdevices}}"), "dat", "1"));
    EXPECT_NE(LocalizeString(app->menuImportDevices->Text()), "Import &ICs (1)");
    check("in German");
}

TEST_F(AppStart, AWindowStartedAndClosedMaximisedKeepsItsPlacement)
{
    writeCfg("[Window]\r\npos-x=40\r\npos-y=50\r\nsize-width=700\r\nsize-height=560\r\nstate=maximized\r\n"
             "[General]\r\nlanguage=English (English)\r\n");
    app = TApp::Create();
    EXPECT_EQ(app->windowState, 1);
    // The window was maximized, yet closing must write back the position and size read at start,
    // together with the maximized state.
    app->cmdClose();
    EXPECT_EQ(app->valid, 0);
    auto ini = TINIFile::Create("cfg.ini");
    ASSERT_TRUE(ini);
    ini->ReadIn();
    auto group = ini->getGroup("Window");
    ASSERT_TRUE(group);
    // A missing key reads as "(missing)", so a failure names the key that was not written.
    auto value = [&](const char* key) {
        auto k = group->getKey(key);
        return k ? k->getValue() : std::string("(missing)");
    };
    EXPECT_EQ(value("pos-x"), "40");
    EXPECT_EQ(value("pos-y"), "50");
    EXPECT_EQ(value("size-width"), "700");
    EXPECT_EQ(value("size-height"), "560");
    EXPECT_EQ(value("state"), "maximized");
}

TEST_F(AppStart, EnglishChosenAtTheFirstStartIsUsedAtOnce)
{
    std::string terms;
    onStartLanguageDialog = [&](const TStartLanguageDialog& d) {
        // The English entry is found through the TLanguage in each combo item's extra data. The
        // combo's action and then the button's action are queued, so the choice is applied before
        // the dialog is confirmed.
        for (int i = 0; i < d.combo->CountItems(); ++i) {
            auto l = std::dynamic_pointer_cast<TLanguage>(d.combo->ItemExtra(i));
            if (l && l->LanguageID == "English (English)") d.combo->SelectItem(i);
        }
        EmitEvent(TEvent::Create(EVENT_GADGETACTION, d.combo));
        EmitEvent(TEvent::Create(EVENT_GADGETACTION, d.button));
    };
    onAgreementDialog = [&](const TAgreementDialog& d) {
        // The terms text is captured, so the checks can show it arrived in English and not in
        // German.
        terms = d.text->Text();
        EmitEvent(TEvent::Create(EVENT_GADGETACTION, d.cmdAccept));
    };
    app = TApp::Create();
    ASSERT_TRUE(app->language);
    EXPECT_EQ(app->language->LanguageID, "English (English)");
    EXPECT_NE(terms.find("Disclaimer"), std::string::npos) << terms;
    EXPECT_EQ(terms.find("Haftung"), std::string::npos) << terms;
}

TEST_F(AppStart, TheWindowAndTheFileItemsHaveTheirIcons)
{
    writeCfg("[General]\r\nlanguage=English (English)\r\n");
    AtomicWriteFile("board.qvx2", TBank{1});
    const std::string recent = CurrentDir() + "/board.qvx2";
    // last.hist lists the absolute path of an existing board file, which makes exactly one
    // recent-files entry.
    AtomicWriteFile("last.hist", TBank(recent.begin(), recent.end()));
    app = TApp::Create();
    ASSERT_TRUE(app->Window);
    EXPECT_EQ(app->Window->IconWidth(), 64);
    auto file = app->menu->Children()[0]->Children();
    EXPECT_TRUE(file[0]->HasIcon());    // new board
    EXPECT_TRUE(file[1]->HasIcon());    // new script
    EXPECT_FALSE(file[2]->HasIcon());   // open: no icon of its own
    auto recentItems = app->menuLastOpened->Children();
    ASSERT_EQ(recentItems.size(), 1u);
    EXPECT_TRUE(recentItems[0]->HasIcon());
}

namespace {
// The search restarts one character after each match, so overlapping matches are counted; "aaa"
// holds "aa" twice.
size_t countOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}
} // namespace

// Every window shows exactly the title the program gives it: the program's
// name appears once in the main window's title (board, server, client) and
// nowhere twice in the console's and the tools' titles.
TEST_F(AppStart, WindowTitlesCarryTheNameAtMostOnce)
{
    writeCfg("[General]\r\nlanguage=English (English)\r\n");
    app = TApp::Create();
    ASSERT_TRUE(app->Window);
    app->menNew();
    app->showDebugConsole();
    // peer is a separate wireless side that serves the client case. Its port is picked once, so
    // the client connects to the same port.
    TWirelessSide peer;
    const int port = freeTcpPort();
    struct Case {
        const char* state;
        std::function<void()> enter;
        std::string title;   // of the main window
    } cases[] = {
        {"board", [] {}, "Untitled - quorvex"},
        {"server", [&] { ASSERT_EQ(TWireless::CreateServer(freeTcpPort(), 1, 1), 1); }, "Untitled - quorvex - Server"},
        {"client",
         [&] {
             ASSERT_EQ(peer.net.CreateServer(port, 1, 1), 1);
             ASSERT_EQ(TWireless::ConnectServer("127.0.0.1", port), 1);
         },
         "Untitled - quorvex - Client"},
    };
    // The cases are entered in order and the network is not closed between them; closeNetwork runs
    // only after the loop.
    for (const auto& c : cases) {
        c.enter();
        app->updateWindowTitle();
        EXPECT_EQ(WindowSystemTitle(app->Window), c.title) << c.state;
        // Every open window is checked: the main window may carry the name once, and every other
        // window must not carry it at all.
        for (const TGadgetPtr& w : OpenWindows())
            EXPECT_LE(countOf(WindowSystemTitle(w), "quorvex"), w == app->Window ? 1u : 0u)
                << c.state << ": " << WindowSystemTitle(w);
    }
    ASSERT_TRUE(app->debugConsole.debugWindow);
    EXPECT_EQ(WindowSystemTitle(app->debugConsole.debugWindow), "Console");
    ASSERT_TRUE(app->draftTool && app->draftTool->gadgets().Window);
    EXPECT_EQ(countOf(WindowSystemTitle(app->draftTool->gadgets().Window), "quorvex"), 0u);
    TWireless::closeNetwork();
}

// Each menu item shows the key that triggers it, from the key tables; the
// tools' keys are the program-wide hot keys of the same tags.
TEST_F(AppStart, MenuItemsShowTheirKeys)
{
    writeCfg("[General]\r\nlanguage=English (English)\r\n");
    app = TApp::Create();
    ASSERT_TRUE(app->menu);
    std::map<int, std::string> shown;
    // Every item with a tag and key text is recorded, at every depth. If a tag appears twice, the
    // later item's text is kept.
    std::function<void(const TMenuItemPtr&)> walk = [&](const TMenuItemPtr& m) {
        for (const auto& c : m->Children()) {
            if (c->tag != tagNone && !c->HotKeyText().empty()) shown[c->tag] = c->HotKeyText();
            walk(c);
        }
    };
    walk(app->menu);
    const std::pair<int, const char*> expected[] = {
        {tagToolDefault, "Esc"}, {tagToolDevice, "F1"}, {tagToolWire, "F2"},  {tagToolIC, "F8"},
        {tagConsole, "Ctrl+Alt+C"}, {tagAuthor, "F12"}, {tagHelp, "F10"}, {tagRights, "F11"},
        {tagNew, "Ctrl+N"},      {tagExit, "Alt+F4"},   {tagSaveAs, "Ctrl+Shift+S"}, {tagZoomDefault, "Ctrl+0"},
    };
    // shown[tag] inserts an empty entry for a missing tag, so a missing key shows up as an empty
    // string in the failure.
    for (const auto& [tag, text] : expected) EXPECT_EQ(shown[tag], text) << tag;
    // Every row of the tables is shown, and nothing else.
    size_t rows = 0;
    // Each tool row must be shown in the menu and also be bound as a program-wide hot key that
    // posts its own tag.
    for (const auto& t : appToolList) {
        ++rows;
        EXPECT_TRUE(shown.count(t.tag)) << t.tag;
        auto e = HotKeyEvent(t.hotKey, 0);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->data, t.tag);
    }
    for (const auto& row : menuKeyList) {
        ++rows;
        EXPECT_TRUE(shown.count(row.tag)) << row.tag;
    }
    // Equal counts mean no item shows a key that comes from outside the two tables, provided every
    // row has its own tag.
    EXPECT_EQ(shown.size(), rows);
}
