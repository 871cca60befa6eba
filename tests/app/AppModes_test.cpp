// The tool, view, behaviour and simulation commands on a bare application
// with a hidden main window and its menus: tool selection on every tab, the
// switches and their settings, pause, the speed window, colours, the undo and
// redo step menus and the device context menu with its actions.
#include "AppRig.h"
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
#include "tests/support/FakeDialogs.h"
#include "tests/support/ModalAnswer.h"
#include "tests/support/Scratch.h"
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
    std::string answer = "new", preset = "(none)";
    int getHeight() override { return 30; }
    std::string GetName() override { return "panel"; }
    int generate(const TGadgetPtr&, int, int, const std::string& p) override
    {
        preset = p;
        return 1;
    }
    int Update(const TEventPtr&) override { return 0; }
    std::string getCreationString() override { return answer; }
};

// A plain device type of a given size; with external set it asks for its
// creation info through one panel.
class TTestDraft : public TDraft {
public:
    std::shared_ptr<TAnswerPanel> panel = std::make_shared<TAnswerPanel>();
    std::vector<std::shared_ptr<TRequestFactory>> useExternalRequestFactories() override
    {
        if (!external_) return {};
        return {panel};
    }
    TTestDraft(const std::string& name, int w, int h, int turn, int external = 0) : external_(external)
    {
        dmName = name;
        width = w;
        Height = h;
        turnable = turn;
        _AddConInput(0, "a", SIDE_LEFT);
        _AddConOutput(0, "q", SIDE_RIGHT);
    }
    int Update(std::span<const int>, std::span<int>, TDevice*) override { return 0; }
    int clickAble() override { return 0; }
    int useExternalCreationInfo() override { return external_; }
    std::string GetName() override { return dmName; }
    std::string getID() override { return "$test" + dmName; }

private:
    int external_;
};

// Records undo and redo calls instead of reading snapshots.
class TStepBoard : public TBoardEngine {
public:
    TStepBoard() : TBoardEngine(NoScriptedTypes()) {}
    int undos = 0, redos = 0;
    int undoChange() override { return ++undos, 1; }
    int redoChange() override { return ++redos, 1; }
};

class AppModesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = ScratchDir();
        oldBase_ = TBoardEngine::historyBase;
        TBoardEngine::historyBase = dir_ + "/";
        dialogs_ = std::make_shared<TFakeDialogs>(0, 0);   // No to every question
        SetSystemDialogs(dialogs_);
        SetCurrentLog(&log_);
        FlushEvents();
        app_ = TApp::CreateBare();
        app_->settings.readIniFile(dir_ + "/cfg.ini");
        app_->Window = CreateWindow("", 0, 0, 400, 300, nullptr, WINDOW_DEFAULT | WINDOW_HIDDEN);
        app_->lastWidth = app_->Window->ClientWidth();
        app_->lastHeight = app_->Window->ClientHeight();
        app_->generateMenu({});
    }
    void TearDown() override
    {
        if (app_->speedWindow.window) app_->speedWindow.window->Free();
        app_->Destroy();
        FlushEvents();
        SetSystemDialogs(nullptr);
        SetCurrentLog(nullptr);
        TBoardEngine::historyBase = oldBase_;
    }
    TBoardEnginePtr addBoard()
    {
        app_->addNewBoard(nullptr, 0);
        return app_->board;
    }
    bool logHas(const std::string& t) const { return log_.debugData.find(t) != std::string::npos; }
    // The program's own loop: the queued events to the dispatcher (a bounded
    // number), then a frame.
    void runLoop()
    {
        for (int i = 0; i < 100; ++i) {
            TEventPtr e = PollEvent();
            if (!e) break;
            app_->OnEvent(e);
        }
        app_->redrawCanvas(0, 0);
    }
    int logCount(const std::string& t) const
    {
        int n = 0;
        for (size_t at = log_.debugData.find(t); at != std::string::npos; at = log_.debugData.find(t, at + 1)) ++n;
        return n;
    }
    // A device of the type placed on the board at tile (x, y).
    TDevicePtr place(const TBoardEnginePtr& b, const TDraftPtr& draft, int x, int y)
    {
        auto d = TDevice::Create(draft, x, y, 0);
        b->deviceList.push_back(d);
        return d;
    }
    static std::vector<std::string> texts(const TMenuItemPtr& menu)
    {
        std::vector<std::string> out;
        for (const auto& c : menu->Children()) out.push_back(c->IsSeparator() ? "-" : c->Text());
        return out;
    }
    static TMenuItemPtr child(const TMenuItemPtr& menu, const std::string& text)
    {
        for (const auto& c : menu->Children())
            if (c->Text() == text) return c;
        return nullptr;
    }

    std::string dir_, oldBase_;
    std::shared_ptr<TFakeDialogs> dialogs_;
    TLog log_;
    TApp* app_ = nullptr;
};

// ---- tools ----------------------------------------------------------------------------

TEST_F(AppModesTest, SelectModeStartsTheToolOnEveryTab)
{
    app_->selectMode(toolWire);   // no board: nothing happens
    EXPECT_EQ(app_->curMode, toolDefault);
    EXPECT_FALSE(app_->menuModes[toolWire]->Checked());

    std::vector<TBoardEnginePtr> boards{addBoard(), addBoard(), addBoard()};
    const int expected[9] = {TBoardEngine::modeDefault, -1, TBoardEngine::modeWire, TBoardEngine::modeDiode,
                             TBoardEngine::modeMove, TBoardEngine::modeCaption, TBoardEngine::modeInvert,
                             TBoardEngine::modeRemove, TBoardEngine::modeDefault};
    for (int tool : {toolWire, toolDiode, toolMove, toolCaption, toolInvert, toolRemove, toolIC, toolDefault}) {
        SCOPED_TRACE(tool);
        app_->selectMode(tool);
        EXPECT_EQ(app_->curMode, tool);
        for (const auto& b : boards) EXPECT_EQ(b->currentMode, expected[tool]);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(app_->menuModes[size_t(i)]->Checked(), i == tool) << i;
    }
    // The device tool without a type leaves the boards as they are but shows the tool.
    app_->selectMode(toolWire);
    app_->selectMode(toolDevice);
    EXPECT_EQ(app_->curMode, toolDevice);
    EXPECT_TRUE(app_->menuModes[toolDevice]->Checked());
    EXPECT_FALSE(app_->menuModes[toolWire]->Checked());
    for (const auto& b : boards) EXPECT_EQ(b->currentMode, TBoardEngine::modeWire);
    auto draft = std::make_shared<TTestDraft>("and", 3, 3, 1);
    app_->selectMode(toolDevice, draft, "info");
    for (const auto& b : boards) {
        EXPECT_EQ(b->currentMode, TBoardEngine::modeDevice);
        EXPECT_EQ(b->buildDevice->creationInfo, "info");
    }
}

TEST_F(AppModesTest, OnlyTheDeviceToolKeepsTheChooserOpen)
{
    addBoard();
    app_->selectMode(toolWire);   // no chooser: nothing to close
    app_->draftTool = std::make_shared<TDraftTool>();
    app_->draftTool->open = 1;
    app_->selectMode(toolDevice);
    EXPECT_EQ(app_->draftTool->Active(), 1);
    app_->selectMode(toolRemove);
    EXPECT_EQ(app_->draftTool->Active(), 0);
}

TEST_F(AppModesTest, MenuTagsSelectTheirTools)
{
    auto b = addBoard();
    app_->icTool = TICTool::Create(nullptr, app_);
    const std::pair<int, int> tags[] = {{tagToolWire, toolWire},     {tagToolDiode, toolDiode},
                                        {tagToolMove, toolMove},     {tagToolCaption, toolCaption},
                                        {tagToolInvert, toolInvert}, {tagToolRemove, toolRemove},
                                        {tagToolIC, toolIC},         {tagToolDefault, toolDefault}};
    for (auto [tag, tool] : tags) {
        app_->performMenuAction(tag, nullptr);
        EXPECT_EQ(app_->curMode, tool) << tag;
        // tagToolIC opens the IC tool; any other tool closes it.
        EXPECT_EQ(app_->icTool->inAction(), tag == tagToolIC ? 1 : 0) << tag;
    }
}

// ---- switches ----------------------------------------------------------------------------

struct TToggleCase {
    const char* name;
    std::function<void(TApp&)> run;
    std::function<int(TApp&)> flag;   // the value in use (board flag or setting)
    TMenuItemPtr TApp::*item;
    TINIKeyPtr TSettings::*key;
    bool capitalised;
    const char* logOn;   // null: logs nothing
    const char* logOff;
    bool boardFlag;      // without a board only the stored setting flips, silently
};

std::vector<TToggleCase> toggleCases()
{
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

void checkToggles(TApp& app, TLog& log, bool withBoard)
{
    for (const auto& c : toggleCases()) {
        SCOPED_TRACE(std::string(c.name) + (withBoard ? " with board" : " without board"));
        for (int round = 0; round < 2; ++round) {
            const int before = c.flag(app);
            log.debugData.clear();
            c.run(app);
            const int now = c.flag(app);
            ASSERT_EQ(now, before ? 0 : 1);
            EXPECT_EQ((app.*c.item)->Checked(), now == 1);
            std::string stored = (app.settings.*c.key)->getValue();
            if (c.capitalised) EXPECT_EQ(stored, now ? "True" : "False");
            else EXPECT_EQ(stored, now ? "true" : "false");
            EXPECT_EQ(SettingOnDisk(app.settings, c.key), stored);   // written at once
            const bool logs = c.logOn && (withBoard || !c.boardFlag);
            if (logs) EXPECT_EQ(log.debugData.find(now ? c.logOn : c.logOff) != std::string::npos, true);
            else EXPECT_EQ(log.debugData, "");
        }
    }
}

TEST_F(AppModesTest, TogglesWithoutABoardFlipTheStoredSettings)
{
    checkToggles(*app_, log_, false);
}

TEST_F(AppModesTest, TogglesWithABoardFlipItsFlags)
{
    auto b = addBoard();
    checkToggles(*app_, log_, true);
    // The board flags are the board's: the next board made current takes the stored settings.
    b->bNetOn = 1;
    app_->changeShowNet();
    EXPECT_EQ(b->bNetOn, 0);
    EXPECT_EQ(app_->settings.iniKeyShowNet->getValue(), "false");
}

TEST_F(AppModesTest, DependentItemsFollowTheirSwitch)
{
    app_->settings.rectWireOn = 1;
    app_->changeRectWire();
    EXPECT_FALSE(app_->menuIntelliWire->Enabled());
    app_->changeRectWire();
    EXPECT_TRUE(app_->menuIntelliWire->Enabled());
    app_->settings.toolHintOn = 1;
    app_->changeShowToolHint();
    EXPECT_FALSE(app_->menuToolhintBlinking->Enabled());
    app_->changeShowToolHint();
    EXPECT_TRUE(app_->menuToolhintBlinking->Enabled());
}

TEST_F(AppModesTest, AlphaWithoutToggleOnlyMirrorsTheSetting)
{
    app_->settings.bAlphaOn = 1;
    app_->menUseAlpha(0);
    EXPECT_EQ(app_->settings.bAlphaOn, 1);
    EXPECT_TRUE(app_->menuAlphaOn->Checked());
    EXPECT_EQ(app_->settings.iniKeyUseAlpha->getValue(), "True");
}

TEST_F(AppModesTest, SkinItemsAndSetting)
{
    auto item = CreateMenu("x", tagSkin, nullptr);
    item->context = TTextObject::Create("2");
    app_->performMenuAction(tagSkin, item);
    EXPECT_EQ(app_->settings.currentSkin, 2);
    EXPECT_EQ(app_->settings.iniKeySkin->getValue(), "2");
    EXPECT_EQ(SettingOnDisk(app_->settings, &TSettings::iniKeySkin), "2");
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(app_->menuSkin[size_t(n)]->Checked(), n == 2);
        EXPECT_EQ(app_->menuSkin[size_t(n)]->Enabled(), n != 2);
    }
    for (const char* bad : {"x", "7", "-1"}) {
        item->context = TTextObject::Create(bad);
        app_->performMenuAction(tagSkin, item);
        EXPECT_EQ(app_->settings.currentSkin, 2) << bad;
    }
}

// ---- pause and step --------------------------------------------------------------------------

TEST_F(AppModesTest, PauseIsMirroredAndFollowsTheCurrentTab)
{
    app_->menPause(1);   // no board: nothing to pause, step stays disabled
    EXPECT_FALSE(app_->menuStep->Enabled());
    auto a = addBoard();
    auto b = addBoard();
    app_->performMenuAction(tagPause, nullptr);
    EXPECT_EQ(b->paused, 1);
    EXPECT_TRUE(app_->menuPause->Checked());
    EXPECT_TRUE(app_->menuStep->Enabled());
    EXPECT_TRUE(logHas("Activated pause"));
    // Another tab shows its own state; back again, the paused board's.
    app_->setNewBoard(0, 0, 1);
    EXPECT_EQ(a->paused, 0);
    EXPECT_FALSE(app_->menuPause->Checked());
    EXPECT_FALSE(app_->menuStep->Enabled());
    app_->setNewBoard(1, 0, 1);
    EXPECT_TRUE(app_->menuPause->Checked());
    EXPECT_TRUE(app_->menuStep->Enabled());
    app_->performMenuAction(tagStep, nullptr);
    EXPECT_TRUE(logHas("Done one step"));
    app_->performMenuAction(tagPause, nullptr);
    EXPECT_EQ(b->paused, 0);
    EXPECT_FALSE(app_->menuStep->Enabled());
    EXPECT_TRUE(logHas("Deactivated pause"));
}

TEST_F(AppModesTest, MakingATabCurrentAppliesSpeedAndDefaultTool)
{
    app_->settings.simSpeed = 0.25;
    app_->settings.infTimer = 0;
    auto a = addBoard();
    EXPECT_DOUBLE_EQ(a->getSimulationSpeed(), 0.25);
    EXPECT_EQ(a->simulationInfTimer, 0);
    app_->selectMode(toolWire);
    app_->curMode = toolWire;
    app_->addNewBoard(nullptr, 1);   // select-default: every tab back to the default tool
    EXPECT_EQ(app_->curMode, toolDefault);
    EXPECT_EQ(a->currentMode, TBoardEngine::modeDefault);
}

// ---- speed window ------------------------------------------------------------------------------

TEST_F(AppModesTest, SpeedSliderAndLabel)
{
    struct Case {
        double speed;
        int position;   // -1: the slider stays
        std::string label;
    };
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
    app_->settings.simSpeed = 3;   // not a slider place: label of its own, slider stays
    app_->speedWindow.create();
    ASSERT_TRUE(app_->speedWindow.window);
    app_->speedWindow.slider->SetSliderValue(2);
    app_->changeSimulationSpeed();   // returns at once, the window open
    EXPECT_TRUE(app_->speedWindow.isOpen());
    EXPECT_FALSE(app_->speedWindow.window->Hidden());
    EmitEvent(EVENT_WINDOWCLOSE, app_->speedWindow.window);
    runLoop();
    EXPECT_EQ(app_->speedWindow.slider->SliderValue(), 2);
    EXPECT_EQ(app_->speedWindow.label->Text(), "3{{ssw_multiple}}");
    EXPECT_TRUE(logHas("Changed simulationspeed to 3"));
    EXPECT_TRUE(app_->speedWindow.window->Hidden());
    EXPECT_FALSE(app_->speedWindow.isOpen());

    // Slider to 7 (speed 4), check box off, a foreign menu action reaches the
    // dispatcher, a second speed command only raises the window, then close.
    const int logoBefore = app_->settings.bLogoOn;
    app_->changeSimulationSpeed();
    app_->speedWindow.slider->SetSliderValue(7);
    EmitEvent(EVENT_GADGETACTION, app_->speedWindow.slider, 7);
    app_->speedWindow.check->SetButtonState(false);
    EmitEvent(EVENT_GADGETACTION, app_->speedWindow.check, 0);
    EmitEvent(EVENT_MENUACTION, nullptr, tagShowLogo);
    EmitEvent(EVENT_MENUACTION, nullptr, tagSimulationSpeed);
    runLoop();
    EXPECT_TRUE(app_->speedWindow.isOpen());
    EXPECT_DOUBLE_EQ(b->getSimulationSpeed(), 4.0);
    EmitEvent(EVENT_WINDOWCLOSE, app_->speedWindow.window);
    runLoop();
    EXPECT_DOUBLE_EQ(app_->settings.simSpeed, 4.0);
    EXPECT_EQ(app_->settings.iniKeySimSpeed->getValue(), "4");
    EXPECT_EQ(app_->speedWindow.label->Text(), "4{{ssw_multiple}}");
    EXPECT_EQ(app_->settings.infTimer, 0);
    EXPECT_EQ(b->simulationInfTimer, 0);
    EXPECT_EQ(app_->settings.iniKeyInfTimer->getValue(), "false");
    EXPECT_EQ(SettingOnDisk(app_->settings, &TSettings::iniKeySimSpeed), "4");
    EXPECT_EQ(SettingOnDisk(app_->settings, &TSettings::iniKeyInfTimer), "false");
    EXPECT_NE(app_->settings.bLogoOn, logoBefore);
    EXPECT_EQ(logCount("Changed simulationspeed to 4"), 1);
    EXPECT_EQ(CountEvents(), 0);
}

TEST_F(AppModesTest, SpeedWindowStartsOverForANewCurrentBoard)
{
    auto a = addBoard();
    auto b = addBoard();
    app_->changeSimulationSpeed();
    // Close the current tab (b, unchanged) while the window is open: a becomes current.
    EmitEvent(EVENT_MENUACTION, nullptr, tagCloseTab);
    app_->speedWindow.slider->SetSliderValue(3);
    EmitEvent(EVENT_GADGETACTION, app_->speedWindow.slider, 3);
    EmitEvent(EVENT_WINDOWCLOSE, app_->speedWindow.window);
    runLoop();
    EXPECT_EQ(app_->board, a);
    EXPECT_DOUBLE_EQ(a->getSimulationSpeed(), 0.25);
    EXPECT_EQ(logCount("Changed simulationspeed to"), 1);
    EXPECT_FALSE(app_->speedWindow.isOpen());
}

TEST_F(AppModesTest, SpeedWindowEndsWhenTheLastTabCloses)
{
    addBoard();
    app_->changeSimulationSpeed();
    EmitEvent(EVENT_MENUACTION, nullptr, tagCloseTab);
    runLoop();   // no close event: the frame finds no board
    EXPECT_TRUE(app_->tabBoards.empty());
    EXPECT_FALSE(app_->speedWindow.isOpen());
    EXPECT_TRUE(app_->speedWindow.window->Hidden());
    EXPECT_EQ(logCount("Changed simulationspeed to"), 1);
    // Without a tab the command opens nothing.
    app_->changeSimulationSpeed();
    EXPECT_FALSE(app_->speedWindow.isOpen());
}

// ---- colours -----------------------------------------------------------------------------------

TEST_F(AppModesTest, ColourRequestersWithABoard)
{
    auto b = addBoard();
    b->setBackgroundColor(1, 2, 3);
    dialogs_->colors.push_back({false, 0, 0, 0});
    app_->performMenuAction(tagBackgroundColor, nullptr);   // cancelled: nothing changes
    EXPECT_EQ(b->backgroundR, 1);
    EXPECT_FALSE(logHas("Changed backgroundcolor"));
    dialogs_->colors.push_back({true, 10, 20, 30});
    app_->performMenuAction(tagBackgroundColor, nullptr);
    EXPECT_EQ(dialogs_->offered.back(), (std::array<int, 3>{1, 2, 3}));
    EXPECT_EQ(b->backgroundB, 30);
    EXPECT_EQ(app_->settings.iniKeyBGColor->getValue(), "10,20,30");
    EXPECT_EQ(SettingOnDisk(app_->settings, &TSettings::iniKeyBGColor), "10,20,30");
    EXPECT_TRUE(logHas("Changed backgroundcolor to 10, 20, 30"));

    dialogs_->colors.push_back({true, 300, -5, 7});   // kept within 0..255
    app_->performMenuAction(tagNetColor, nullptr);
    EXPECT_EQ(b->netR, 255);
    EXPECT_EQ(b->netG, 0);
    EXPECT_EQ(app_->settings.iniKeyNetColor->getValue(), "255,0,7");
    EXPECT_TRUE(logHas("Changed net-color to 255, 0, 7"));

    dialogs_->colors.push_back({true, 4, 5, 6});
    app_->performMenuAction(tagEnergyColor, nullptr);
    EXPECT_EQ(b->energyG, 5);
    EXPECT_EQ(app_->settings.iniKeyEnergyColor->getValue(), "4,5,6");
    EXPECT_TRUE(logHas("Changed energy color to 4, 5, 6"));

    dialogs_->colors.push_back({true, 7, 8, 9});
    app_->performMenuAction(tagUIColor, nullptr);
    EXPECT_EQ(app_->settings.uiColB, 9);
    EXPECT_EQ(app_->settings.iniKeyUIColor->getValue(), "7,8,9");
    EXPECT_EQ(SettingOnDisk(app_->settings, &TSettings::iniKeyUIColor), "7,8,9");
    EXPECT_TRUE(logHas("Changed ui color to 7, 8, 9"));
}

TEST_F(AppModesTest, ColourRequestersWithoutABoardStartFromTheSetting)
{
    struct Case {
        const char* stored;
        bool usesStored;
    };
    const Case cases[] = {{"", false}, {"abc", false}, {"10,20", false}, {"1,2,300", false}, {"4,5,6", true}};
    const int tags[] = {tagBackgroundColor, tagNetColor, tagEnergyColor};
    const std::array<int, 3> defaults[] = {
        {TBoardEngine::defaultBgColR, TBoardEngine::defaultBgColG, TBoardEngine::defaultBgColB},
        {TBoardEngine::defaultNetColR, TBoardEngine::defaultNetColG, TBoardEngine::defaultNetColB},
        {TBoardEngine::defaultEnColR, TBoardEngine::defaultEnColG, TBoardEngine::defaultEnColB}};
    const TINIKeyPtr keys[] = {app_->settings.iniKeyBGColor, app_->settings.iniKeyNetColor,
                               app_->settings.iniKeyEnergyColor};
    for (int k = 0; k < 3; ++k) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(tags[k]) + " '" + c.stored + "'");
            keys[k]->SetValue(c.stored);
            dialogs_->colors.push_back({false, 0, 0, 0});
            app_->performMenuAction(tags[k], nullptr);
            EXPECT_EQ(dialogs_->offered.back(), c.usesStored ? (std::array<int, 3>{4, 5, 6}) : defaults[k]);
            EXPECT_EQ(keys[k]->getValue(), c.stored);
        }
        dialogs_->colors.push_back({true, 9, 9, 9});
        app_->performMenuAction(tags[k], nullptr);
        EXPECT_EQ(keys[k]->getValue(), "9,9,9");
    }
}

TEST_F(AppModesTest, ResetColoursWithoutABoardLeavesNoTrace)
{
    app_->settings.iniKeyBGColor->SetValue("1,1,1");
    app_->settings.iniKeyUIColor->SetValue("1,1,1");
    app_->settings.uiColR = 1;
    const int nextId = BoardTempIdCounter;
    app_->performMenuAction(tagResetColors, nullptr);
    EXPECT_EQ(BoardTempIdCounter, nextId);
    EXPECT_FALSE(FileExists(TBoardEngine::getHistoryDir()) || FileType(TBoardEngine::getHistoryDir()) != 0);
    const auto num = [](int r, int g, int b) {
        return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
    };
    EXPECT_EQ(app_->settings.iniKeyBGColor->getValue(),
              num(TBoardEngine::defaultBgColR, TBoardEngine::defaultBgColG, TBoardEngine::defaultBgColB));
    EXPECT_EQ(app_->settings.iniKeyNetColor->getValue(),
              num(TBoardEngine::defaultNetColR, TBoardEngine::defaultNetColG, TBoardEngine::defaultNetColB));
    EXPECT_EQ(app_->settings.iniKeyEnergyColor->getValue(),
              num(TBoardEngine::defaultEnColR, TBoardEngine::defaultEnColG, TBoardEngine::defaultEnColB));
    EXPECT_EQ(app_->settings.iniKeyUIColor->getValue(), "255,255,255");
    EXPECT_EQ(app_->settings.uiColR, 255);
}

TEST_F(AppModesTest, ResetColoursActsOnTheCurrentBoardOnly)
{
    auto a = addBoard();
    auto b = addBoard();
    a->setBackgroundColor(1, 1, 1);
    b->setBackgroundColor(2, 2, 2);
    b->energyR = 3;
    app_->menResetColors();
    EXPECT_EQ(b->backgroundR, TBoardEngine::defaultBgColR);
    EXPECT_EQ(b->energyR, TBoardEngine::defaultEnColR);
    EXPECT_EQ(a->backgroundR, 1);
}

// ---- undo and redo step menus -------------------------------------------------------------------

TEST_F(AppModesTest, StepMenusListNewestFirst)
{
    EXPECT_EQ(menuOfUndos(app_->hostBoard().get()), nullptr);   // no board
    auto b = std::make_shared<TStepBoard>();
    app_->setNewBoard(app_->_addTab(b, "", 0, 0, 1, 1), 0, 1);
    b->arrDoneChangesCap = {"build device", "set wire", "turn device"};
    b->arrUndoneChangesCap = {"remove device", "add caption"};
    auto hist = [](const std::string& cap) { return LocalizeString("{{hist_" + cap + "}}"); };

    TMenuItemPtr undo = menuOfUndos(app_->hostBoard().get());
    ASSERT_TRUE(undo);
    EXPECT_EQ(texts(undo), (std::vector<std::string>{"3. " + hist("turn device"), "2. " + hist("set wire"),
                                                     "1. " + hist("build device")}));
    std::vector<std::string> steps;
    for (const auto& c : undo->Children()) {
        EXPECT_EQ(c->tag, tagUndoSteps);
        steps.push_back(ObjectText(c->extra));
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"1", "2", "3"}));

    TMenuItemPtr redo = menuOfDos(app_->hostBoard().get());
    EXPECT_EQ(texts(redo), (std::vector<std::string>{"4. " + hist("add caption"), "5. " + hist("remove device")}));
    steps.clear();
    for (const auto& c : redo->Children()) {
        EXPECT_EQ(c->tag, tagRedoSteps);
        steps.push_back(ObjectText(c->extra));
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"1", "2"}));

    // Choosing an entry takes that many steps.
    app_->performMenuAction(tagUndoSteps, undo->Children()[1]);
    EXPECT_EQ(b->undos, 2);
    app_->performMenuAction(tagRedoSteps, redo->Children()[1]);
    EXPECT_EQ(b->redos, 2);
}

// ---- device context menu -------------------------------------------------------------------------

TEST_F(AppModesTest, ContextMenuWithoutADevice)
{
    addBoard();
    app_->selectMode(toolCaption);
    TMenuItemPtr menu = app_->buildDeviceMenu(nullptr);
    auto items = menu->Children();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]->Text(), "{{wm_tools}}");
    std::vector<int> tags, checked;
    for (const auto& t : items[0]->Children()) {
        tags.push_back(t->IsSeparator() ? -1 : t->tag);
        if (t->Checked()) checked.push_back(t->tag);
    }
    EXPECT_EQ(tags, (std::vector<int>{tagToolDefault, -1, tagToolDevice, tagToolWire, tagToolMove, tagToolCaption,
                                      tagToolInvert, tagToolRemove, -1, tagToolIC}));
    EXPECT_EQ(checked, (std::vector<int>{tagToolCaption}));
    EXPECT_TRUE(items[1]->IsSeparator());
    EXPECT_EQ(items[2]->Text(), "{{wmt_nodevice}}");
    EXPECT_FALSE(items[2]->Enabled());
    // The diode tool has no item: nothing is checked.
    app_->selectMode(toolDiode);
    menu = app_->buildDeviceMenu(nullptr);
    for (const auto& t : menu->Children()[0]->Children()) EXPECT_FALSE(t->Checked());
    // Showing it (here without a window to show it on) drops the held buttons.
    TGadgetPtr window = app_->Window;
    app_->Window = nullptr;
    app_->md = {1, 1, 0};
    app_->showPopupMenu(nullptr);
    app_->Window = window;
    EXPECT_EQ(app_->md, (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(app_->contextMenu->Children().size(), 3u);
}

TEST_F(AppModesTest, ContextMenuDescribesTheDevice)
{
    auto b = addBoard();
    auto draft = std::make_shared<TTestDraft>("gate", 3, 4, 0);
    auto d = place(b, draft, 7, 9);
    d->rot = 1;
    TMenuItemPtr menu = app_->buildDeviceMenu(d);
    TMenuItemPtr info = child(menu, "gate");
    ASSERT_TRUE(info);
    std::vector<std::string> lines = texts(info);
    std::vector<std::string> expected{
        ReplacePlaceholder(ReplacePlaceholder(LocalizeString("{{wmd_position}}"), "dat1", "7"), "dat2", "9"),
        ReplacePlaceholder(ReplacePlaceholder(LocalizeString("{{wmd_size}}"), "dat1", "4"), "dat2", "3"),
        ReplacePlaceholder(LocalizeString("{{wmd_inputs}}"), "dat", "1"),
        ReplacePlaceholder(LocalizeString("{{wmd_outputs}}"), "dat", "1")};
    EXPECT_EQ(lines, expected);
    for (const auto& l : info->Children()) EXPECT_FALSE(l->Enabled());
    EXPECT_FALSE(child(menu, "{{wmt_nosetting}}")->Enabled());
    EXPECT_FALSE(child(menu, "{{wmt_tddev}}")->Enabled());
    EXPECT_EQ(child(menu, "{{wmt_remdevice}}")->tag, tagRemoveDevice);
    EXPECT_EQ(child(menu, "{{wmt_usedevice}}")->tag, tagUseDevice);
    EXPECT_EQ(child(menu, "{{wmt_openic}}"), nullptr);
}

TEST_F(AppModesTest, TurningFromTheContextMenu)
{
    auto b = addBoard();
    auto draft = std::make_shared<TTestDraft>("long", 3, 1, 1);
    auto d = place(b, draft, 10, 10);
    // Four turns bring it back; building the menu never leaves it turned.
    for (int turn = 1; turn <= 4; ++turn) {
        TMenuItemPtr item = child(app_->buildDeviceMenu(d), "{{wmt_turndevice}}");
        ASSERT_TRUE(item) << turn;
        EXPECT_EQ(d->rot, turn - 1);
        app_->performMenuAction(item->tag, item);
        EXPECT_EQ(d->rot, turn % 4);
    }
    EXPECT_EQ(b->arrDoneChangesCap.back(), "turn device");

    // Connected: no turning.
    auto net = TWireComplex::Create();
    d->inputs[0] = net.get();
    TMenuItemPtr menu = app_->buildDeviceMenu(d);
    EXPECT_EQ(child(menu, "{{wmt_turndevice}}"), nullptr);
    EXPECT_FALSE(child(menu, "{{wmt_tdcon}}")->Enabled());
    d->inputs[0] = nullptr;

    // No room: the tiles around the device are taken wherever the device itself still fits.
    auto dot = std::make_shared<TTestDraft>("dot", 1, 1, 0);
    for (int y = 6; y <= 14; ++y)
        for (int x = 6; x <= 14; ++x) {
            auto blocker = place(b, dot, x, y);
            if (!b->posAbleForDraft(draft.get(), d->xPos, d->yPos, {d}, {}, d.get())) b->deviceList.pop_back();
        }
    ASSERT_GT(b->deviceList.size(), 10u);
    menu = app_->buildDeviceMenu(d);
    EXPECT_EQ(child(menu, "{{wmt_turndevice}}"), nullptr);
    EXPECT_FALSE(child(menu, "{{wmt_tdplace}}")->Enabled());
    EXPECT_EQ(d->rot, 0);
}

TEST_F(AppModesTest, VariantsAndReplacingTheType)
{
    auto b = addBoard();
    auto own = std::make_shared<TTestDraft>("own", 2, 2, 1);
    auto other = std::make_shared<TTestDraft>("other", 2, 2, 1);
    own->connectDrafts({own, other});
    other->connectDrafts({own, other});
    auto d = place(b, own, 4, 4);
    d->creationInfo = "old";
    // Undo reads the types back through the registry.
    TDraftTool::registerDraft(own);
    TDraftTool::registerDraft(other);

    TMenuItemPtr menu = app_->buildDeviceMenu(d);
    TMenuItemPtr sub = child(menu, "{{wmt_setting}}");
    ASSERT_TRUE(sub);
    ASSERT_EQ(texts(sub), (std::vector<std::string>{"own", "other"}));
    TMenuItemPtr ownItem = sub->Children()[0], otherItem = sub->Children()[1];
    EXPECT_TRUE(ownItem->Checked());
    EXPECT_FALSE(ownItem->Enabled());
    EXPECT_EQ(ownItem->context, nullptr);
    EXPECT_TRUE(own->context.expired());
    EXPECT_FALSE(otherItem->Checked());
    EXPECT_TRUE(otherItem->Enabled());
    EXPECT_EQ(other->context.lock(), d);
    EXPECT_EQ(otherItem->tag, tagDeviceVariant);

    app_->performMenuAction(tagDeviceVariant, otherItem);
    EXPECT_EQ(d->draft, other);
    EXPECT_EQ(d->creationInfo, "old");
    EXPECT_EQ(b->arrDoneChangesCap.back(), "replace device draft");
    // Undo brings the old type back.
    app_->performMenuAction(tagUndo, nullptr);
    ASSERT_EQ(b->deviceList.size(), 1u);
    EXPECT_EQ(b->deviceList[0]->draft->getID(), "$testown");
    draftRegistry.erase(own->getID());
    draftRegistry.erase(other->getID());
}

TEST_F(AppModesTest, VariantsWithCreationInfoGoThroughTheDialog)
{
    auto b = addBoard();
    auto own = std::make_shared<TTestDraft>("own", 2, 2, 1, 1);
    auto other = std::make_shared<TTestDraft>("other", 2, 2, 1, 1);
    own->connectDrafts({own, other});
    other->connectDrafts({own, other});
    other->lastCreationInfo = "last;";
    auto d = place(b, own, 4, 4);
    d->creationInfo = "mine;";
    auto variantItem = [&](int index) {
        TMenuItemPtr sub = child(app_->buildDeviceMenu(d), "{{wmt_setting}}");
        return sub ? sub->Children()[size_t(index)] : nullptr;
    };
    // The own type asks for new information: checked but enabled, carrying its variant.
    TMenuItemPtr ownItem = variantItem(0);
    ASSERT_TRUE(ownItem);
    EXPECT_TRUE(ownItem->Checked());
    EXPECT_TRUE(ownItem->Enabled());
    EXPECT_EQ(own->context.lock(), d);

    // Without the chooser that owns the dialog nothing happens.
    app_->performMenuAction(tagDeviceVariant, variantItem(1));
    EXPECT_EQ(d->draft, own);

    app_->draftTool = std::make_shared<TDraftTool>();
    app_->draftTool->app = app_;
    bool useIt = false;
    onCreationInfoDialog = [&](const TCreationInfoDialog& view) {
        EmitEvent(EVENT_GADGETACTION, useIt ? view.cmdUse : view.cmdCancel);
    };
    // Cancelled: the old type and information stay, no undo step.
    const size_t steps = b->arrDoneChangesCap.size();
    app_->performMenuAction(tagDeviceVariant, variantItem(1));
    EXPECT_EQ(other->panel->preset, "last");   // another type offers its last answer
    EXPECT_EQ(d->draft, own);
    EXPECT_EQ(d->creationInfo, "mine;");
    EXPECT_EQ(b->arrDoneChangesCap.size(), steps);

    // Used: the new type with the dialog's answer, remembered by the type.
    useIt = true;
    other->panel->answer = "chosen";
    app_->performMenuAction(tagDeviceVariant, variantItem(1));
    EXPECT_EQ(d->draft, other);
    EXPECT_EQ(d->creationInfo, "chosen;");
    EXPECT_EQ(other->lastCreationInfo, "chosen;");
    EXPECT_EQ(b->arrDoneChangesCap.back(), "replace device draft");

    // The device's own type offers the device's information.
    other->panel->answer = "again";
    app_->performMenuAction(tagDeviceVariant, variantItem(1));
    EXPECT_EQ(other->panel->preset, "chosen");
    EXPECT_EQ(d->creationInfo, "again;");
    onCreationInfoDialog = nullptr;
    if (TGadgetPtr w = CreationInfoWindow()) w->Free();
}

TEST_F(AppModesTest, DeviceActionsOfTheContextMenu)
{
    auto b = addBoard();
    auto draft = std::make_shared<TTestDraft>("x", 2, 2, 1);
    auto d = place(b, draft, 3, 3);
    d->creationInfo = "abc";
    TMenuItemPtr menu = app_->buildDeviceMenu(d);
    app_->performMenuAction(tagUseDevice, child(menu, "{{wmt_usedevice}}"));
    EXPECT_EQ(app_->curMode, toolDevice);
    EXPECT_EQ(b->currentMode, TBoardEngine::modeDevice);
    EXPECT_EQ(b->buildDevice->creationInfo, "abc");
    app_->performMenuAction(tagRemoveDevice, child(menu, "{{wmt_remdevice}}"));
    EXPECT_TRUE(b->deviceList.empty());
    EXPECT_EQ(b->arrDoneChangesCap.back(), "remove device");
    // A stale item (the device is gone) does nothing.
    app_->performMenuAction(tagRemoveDevice, child(menu, "{{wmt_remdevice}}"));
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
    TMenuItemPtr open = child(app_->buildDeviceMenu(d), "{{wmt_openic}}");
    ASSERT_TRUE(open);
    EXPECT_FALSE(open->Enabled());   // the description carries no board
    app_->performMenuAction(tagOpenIC, open);
    EXPECT_EQ(app_->tabCount(), 1);

    desc->circuitData = TBoardEngine::Create(LuaScriptedTypes());
    desc->circuitData->setBackgroundColor(1, 2, 3);
    open = child(app_->buildDeviceMenu(d), "{{wmt_openic}}");
    EXPECT_TRUE(open->Enabled());
    EXPECT_EQ(open->tag, tagOpenIC);
    app_->performMenuAction(tagOpenIC, open);
    ASSERT_EQ(app_->tabCount(), 2);
    EXPECT_NE(app_->board, b);
    EXPECT_NE(app_->board, desc->circuitData);   // a copy in a tab of its own
    desc->circuitData->Destroy();
}

} // namespace
