// The tool, view, behaviour and simulation commands on a bare application
// with a hidden main window and its menus: tool selection on every tab, the
// switches and their settings, pause, the speed window, colours, the undo and
// redo step menus and the device context menu with its actions.
#include "tests/support/AppRig.h"
#include "app/App.h"
#include "app/StepMenus.h"
#include "circuit/BoardEngine.h"
#include "circuit/Device.h"
#include "circuit/Draft.h"
#include "circuit/ICDescription.h"
#include "circuit/LoadedDraft.h"
#include "circuit/ScriptedTypes.h"
#include "circuit/WireComplex.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Localization.h"
#include "platform/qt/Gui.h"
#include "script/LuaDraft.h"
#include "tests/support/ModalAnswer.h"
#include "tools/CreationInfoDialog.h"
#include "tools/ICTool.h"
#include "tools/RequestFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>

namespace {

// One placement panel with a fixed answer that records its preset.
class TAnswerPanel : public TRequestFactory {
public:
    // answer is what getCreationString hands back as the panel's result; preset starts as a marker
    // that shows generate was never called, and afterwards holds the text generate was given,
    // which the variant tests compare.
    std::string answer = "new", preset = "(none)";
    // A fixed height, so the dialog that stacks this panel needs no layout data from the test.
    int getHeight() override { return 30; }
    std::string GetName() override { return "panel"; }
    // Records the preset it is offered and reports success, so the dialog goes on to wait for the
    // use or cancel button.
    int generate(const TGadgetPtr&, int, int, const std::string& p) override
    {
        preset = p;
        return 1;
    }
    // Consumes no event, so only the dialog's own buttons decide how it ends.
    int Update(const TEventPtr&) override { return 0; }
    // The dialog's answer; the variant tests show the device then carries it with a semicolon
    // added, "chosen" becoming "chosen;".
    std::string getCreationString() override { return answer; }
};

// A plain device type of a given size; with external set it asks for its
// creation info through one panel.
class TTestDraft : public TDraft {
public:
    // One panel per type, reachable from the test as draft->panel to set its answer or read its
    // preset.
    std::shared_ptr<TAnswerPanel> panel = std::make_shared<TAnswerPanel>();
    // No panels unless the type was built with external set, matching useExternalCreationInfo
    // below.
    std::vector<std::shared_ptr<TRequestFactory>> useExternalRequestFactories() override
    {
        if (!external_) return {};
        return {panel};
    }
    // Every instance has one input "a" on the left and one output "q" on the right, which is why
    // the context menu lists one input and one output.
    TTestDraft(const std::string& name, int w, int h, int turn, int external = 0) : external_(external)
    {
        // The name is also what the context menu shows as the device's heading and variant item
        // text.
        dmName = name;
        width = w;
        Height = h;
        turnable = turn;
        _AddConInput(0, "a", SIDE_LEFT);
        _AddConOutput(0, "q", SIDE_RIGHT);
    }
    // The type computes nothing; these tests only place, turn, replace and remove devices.
    int Update(std::span<const int>, std::span<int>, TDevice*) override { return 0; }
    int clickAble() override { return 0; }
    // Nonzero only with external set, which sends a variant change through the creation-info
    // dialog.
    int useExternalCreationInfo() override { return external_; }
    std::string GetName() override { return dmName; }
    // The ID prefixes the name, so "own" becomes "$testown"; undo looks types up by this ID in the
    // registry.
    std::string getID() override { return "$test" + dmName; }

private:
    // Fixed at construction; selects both external creation info and the single panel.
    int external_;
};

// Records undo and redo calls instead of reading snapshots.
class TStepBoard : public TBoardEngine {
public:
    // Stands in as a board whose undo and redo only count, so the step menus can be checked by how
    // many calls a choice makes.
    TStepBoard() : TBoardEngine(NoScriptedTypes()) {}
    int undos = 0, redos = 0;
    // The comma expression counts the call and reports success with 1.
    int undoChange() override { return ++undos, 1; }
    int redoChange() override { return ++redos, 1; }
};

// A bare application with a hidden window, menus and settings read from the scratch folder, so
// every toggle writes to a file the test can read back.
class AppModesTest : public AppRig {
protected:
    AppModesTest() : AppRig({.scratch = TScratchUse::historyFolder, .proceedAnswer = 0}) {}   // No to every question
    // Events left by an earlier test are flushed first, so the loops run here only see what this
    // test emits.
    void SetUp() override
    {
        FlushEvents();
        AppRig::SetUp();
        // Settings come from a file in the scratch folder; SettingOnDisk reads that same file to
        // prove a change was written at once.
        app->settings.readIniFile(dir + "/cfg.ini");
        // The window stays hidden; its client size seeds lastWidth and lastHeight as the app would
        // on a real resize.
        app->Window = CreateWindow("", 0, 0, 400, 300, nullptr, WINDOW_DEFAULT | WINDOW_HIDDEN);
        app->lastWidth = app->Window->ClientWidth();
        app->lastHeight = app->Window->ClientHeight();
        // Builds the menu items (menuModes, menuPause, skins, switches) whose checked and enabled
        // states the tests read.
        app->generateMenu({});
    }
    // The speed window is freed only when a test created it; events queued during teardown are
    // flushed before the rig is torn down.
    void TearDown() override
    {
        if (app->speedWindow.window) app->speedWindow.window->Free();
        endApp();
        FlushEvents();
        AppRig::TearDown();
    }
    // addNewBoard with 0 keeps the current tool; the new board becomes current and is returned.
    TBoardEnginePtr addBoard()
    {
        app->addNewBoard(nullptr, 0);
        return app->board;
    }
    // A device of the type placed on the board at tile (x, y).
    TDevicePtr place(const TBoardEnginePtr& b, const TDraftPtr& draft, int x, int y)
    {
        auto d = TDevice::Create(draft, x, y, 0);
        b->deviceList.push_back(d);
        return d;
    }
    // Separators show as "-", so a menu's layout can be compared as one vector of strings.
    static std::vector<std::string> texts(const TMenuItemPtr& menu)
    {
        std::vector<std::string> out;
        for (const auto& c : menu->Children()) out.push_back(c->IsSeparator() ? "-" : c->Text());
        return out;
    }
    // Returns the first child with exactly that text, or null, which lets a test prove an item is
    // absent.
    static TMenuItemPtr child(const TMenuItemPtr& menu, const std::string& text)
    {
        for (const auto& c : menu->Children())
            if (c->Text() == text) return c;
        return nullptr;
    }
};

// ---- tools ----------------------------------------------------------------------------

TEST_F(AppModesTest, SelectModeStartsTheToolOnEveryTab)
{
    app->selectMode(toolWire);   // no board: nothing happens
    EXPECT_EQ(app->curMode, toolDefault);
    EXPECT_FALSE(app->menuModes[toolWire]->Checked());

    // Three tabs, so the checks show a tool reaches every board and not just the current one.
    std::vector<TBoardEnginePtr> boards{addBoard(), addBoard(), addBoard()};
    // Board mode expected for each tool, indexed by tool value; the IC tool leaves the boards in
    // the default mode.
    const int expected[9] = {TBoardEngine::modeDefault, -1, TBoardEngine::modeWire, TBoardEngine::modeDiode,
                             TBoardEngine::modeMove, TBoardEngine::modeCaption, TBoardEngine::modeInvert,
                             TBoardEngine::modeRemove, TBoardEngine::modeDefault};
    for (int tool : {toolWire, toolDiode, toolMove, toolCaption, toolInvert, toolRemove, toolIC, toolDefault}) {
        SCOPED_TRACE(tool);
        app->selectMode(tool);
        EXPECT_EQ(app->curMode, tool);
        for (const auto& b : boards) EXPECT_EQ(b->currentMode, expected[tool]);
        // Of the nine tool items exactly the selected one is checked after each selection.
        for (int i = 0; i < 9; ++i) EXPECT_EQ(app->menuModes[size_t(i)]->Checked(), i == tool) << i;
    }
    // The device tool without a type leaves the boards as they are but shows the tool.
    app->selectMode(toolWire);
    // Selected right after the wire tool, so the boards are expected to keep the wire mode.
    app->selectMode(toolDevice);
    EXPECT_EQ(app->curMode, toolDevice);
    EXPECT_TRUE(app->menuModes[toolDevice]->Checked());
    EXPECT_FALSE(app->menuModes[toolWire]->Checked());
    for (const auto& b : boards) EXPECT_EQ(b->currentMode, TBoardEngine::modeWire);
    auto draft = std::make_shared<TTestDraft>("and", 3, 3, 1);
    // With a type and an info string every board goes to device mode and its build device carries
    // that info.
    app->selectMode(toolDevice, draft, "info");
    for (const auto& b : boards) {
        EXPECT_EQ(b->currentMode, TBoardEngine::modeDevice);
        EXPECT_EQ(b->buildDevice->creationInfo, "info");
    }
}

TEST_F(AppModesTest, OnlyTheDeviceToolKeepsTheChooserOpen)
{
    addBoard();
    app->selectMode(toolWire);   // no chooser: nothing to close
    // open set to 1 marks the chooser as showing, so Active can be checked after each selection.
    app->draftTool = std::make_shared<TDraftTool>();
    app->draftTool->open = 1;
    app->selectMode(toolDevice);
    EXPECT_EQ(app->draftTool->Active(), 1);
    // Any tool other than the device tool closes the chooser.
    app->selectMode(toolRemove);
    EXPECT_EQ(app->draftTool->Active(), 0);
}

TEST_F(AppModesTest, MenuTagsSelectTheirTools)
{
    auto b = addBoard();
    // The IC tool must exist before tagToolIC is chosen, since that tag opens it.
    app->icTool = TICTool::Create(nullptr, app);
    const std::pair<int, int> tags[] = {{tagToolWire, toolWire},     {tagToolDiode, toolDiode},
                                        {tagToolMove, toolMove},     {tagToolCaption, toolCaption},
                                        {tagToolInvert, toolInvert}, {tagToolRemove, toolRemove},
                                        {tagToolIC, toolIC},         {tagToolDefault, toolDefault}};
    // Each tag is run in order, so every step also checks that leaving the IC tool closes it
    // again.
    for (auto [tag, tool] : tags) {
        app->performMenuAction(tag, nullptr);
        EXPECT_EQ(app->curMode, tool) << tag;
        // tagToolIC opens the IC tool; any other tool closes it.
        EXPECT_EQ(app->icTool->inAction(), tag == tagToolIC ? 1 : 0) << tag;
    }
}

// ---- switches ----------------------------------------------------------------------------

struct TToggleCase {
    // One on/off switch: the command that flips it, where its live value is read, its menu item,
    // its stored key, how the key is written and what it logs.
    const char* name;
    std::function<void(TApp&)> run;
    std::function<int(TApp&)> flag;   // the value in use (board flag or setting)
    // Pointer to the app's menu item, whose check mark must follow the new value.
    TMenuItemPtr TApp::*item;
    // Pointer to the settings key, which must hold the new value and already be on disk.
    TINIKeyPtr TSettings::*key;
    // True when the key is written as "True"/"False", false for "true"/"false".
    bool capitalised;
    const char* logOn;   // null: logs nothing
    const char* logOff;
    bool boardFlag;      // without a board only the stored setting flips, silently
};

// Builds the eleven switches checked by checkToggles; net, dots and border read the current
// board's flag when there is a board and the stored key otherwise.
std::vector<TToggleCase> toggleCases()
{
    // Turns a key into a reader that yields 1 when the stored text counts as true and 0 otherwise.
    auto keyFlag = [](TINIKeyPtr TSettings::*key) {
        return [key](TApp& a) { return TSettings::IsTrue(a.settings.*key) ? 1 : 0; };
    };
    return {
        {"alpha", [](TApp& a) { a.menUseAlpha(1); }, [](TApp& a) { return a.settings.bAlphaOn; }, &TApp::menuAlphaOn,
         &TSettings::iniKeyUseAlpha, true, "Use alpha for windows", "Don't use alpha for windows", false},
        {"toolbar", [](TApp& a) { a.menShowToolbar(); }, [](TApp& a) { return a.settings.bShowToolbar; },
         &TApp::menuShowToolbar, &TSettings::iniKeyShowToolbar, true, "Show toolbar", "Don't show toolbar anymore",
         false},
        {"net", [](TApp& a) { a.changeShowNet(); },
         [&](TApp& a) { return a.board ? a.board->bNetOn : keyFlag(&TSettings::iniKeyShowNet)(a); },
         &TApp::menuShowNet, &TSettings::iniKeyShowNet, false, "Show net", "Don't show net anymore", true},
        {"dots", [](TApp& a) { a.changeShowNetDots(); },
         [&](TApp& a) { return a.board ? a.board->bGridOn : keyFlag(&TSettings::iniKeyShowGrid)(a); },
         &TApp::menuShowNetDots, &TSettings::iniKeyShowGrid, false, "Show net dots", "Don't show net dots anymore",
         true},
        {"border", [](TApp& a) { a.changeShowScreenborder(); },
         [&](TApp& a) { return a.board ? a.board->bBorderOn : keyFlag(&TSettings::iniKeyShowBorder)(a); },
         &TApp::menuShowScreenBorder, &TSettings::iniKeyShowBorder, false, "Started showing screen border",
         "Stopped showing screen border", true},
        {"tabber", [](TApp& a) { a.changeTabberAtTop(); }, [](TApp& a) { return a.tabberAtTop; },
         &TApp::menuTabberAtTop, &TSettings::iniKeyTabsAtTop, false, "Tabber will be shown on top now",
         "Tabber will be shown at the bottom now", false},
        {"logo", [](TApp& a) { a.changeShowLogo(); }, [](TApp& a) { return a.settings.bLogoOn; }, &TApp::menuShowLogo,
         &TSettings::iniKeyLogoOn, false, "Started to show brivane logo", "Stopped showing brivane logo", false},
        {"rectwire", [](TApp& a) { a.changeRectWire(); }, [](TApp& a) { return a.settings.rectWireOn; },
         &TApp::menuRectWire, &TSettings::iniKeyRectWire, false, nullptr, nullptr, false},
        {"intelliwire", [](TApp& a) { a.changeIntelliWire(); }, [](TApp& a) { return a.settings.intelliWireOn; },
         &TApp::menuIntelliWire, &TSettings::iniKeyIntelliWire, false, nullptr, nullptr, false},
        {"toolhint", [](TApp& a) { a.changeShowToolHint(); }, [](TApp& a) { return a.settings.toolHintOn; },
         &TApp::menuToolhint, &TSettings::iniKeyToolHint, false, nullptr, nullptr, false},
        {"blinking", [](TApp& a) { a.changeShowToolHintBlinking(); },
         [](TApp& a) { return a.settings.toolHintBlinkingOn; }, &TApp::menuToolhintBlinking,
         &TSettings::iniKeyToolHintBlinking, false, nullptr, nullptr, false},
    };
}

// Each switch is run twice, so it goes one way and back whatever it started at, and every run is
// checked on its own.
void checkToggles(TApp& app, TLog& log, bool withBoard)
{
    for (const auto& c : toggleCases()) {
        SCOPED_TRACE(std::string(c.name) + (withBoard ? " with board" : " without board"));
        for (int round = 0; round < 2; ++round) {
            const int before = c.flag(app);
            // The log is cleared before each run, so a message can only come from this one flip.
            log.debugData.clear();
            c.run(app);
            const int now = c.flag(app);
            // A flip must invert the value: 0 becomes 1 and anything nonzero becomes 0.
            ASSERT_EQ(now, before ? 0 : 1);
            EXPECT_EQ((app.*c.item)->Checked(), now == 1);
            std::string stored = (app.settings.*c.key)->getValue();
            if (c.capitalised) EXPECT_EQ(stored, now ? "True" : "False");
            else EXPECT_EQ(stored, now ? "true" : "false");
            EXPECT_EQ(SettingOnDisk(app.settings, c.key), stored);   // written at once
            // A message is expected only when the switch logs at all and, for board flags, a board
            // exists; net without a board flips its key in silence, so the log must stay empty.
            const bool logs = c.logOn && (withBoard || !c.boardFlag);
            if (logs) EXPECT_EQ(log.debugData.find(now ? c.logOn : c.logOff) != std::string::npos, true);
            else EXPECT_EQ(log.debugData, "");
        }
    }
}

TEST_F(AppModesTest, TogglesWithoutABoardFlipTheStoredSettings)
{
    checkToggles(*app, log, false);
}

TEST_F(AppModesTest, TogglesWithABoardFlipItsFlags)
{
    auto b = addBoard();
    checkToggles(*app, log, true);
    // The board flags are the board's: the next board made current takes the stored settings.
    b->bNetOn = 1;
    app->changeShowNet();
    EXPECT_EQ(b->bNetOn, 0);
    EXPECT_EQ(app->settings.iniKeyShowNet->getValue(), "false");
}

TEST_F(AppModesTest, DependentItemsFollowTheirSwitch)
{
    // With rect wire on, turning it off disables the intelli-wire item; turning it on again
    // enables it.
    app->settings.rectWireOn = 1;
    app->changeRectWire();
    EXPECT_FALSE(app->menuIntelliWire->Enabled());
    app->changeRectWire();
    EXPECT_TRUE(app->menuIntelliWire->Enabled());
    // The same holds for the tool hint and its blinking item.
    app->settings.toolHintOn = 1;
    app->changeShowToolHint();
    EXPECT_FALSE(app->menuToolhintBlinking->Enabled());
    app->changeShowToolHint();
    EXPECT_TRUE(app->menuToolhintBlinking->Enabled());
}

TEST_F(AppModesTest, AlphaWithoutToggleOnlyMirrorsTheSetting)
{
    app->settings.bAlphaOn = 1;
    // With 0 the call does not flip the setting; it only sets the menu item and key from the
    // current value.
    app->menUseAlpha(0);
    EXPECT_EQ(app->settings.bAlphaOn, 1);
    EXPECT_TRUE(app->menuAlphaOn->Checked());
    EXPECT_EQ(app->settings.iniKeyUseAlpha->getValue(), "True");
}

TEST_F(AppModesTest, SkinItemsAndSetting)
{
    auto item = CreateMenu("x", tagSkin, nullptr);
    // The skin number comes as text in the item's context.
    item->context = TTextObject::Create("2");
    app->performMenuAction(tagSkin, item);
    EXPECT_EQ(app->settings.currentSkin, 2);
    EXPECT_EQ(app->settings.iniKeySkin->getValue(), "2");
    EXPECT_EQ(SettingOnDisk(app->settings, &TSettings::iniKeySkin), "2");
    // The chosen skin is checked and disabled; the other two stay enabled and unchecked.
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(app->menuSkin[size_t(n)]->Checked(), n == 2);
        EXPECT_EQ(app->menuSkin[size_t(n)]->Enabled(), n != 2);
    }
    // Text that is no number, a number past the skins and a negative one each leave the skin at 2.
    for (const char* bad : {"x", "7", "-1"}) {
        item->context = TTextObject::Create(bad);
        app->performMenuAction(tagSkin, item);
        EXPECT_EQ(app->settings.currentSkin, 2) << bad;
    }
}

// ---- pause and step --------------------------------------------------------------------------

TEST_F(AppModesTest, PauseIsMirroredAndFollowsTheCurrentTab)
{
    app->menPause(1);   // no board: nothing to pause, step stays disabled
    EXPECT_FALSE(app->menuStep->Enabled());
    auto a = addBoard();
    auto b = addBoard();
    // Pause acts on the current tab, b, the last one added, and enables the step item.
    app->performMenuAction(tagPause, nullptr);
    EXPECT_EQ(b->paused, 1);
    EXPECT_TRUE(app->menuPause->Checked());
    EXPECT_TRUE(app->menuStep->Enabled());
    EXPECT_TRUE(logHas("Activated pause"));
    // Another tab shows its own state; back again, the paused board's.
    app->setNewBoard(0, 0, 1);
    EXPECT_EQ(a->paused, 0);
    EXPECT_FALSE(app->menuPause->Checked());
    EXPECT_FALSE(app->menuStep->Enabled());
    app->setNewBoard(1, 0, 1);
    EXPECT_TRUE(app->menuPause->Checked());
    EXPECT_TRUE(app->menuStep->Enabled());
    // Step is only enabled while paused, so it is run here before pause is turned off.
    app->performMenuAction(tagStep, nullptr);
    EXPECT_TRUE(logHas("Done one step"));
    app->performMenuAction(tagPause, nullptr);
    EXPECT_EQ(b->paused, 0);
    EXPECT_FALSE(app->menuStep->Enabled());
    EXPECT_TRUE(logHas("Deactivated pause"));
}

TEST_F(AppModesTest, MakingATabCurrentAppliesSpeedAndDefaultTool)
{
    // These settings are applied to each board as it is made current.
    app->settings.simSpeed = 0.25;
    app->settings.infTimer = 0;
    auto a = addBoard();
    EXPECT_DOUBLE_EQ(a->getSimulationSpeed(), 0.25);
    EXPECT_EQ(a->simulationInfTimer, 0);
    app->selectMode(toolWire);
    app->curMode = toolWire;
    // With 1 the new tab resets the tool, and that reaches every tab, including a.
    app->addNewBoard(nullptr, 1);   // select-default: every tab back to the default tool
    EXPECT_EQ(app->curMode, toolDefault);
    EXPECT_EQ(a->currentMode, TBoardEngine::modeDefault);
}

// ---- speed window ------------------------------------------------------------------------------

TEST_F(AppModesTest, SpeedSliderAndLabel)
{
    // position -1 means the speed is no slider place, so the slider keeps where it is.
    struct Case {
        double speed;
        int position;   // -1: the slider stays
        std::string label;
    };
    // Slider places are powers of two: position p stands for 2^(p-5), so 1/32 is 0, 1 is 5 and 32
    // is 10; 0 also sits at 0 but is labelled paused; 3 and 0.3 get labels only.
    const Case cases[] = {
        {0, 0, "{{ssw_paused}}"},
        {1.0 / 32, 0, "0{{ssw_point}}03125{{ssw_multiple}}"},
        {1.0 / 16, 1, "0{{ssw_point}}0625{{ssw_multiple}}"},
        {0.25, 3, "0{{ssw_point}}25{{ssw_multiple}}"},
        {1, 5, "{{ssw_default}}"},
        {2, 6, "2{{ssw_multiple}}"},
        {32, 10, "32{{ssw_multiple}}"},
        {3, -1, "3{{ssw_multiple}}"},
        {0.3, -1, "0{{ssw_point}}3{{ssw_multiple}}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TSpeedWindow::sliderPosition(c.speed), c.position) << c.speed;
        EXPECT_EQ(TSpeedWindow::labelText(c.speed), c.label) << c.speed;
    }
    // Every slider position comes back to itself.
    for (int pos = 0; pos <= 10; ++pos) EXPECT_EQ(TSpeedWindow::sliderPosition(std::ldexp(1.0, pos - 5)), pos);
}

TEST_F(AppModesTest, SpeedWindowRunsInTheProgramsOwnLoop)
{
    auto b = addBoard();
    app->settings.simSpeed = 3;   // not a slider place: label of its own, slider stays
    app->speedWindow.create();
    ASSERT_TRUE(app->speedWindow.window);
    // Set before the command; since speed 3 is no slider place, 2 must survive the open and close.
    app->speedWindow.slider->SetSliderValue(2);
    app->changeSimulationSpeed();   // returns at once, the window open
    EXPECT_TRUE(app->speedWindow.isOpen());
    EXPECT_FALSE(app->speedWindow.window->Hidden());
    EmitEvent(EVENT_WINDOWCLOSE, app->speedWindow.window);
    // The close is handled by the program's own loop, which applies and logs the speed.
    runLoop();
    EXPECT_EQ(app->speedWindow.slider->SliderValue(), 2);
    EXPECT_EQ(app->speedWindow.label->Text(), "3{{ssw_multiple}}");
    EXPECT_TRUE(logHas("Changed simulationspeed to 3"));
    EXPECT_TRUE(app->speedWindow.window->Hidden());
    EXPECT_FALSE(app->speedWindow.isOpen());

    // Slider to 7 (speed 4), check box off, a foreign menu action reaches the
    // dispatcher, a second speed command only raises the window, then close.
    const int logoBefore = app->settings.bLogoOn;
    app->changeSimulationSpeed();
    // Slider 7 means 2^(7-5) = 4, which the current board already runs at while the window is
    // open.
    app->speedWindow.slider->SetSliderValue(7);
    EmitEvent(EVENT_GADGETACTION, app->speedWindow.slider, 7);
    app->speedWindow.check->SetButtonState(false);
    EmitEvent(EVENT_GADGETACTION, app->speedWindow.check, 0);
    // A menu action unrelated to the window still reaches the dispatcher; the logo setting
    // flipping proves it.
    EmitEvent(EVENT_MENUACTION, nullptr, tagShowLogo);
    // A second speed command while open must not add another change; the single log line below
    // proves it.
    EmitEvent(EVENT_MENUACTION, nullptr, tagSimulationSpeed);
    runLoop();
    EXPECT_TRUE(app->speedWindow.isOpen());
    EXPECT_DOUBLE_EQ(b->getSimulationSpeed(), 4.0);
    EmitEvent(EVENT_WINDOWCLOSE, app->speedWindow.window);
    runLoop();
    EXPECT_DOUBLE_EQ(app->settings.simSpeed, 4.0);
    EXPECT_EQ(app->settings.iniKeySimSpeed->getValue(), "4");
    EXPECT_EQ(app->speedWindow.label->Text(), "4{{ssw_multiple}}");
    EXPECT_EQ(app->settings.infTimer, 0);
    EXPECT_EQ(b->simulationInfTimer, 0);
    EXPECT_EQ(app->settings.iniKeyInfTimer->getValue(), "false");
    EXPECT_EQ(SettingOnDisk(app->settings, &TSettings::iniKeySimSpeed), "4");
    EXPECT_EQ(SettingOnDisk(app->settings, &TSettings::iniKeyInfTimer), "false");
    EXPECT_NE(app->settings.bLogoOn, logoBefore);
    EXPECT_EQ(logCount("Changed simulationspeed to 4"), 1);
    // Every queued event was used up by the loop.
    EXPECT_EQ(CountEvents(), 0);
}

TEST_F(AppModesTest, SpeedWindowStartsOverForANewCurrentBoard)
{
    auto a = addBoard();
    auto b = addBoard();
    app->changeSimulationSpeed();
    // Close the current tab (b, unchanged) while the window is open: a becomes current.
    EmitEvent(EVENT_MENUACTION, nullptr, tagCloseTab);
    // Slider 3 is 2^(3-5) = 0.25, applied to a, the board now current.
    app->speedWindow.slider->SetSliderValue(3);
    EmitEvent(EVENT_GADGETACTION, app->speedWindow.slider, 3);
    EmitEvent(EVENT_WINDOWCLOSE, app->speedWindow.window);
    runLoop();
    EXPECT_EQ(app->board, a);
    EXPECT_DOUBLE_EQ(a->getSimulationSpeed(), 0.25);
    EXPECT_EQ(logCount("Changed simulationspeed to"), 1);
    EXPECT_FALSE(app->speedWindow.isOpen());
}

TEST_F(AppModesTest, SpeedWindowEndsWhenTheLastTabCloses)
{
    addBoard();
    app->changeSimulationSpeed();
    // Closing the last tab ends the window without a close event.
    EmitEvent(EVENT_MENUACTION, nullptr, tagCloseTab);
    runLoop();   // no close event: the frame finds no board
    EXPECT_TRUE(app->tabBoards.empty());
    EXPECT_FALSE(app->speedWindow.isOpen());
    EXPECT_TRUE(app->speedWindow.window->Hidden());
    EXPECT_EQ(logCount("Changed simulationspeed to"), 1);
    // Without a tab the command opens nothing.
    app->changeSimulationSpeed();
    EXPECT_FALSE(app->speedWindow.isOpen());
}

// ---- colours -----------------------------------------------------------------------------------

TEST_F(AppModesTest, ColourRequestersWithABoard)
{
    auto b = addBoard();
    b->setBackgroundColor(1, 2, 3);
    // Colour answers are queued in order; this first one is a cancel.
    dialogs->colors.push_back({false, 0, 0, 0});
    app->performMenuAction(tagBackgroundColor, nullptr);   // cancelled: nothing changes
    EXPECT_EQ(b->backgroundR, 1);
    EXPECT_FALSE(logHas("Changed backgroundcolor"));
    dialogs->colors.push_back({true, 10, 20, 30});
    app->performMenuAction(tagBackgroundColor, nullptr);
    // The requester is offered the board's current colour, here 1, 2, 3.
    EXPECT_EQ(dialogs->offered.back(), (std::array<int, 3>{1, 2, 3}));
    EXPECT_EQ(b->backgroundB, 30);
    EXPECT_EQ(app->settings.iniKeyBGColor->getValue(), "10,20,30");
    EXPECT_EQ(SettingOnDisk(app->settings, &TSettings::iniKeyBGColor), "10,20,30");
    EXPECT_TRUE(logHas("Changed backgroundcolor to 10, 20, 30"));

    dialogs->colors.push_back({true, 300, -5, 7});   // kept within 0..255
    app->performMenuAction(tagNetColor, nullptr);
    EXPECT_EQ(b->netR, 255);
    EXPECT_EQ(b->netG, 0);
    EXPECT_EQ(app->settings.iniKeyNetColor->getValue(), "255,0,7");
    EXPECT_TRUE(logHas("Changed net-color to 255, 0, 7"));

    // Energy and UI colours follow the same path, each stored, written and logged as "r, g, b".
    dialogs->colors.push_back({true, 4, 5, 6});
    app->performMenuAction(tagEnergyColor, nullptr);
    EXPECT_EQ(b->energyG, 5);
    EXPECT_EQ(app->settings.iniKeyEnergyColor->getValue(), "4,5,6");
    EXPECT_TRUE(logHas("Changed energy color to 4, 5, 6"));

    dialogs->colors.push_back({true, 7, 8, 9});
    app->performMenuAction(tagUIColor, nullptr);
    EXPECT_EQ(app->settings.uiColB, 9);
    EXPECT_EQ(app->settings.iniKeyUIColor->getValue(), "7,8,9");
    EXPECT_EQ(SettingOnDisk(app->settings, &TSettings::iniKeyUIColor), "7,8,9");
    EXPECT_TRUE(logHas("Changed ui color to 7, 8, 9"));
}

TEST_F(AppModesTest, ColourRequestersWithoutABoardStartFromTheSetting)
{
    struct Case {
        const char* stored;
        bool usesStored;
    };
    // Stored text is used only when it reads as three numbers within 0..255; empty, non-numeric,
    // two-part and out-of-range text all fall back to the default colour.
    const Case cases[] = {{"", false}, {"abc", false}, {"10,20", false}, {"1,2,300", false}, {"4,5,6", true}};
    const int tags[] = {tagBackgroundColor, tagNetColor, tagEnergyColor};
    const std::array<int, 3> defaults[] = {
        {TBoardEngine::defaultBgColR, TBoardEngine::defaultBgColG, TBoardEngine::defaultBgColB},
        {TBoardEngine::defaultNetColR, TBoardEngine::defaultNetColG, TBoardEngine::defaultNetColB},
        {TBoardEngine::defaultEnColR, TBoardEngine::defaultEnColG, TBoardEngine::defaultEnColB}};
    const TINIKeyPtr keys[] = {app->settings.iniKeyBGColor, app->settings.iniKeyNetColor,
                               app->settings.iniKeyEnergyColor};
    for (int k = 0; k < 3; ++k) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(tags[k]) + " '" + c.stored + "'");
            keys[k]->SetValue(c.stored);
            // Every probe is cancelled, so the stored text must stay exactly as it was set.
            dialogs->colors.push_back({false, 0, 0, 0});
            app->performMenuAction(tags[k], nullptr);
            EXPECT_EQ(dialogs->offered.back(), c.usesStored ? (std::array<int, 3>{4, 5, 6}) : defaults[k]);
            EXPECT_EQ(keys[k]->getValue(), c.stored);
        }
        // An accepted colour replaces the key even when it held bad text.
        dialogs->colors.push_back({true, 9, 9, 9});
        app->performMenuAction(tags[k], nullptr);
        EXPECT_EQ(keys[k]->getValue(), "9,9,9");
    }
}

TEST_F(AppModesTest, ResetColoursWithoutABoardLeavesNoTrace)
{
    app->settings.iniKeyBGColor->SetValue("1,1,1");
    app->settings.iniKeyUIColor->SetValue("1,1,1");
    app->settings.uiColR = 1;
    // An unchanged temporary board counter and no history folder show no board was made to reset
    // colours.
    const int nextId = BoardTempIdCounter;
    app->performMenuAction(tagResetColors, nullptr);
    EXPECT_EQ(BoardTempIdCounter, nextId);
    EXPECT_FALSE(FileExists(TBoardEngine::getHistoryDir()) || FileType(TBoardEngine::getHistoryDir()) != 0);
    const auto num = [](int r, int g, int b) {
        return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
    };
    EXPECT_EQ(app->settings.iniKeyBGColor->getValue(),
              num(TBoardEngine::defaultBgColR, TBoardEngine::defaultBgColG, TBoardEngine::defaultBgColB));
    EXPECT_EQ(app->settings.iniKeyNetColor->getValue(),
              num(TBoardEngine::defaultNetColR, TBoardEngine::defaultNetColG, TBoardEngine::defaultNetColB));
    EXPECT_EQ(app->settings.iniKeyEnergyColor->getValue(),
              num(TBoardEngine::defaultEnColR, TBoardEngine::defaultEnColG, TBoardEngine::defaultEnColB));
    // The UI colour resets to white both in the key and in the live setting.
    EXPECT_EQ(app->settings.iniKeyUIColor->getValue(), "255,255,255");
    EXPECT_EQ(app->settings.uiColR, 255);
}

TEST_F(AppModesTest, ResetColoursActsOnTheCurrentBoardOnly)
{
    auto a = addBoard();
    auto b = addBoard();
    // Two boards with different colours show only the current one, b, is reset.
    a->setBackgroundColor(1, 1, 1);
    b->setBackgroundColor(2, 2, 2);
    b->energyR = 3;
    app->menResetColors();
    EXPECT_EQ(b->backgroundR, TBoardEngine::defaultBgColR);
    EXPECT_EQ(b->energyR, TBoardEngine::defaultEnColR);
    EXPECT_EQ(a->backgroundR, 1);
}

// ---- undo and redo step menus -------------------------------------------------------------------

TEST_F(AppModesTest, StepMenusListNewestFirst)
{
    EXPECT_EQ(menuOfUndos(app->hostBoard().get()), nullptr);   // no board
    auto b = std::make_shared<TStepBoard>();
    app->setNewBoard(app->_addTab(b, "", 0, 0, 1, 1), 0, 1);
    // Captions are listed oldest first; the last undone caption is the next one redone.
    b->arrDoneChangesCap = {"build device", "set wire", "turn device"};
    b->arrUndoneChangesCap = {"remove device", "add caption"};
    auto hist = [](const std::string& cap) { return LocalizeString("{{hist_" + cap + "}}"); };

    // Undo entries count down from the newest, 3 to 1; each entry's extra is the number of steps
    // it undoes, so "3. turn device" carries "1".
    TMenuItemPtr undo = menuOfUndos(app->hostBoard().get());
    ASSERT_TRUE(undo);
    EXPECT_EQ(texts(undo), (std::vector<std::string>{"3. " + hist("turn device"), "2. " + hist("set wire"),
                                                     "1. " + hist("build device")}));
    std::vector<std::string> steps;
    for (const auto& c : undo->Children()) {
        EXPECT_EQ(c->tag, tagUndoSteps);
        steps.push_back(ObjectText(c->extra));
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"1", "2", "3"}));

    // Redo entries go on counting past the done steps, 4 and 5, and carry 1 and 2 steps.
    TMenuItemPtr redo = menuOfDos(app->hostBoard().get());
    EXPECT_EQ(texts(redo), (std::vector<std::string>{"4. " + hist("add caption"), "5. " + hist("remove device")}));
    steps.clear();
    for (const auto& c : redo->Children()) {
        EXPECT_EQ(c->tag, tagRedoSteps);
        steps.push_back(ObjectText(c->extra));
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"1", "2"}));

    // Choosing an entry takes that many steps.
    app->performMenuAction(tagUndoSteps, undo->Children()[1]);
    EXPECT_EQ(b->undos, 2);
    app->performMenuAction(tagRedoSteps, redo->Children()[1]);
    EXPECT_EQ(b->redos, 2);
}

// ---- device context menu -------------------------------------------------------------------------

TEST_F(AppModesTest, ContextMenuWithoutADevice)
{
    addBoard();
    // The caption tool is chosen so its item is the one checked in the tools submenu.
    app->selectMode(toolCaption);
    TMenuItemPtr menu = app->buildDeviceMenu(nullptr);
    auto items = menu->Children();
    // The tools submenu, a separator and a disabled note that no device is under the pointer.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->Text(), "{{wm_tools}}");
    std::vector<int> tags, checked;
    for (const auto& t : items[0]->Children()) {
        tags.push_back(t->IsSeparator() ? -1 : t->tag);
        if (t->Checked()) checked.push_back(t->tag);
    }
    // Separators are read as -1; the list has no diode item.
    EXPECT_EQ(tags, (std::vector<int>{tagToolDefault, -1, tagToolDevice, tagToolWire, tagToolMove, tagToolCaption,
                                      tagToolInvert, tagToolRemove, -1, tagToolIC}));
    EXPECT_EQ(checked, (std::vector<int>{tagToolCaption}));
    EXPECT_TRUE(items[1]->IsSeparator());
    EXPECT_EQ(items[2]->Text(), "{{wmt_nodevice}}");
    EXPECT_FALSE(items[2]->Enabled());
    // The diode tool has no item: nothing is checked.
    app->selectMode(toolDiode);
    menu = app->buildDeviceMenu(nullptr);
    for (const auto& t : menu->Children()[0]->Children()) EXPECT_FALSE(t->Checked());
    // Showing it (here without a window to show it on) drops the held buttons.
    TGadgetPtr window = app->Window;
    app->Window = nullptr;
    app->md = {1, 1, 0};
    app->showPopupMenu(nullptr);
    app->Window = window;
    EXPECT_EQ(app->md, (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(app->contextMenu->Children().size(), 3u);
}

TEST_F(AppModesTest, ContextMenuDescribesTheDevice)
{
    auto b = addBoard();
    auto draft = std::make_shared<TTestDraft>("gate", 3, 4, 0);
    auto d = place(b, draft, 7, 9);
    // Turned once, the 3 wide by 4 high device lists its size as 4 then 3.
    d->rot = 1;
    TMenuItemPtr menu = app->buildDeviceMenu(d);
    TMenuItemPtr info = child(menu, "gate");
    ASSERT_TRUE(info);
    std::vector<std::string> lines = texts(info);
    std::vector<std::string> expected{
        ReplacePlaceholder(ReplacePlaceholder(LocalizeString("{{wmd_position}}"), "dat1", "7"), "dat2", "9"),
        ReplacePlaceholder(ReplacePlaceholder(LocalizeString("{{wmd_size}}"), "dat1", "4"), "dat2", "3"),
        ReplacePlaceholder(LocalizeString("{{wmd_inputs}}"), "dat", "1"),
        ReplacePlaceholder(LocalizeString("{{wmd_outputs}}"), "dat", "1")};
    EXPECT_EQ(lines, expected);
    // The description lines are information only, all disabled.
    for (const auto& l : info->Children()) EXPECT_FALSE(l->Enabled());
    // This type has no variants and is not turnable, so both items show disabled notes; a non-IC
    // device offers no open item.
    EXPECT_FALSE(child(menu, "{{wmt_nosetting}}")->Enabled());
    EXPECT_FALSE(child(menu, "{{wmt_tddev}}")->Enabled());
    EXPECT_EQ(child(menu, "{{wmt_remdevice}}")->tag, tagRemoveDevice);
    EXPECT_EQ(child(menu, "{{wmt_usedevice}}")->tag, tagUseDevice);
    EXPECT_EQ(child(menu, "{{wmt_openic}}"), nullptr);
}

TEST_F(AppModesTest, TurningFromTheContextMenu)
{
    auto b = addBoard();
    // A 3 by 1 turnable device, so each turn changes the tiles it covers.
    auto draft = std::make_shared<TTestDraft>("long", 3, 1, 1);
    auto d = place(b, draft, 10, 10);
    // Four turns bring it back; building the menu never leaves it turned.
    for (int turn = 1; turn <= 4; ++turn) {
        // Building the menu must not leave the device turned: rot still holds the previous turn's
        // count.
        TMenuItemPtr item = child(app->buildDeviceMenu(d), "{{wmt_turndevice}}");
        ASSERT_TRUE(item) << turn;
        EXPECT_EQ(d->rot, turn - 1);
        app->performMenuAction(item->tag, item);
        // Each turn adds one quarter, wrapping after four: rot is turn % 4.
        EXPECT_EQ(d->rot, turn % 4);
    }
    EXPECT_EQ(b->arrDoneChangesCap.back(), "turn device");

    // Connected: no turning.
    auto net = TWireComplex::Create();
    // With a wire on an input the turn item is dropped and a disabled note explains why.
    d->inputs[0] = net.get();
    TMenuItemPtr menu = app->buildDeviceMenu(d);
    EXPECT_EQ(child(menu, "{{wmt_turndevice}}"), nullptr);
    EXPECT_FALSE(child(menu, "{{wmt_tdcon}}")->Enabled());
    d->inputs[0] = nullptr;

    // No room: the tiles around the device are taken wherever the device itself still fits.
    auto dot = std::make_shared<TTestDraft>("dot", 1, 1, 0);
    // Each 1 by 1 blocker is kept only while the device still fits where it stands, so the tiles
    // only a turned device would cover fill up.
    for (int y = 6; y <= 14; ++y)
        for (int x = 6; x <= 14; ++x) {
            auto blocker = place(b, dot, x, y);
            if (!b->posAbleForDraft(draft.get(), d->xPos, d->yPos, {d}, {}, d.get())) b->deviceList.pop_back();
        }
    // Enough blockers must remain for the turned shape to be blocked.
    ASSERT_GT(b->deviceList.size(), 10u);
    menu = app->buildDeviceMenu(d);
    EXPECT_EQ(child(menu, "{{wmt_turndevice}}"), nullptr);
    EXPECT_FALSE(child(menu, "{{wmt_tdplace}}")->Enabled());
    EXPECT_EQ(d->rot, 0);
}

TEST_F(AppModesTest, VariantsAndReplacingTheType)
{
    auto b = addBoard();
    auto own = std::make_shared<TTestDraft>("own", 2, 2, 1);
    auto other = std::make_shared<TTestDraft>("other", 2, 2, 1);
    // Both types list each other as variants, so the menu offers both.
    own->connectDrafts({own, other});
    other->connectDrafts({own, other});
    auto d = place(b, own, 4, 4);
    d->creationInfo = "old";
    // Undo reads the types back through the registry.
    TDraftTool::registerDraft(own);
    TDraftTool::registerDraft(other);

    TMenuItemPtr menu = app->buildDeviceMenu(d);
    TMenuItemPtr sub = child(menu, "{{wmt_setting}}");
    ASSERT_TRUE(sub);
    ASSERT_EQ(texts(sub), (std::vector<std::string>{"own", "other"}));
    TMenuItemPtr ownItem = sub->Children()[0], otherItem = sub->Children()[1];
    // The device's own type is checked and disabled and carries no device; the other type's item
    // links back to the device through the type's context.
    EXPECT_TRUE(ownItem->Checked());
    EXPECT_FALSE(ownItem->Enabled());
    EXPECT_EQ(ownItem->context, nullptr);
    EXPECT_TRUE(own->context.expired());
    EXPECT_FALSE(otherItem->Checked());
    EXPECT_TRUE(otherItem->Enabled());
    EXPECT_EQ(other->context.lock(), d);
    EXPECT_EQ(otherItem->tag, tagDeviceVariant);

    app->performMenuAction(tagDeviceVariant, otherItem);
    EXPECT_EQ(d->draft, other);
    // Replacing the type keeps the device's creation info and records one undo step.
    EXPECT_EQ(d->creationInfo, "old");
    EXPECT_EQ(b->arrDoneChangesCap.back(), "replace device draft");
    // Undo brings the old type back.
    app->performMenuAction(tagUndo, nullptr);
    ASSERT_EQ(b->deviceList.size(), 1u);
    EXPECT_EQ(b->deviceList[0]->draft->getID(), "$testown");
    // Taken out of the shared registry so later tests do not see these types.
    draftRegistry.erase(own->getID());
    draftRegistry.erase(other->getID());
}

TEST_F(AppModesTest, VariantsWithCreationInfoGoThroughTheDialog)
{
    auto b = addBoard();
    // Both types ask for creation info through their panel.
    auto own = std::make_shared<TTestDraft>("own", 2, 2, 1, 1);
    auto other = std::make_shared<TTestDraft>("other", 2, 2, 1, 1);
    own->connectDrafts({own, other});
    other->connectDrafts({own, other});
    // The trailing semicolon is not part of what the panel is offered, "last;" giving the preset
    // "last".
    other->lastCreationInfo = "last;";
    auto d = place(b, own, 4, 4);
    d->creationInfo = "mine;";
    auto variantItem = [&](int index) {
        TMenuItemPtr sub = child(app->buildDeviceMenu(d), "{{wmt_setting}}");
        return sub ? sub->Children()[size_t(index)] : nullptr;
    };
    // The own type asks for new information: checked but enabled, carrying its variant.
    TMenuItemPtr ownItem = variantItem(0);
    ASSERT_TRUE(ownItem);
    EXPECT_TRUE(ownItem->Checked());
    EXPECT_TRUE(ownItem->Enabled());
    EXPECT_EQ(own->context.lock(), d);

    // Without the chooser that owns the dialog nothing happens.
    app->performMenuAction(tagDeviceVariant, variantItem(1));
    EXPECT_EQ(d->draft, own);

    // The chooser, linked to the app, owns the creation-info dialog.
    app->draftTool = std::make_shared<TDraftTool>();
    app->draftTool->app = app;
    bool useIt = false;
    // The hook presses use or cancel as soon as the dialog is built.
    onCreationInfoDialog = [&](const TCreationInfoDialog& view) {
        EmitEvent(EVENT_GADGETACTION, useIt ? view.cmdUse : view.cmdCancel);
    };
    // Cancelled: the old type and information stay, no undo step.
    const size_t steps = b->arrDoneChangesCap.size();
    app->performMenuAction(tagDeviceVariant, variantItem(1));
    // A type other than the device's offers its own last answer.
    EXPECT_EQ(other->panel->preset, "last");   // another type offers its last answer
    EXPECT_EQ(d->draft, own);
    EXPECT_EQ(d->creationInfo, "mine;");
    EXPECT_EQ(b->arrDoneChangesCap.size(), steps);

    // Used: the new type with the dialog's answer, remembered by the type.
    useIt = true;
    other->panel->answer = "chosen";
    app->performMenuAction(tagDeviceVariant, variantItem(1));
    EXPECT_EQ(d->draft, other);
    EXPECT_EQ(d->creationInfo, "chosen;");
    // The new answer is also kept as the type's last answer.
    EXPECT_EQ(other->lastCreationInfo, "chosen;");
    EXPECT_EQ(b->arrDoneChangesCap.back(), "replace device draft");

    // The device's own type offers the device's information.
    other->panel->answer = "again";
    app->performMenuAction(tagDeviceVariant, variantItem(1));
    EXPECT_EQ(other->panel->preset, "chosen");
    EXPECT_EQ(d->creationInfo, "again;");
    onCreationInfoDialog = nullptr;
    // The dialog window is freed if one was left.
    if (TGadgetPtr w = CreationInfoWindow()) w->Free();
}

TEST_F(AppModesTest, DeviceActionsOfTheContextMenu)
{
    auto b = addBoard();
    auto draft = std::make_shared<TTestDraft>("x", 2, 2, 1);
    auto d = place(b, draft, 3, 3);
    d->creationInfo = "abc";
    TMenuItemPtr menu = app->buildDeviceMenu(d);
    // Using the device picks the device tool with the device's type and its info "abc".
    app->performMenuAction(tagUseDevice, child(menu, "{{wmt_usedevice}}"));
    EXPECT_EQ(app->curMode, toolDevice);
    EXPECT_EQ(b->currentMode, TBoardEngine::modeDevice);
    EXPECT_EQ(b->buildDevice->creationInfo, "abc");
    app->performMenuAction(tagRemoveDevice, child(menu, "{{wmt_remdevice}}"));
    EXPECT_TRUE(b->deviceList.empty());
    EXPECT_EQ(b->arrDoneChangesCap.back(), "remove device");
    // A stale item (the device is gone) does nothing.
    app->performMenuAction(tagRemoveDevice, child(menu, "{{wmt_remdevice}}"));
    EXPECT_TRUE(logHas("Menu action 82 ignored"));
}

TEST_F(AppModesTest, OpeningTheBoardOfAnIC)
{
    auto b = addBoard();
    auto desc = TICDescription::Create();
    desc->Name = "chip";
    desc->width = 2;
    desc->Height = 2;
    auto ic = TLoadedDraft::Create(desc);
    auto d = place(b, ic, 2, 2);
    TMenuItemPtr open = child(app->buildDeviceMenu(d), "{{wmt_openic}}");
    ASSERT_TRUE(open);
    // An IC whose description has no board cannot be opened; choosing the item anyway adds no tab.
    EXPECT_FALSE(open->Enabled());   // the description carries no board
    app->performMenuAction(tagOpenIC, open);
    EXPECT_EQ(app->tabCount(), 1);

    // Giving the description a board enables the item.
    desc->circuit()->circuitData = TBoardEngine::Create(LuaScriptedTypes());
    desc->circuit()->circuitData->setBackgroundColor(1, 2, 3);
    open = child(app->buildDeviceMenu(d), "{{wmt_openic}}");
    EXPECT_TRUE(open->Enabled());
    EXPECT_EQ(open->tag, tagOpenIC);
    app->performMenuAction(tagOpenIC, open);
    ASSERT_EQ(app->tabCount(), 2);
    EXPECT_NE(app->board, b);
    // The tab holds a board of its own, neither the first tab nor the description's board, which
    // the test destroys itself.
    EXPECT_NE(app->board, desc->circuit()->circuitData);   // a copy in a tab of its own
    desc->circuit()->circuitData->Destroy();
}

} // namespace
