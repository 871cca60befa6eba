// The frame function: every call advances the application by one frame
// (board update, tab strip, toolbar) and, when asked, draws the canvas and
// shows it. Navigation (pan, zoom, focus on the devices) lives here too.
#include "app/App.h"
#include "app/FrameRate.h"
#include "app/TabLabels.h"
#include "app/ViewExport.h"

#include "circuit/ComPort.h"
#include "circuit/Device.h"
#include "circuit/WireComplex.h"
#include "gui/FastText.h"
#include "gui/Pics.h"
#include "gui/PolledInput.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/Joystick.h"
#include "platform/Localization.h"
#include "platform/qt/RasterGraphics.h"
#include "script/LuaDraft.h"
#include "tools/ICTool.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr int kNowhere = -200000;   // pointer position that hovers nothing
// Pointer shapes (the GUI toolkit's numbers).
constexpr int POINTER_DEFAULT = 0, POINTER_IBEAM = 2, POINTER_SIZEALL = 10, POINTER_NO = 11, POINTER_HAND = 12;

// The pointer over the board area: what a click there would do in the
// board's present mode (the "no" pointer where nothing can be placed).
int boardPointer(const TBoardEngine& b)
{
    auto refuseUnless = [](int buildable) { return buildable ? POINTER_DEFAULT : POINTER_NO; };
    // A script tab has no tools: the I-beam over its text, else the arrow.
    if (b._filetype == 1) return b._overTextarea ? POINTER_IBEAM : POINTER_DEFAULT;
    switch (b.currentMode) {
    case TBoardEngine::modeDefault:
        if (b._overTextarea) return POINTER_IBEAM;
        return b.modeDefault_overSwitch ? POINTER_HAND : POINTER_DEFAULT;
    case TBoardEngine::modeDevice: return refuseUnless(b.modeDevice_buildable);
    case TBoardEngine::modeWire: return refuseUnless(b.modeWire_buildable);
    case TBoardEngine::modeCaption: return b.modeCaption_cap ? POINTER_HAND : POINTER_DEFAULT;
    case TBoardEngine::modeInvert: return refuseUnless(b.modeInvert_buildable);
    case TBoardEngine::modeMove: return refuseUnless(b.modeMove_buildable);
    case TBoardEngine::modeDiode: return refuseUnless(b.modeDiode_buildable);
    default: return POINTER_DEFAULT;
    }
}

// A gamepad axis rounded to two decimals, so that the tiny offsets of a
// resting stick do not drift the view.
float gamepadAxis(float a)
{
    const double m = std::floor(std::fabs(double(a)) * 100 + 0.5) / 100;
    return float(a < 0 ? -m : m);
}

} // namespace

int registryPictureWidth(TImagePtr& image)
{
    TPics::forceImageLoad(image);
    return image ? image->width : 0;
}

int registryPictureHeight(TImagePtr& image)
{
    TPics::forceImageLoad(image);
    return image ? image->height : 0;
}

void TApp::boardArea(int& y0, int& w, int& h) const
{
    int hc = 0;
    clientSize(w, hc);
    const int t = const_cast<TApp*>(this)->getToolbarHeight();
    const int s = (showTabs && !tabBoards.empty()) ? tabStripHeight : 0;
    h = hc - s - t;
    y0 = (tabberAtTop && !tabBoards.empty()) ? t + s : t;
}

namespace {

// The one place the current board is drawn (origin already at the board area).
// The screen border is off while the view is being exported.
void drawCurrentBoard(TApp& app, int w, int h)
{
    TBoardEngine& board = *app.board;
    const int border = board.bBorderOn;
    if (app.exportCurrentView) board.bBorderOn = 0;
    board.Draw(std::floor(app.xMove), std::floor(app.yMove), app.xScale, app.yScale, float(w), float(h),
               app.exportCurrentView ? 0 : 1);
    board.bBorderOn = border;
}

// What one frame works with: the client size (W x Hc) and its layout
// (toolbar T high, tab strip S high at Ys, board area H high at Y0), the
// tabs' geometry, the input at the start of the frame, what the pointer is
// over on the tab strip, and the pointer shape the frame ends with.
struct TFrame {
    int W = 1, Hc = 1;
    int n = 0;   // tabs at the start of the frame
    int T = 0, S = 0, H = 0, Y0 = 0, Ys = 0;
    int tw = 0, step = 1, closeW = 0, closeH = 0, fileW = 0, off = 0, txw = 0;
    int inCanvas = 0, wasMoving = 0;
    std::array<int, 3> pressed{};
    int hoverTab = -1, underTab = -1, underClose = -1, dropSlot = 0;
    int pointer = POINTER_DEFAULT;
};

// The back buffer becomes the drawing target; the frame's layout and input.
TFrame beginFrame(TApp& app)
{
    TFrame f;
    app.clientSize(f.W, f.Hc);
    f.W = std::max(f.W, 1);
    f.Hc = std::max(f.Hc, 1);
    TGraphics& g = app.canvasBuffer.Prepare(f.W, f.Hc);
    SetGraphics(&g);
    g.SetBlend(BLEND_ALPHA);
    g.SetOrigin(0, 0);
    g.SetViewport(0, 0, f.W, f.Hc);
    app.canTip.clear();

    f.n = app.tabCount();
    f.T = app.getToolbarHeight();
    f.S = (app.showTabs && f.n > 0) ? TApp::tabStripHeight : 0;
    f.H = f.Hc - f.S - f.T;
    f.Y0 = (app.tabberAtTop && f.n > 0) ? f.T + f.S : f.T;
    f.Ys = app.tabberAtTop ? f.T : f.T + f.H;
    f.tw = f.n > 0 ? std::min((f.W - 10) / f.n, 260) : 0;
    f.step = std::max(f.tw - 1, 1);   // tab pitch; never zero, however many tabs are open
    f.closeW = registryPictureWidth(PicsTabClose);
    f.closeH = registryPictureHeight(PicsTabClose);
    f.fileW = registryPictureWidth(PicsFileType);
    f.off = int(0.5 * (f.S - f.closeH));
    f.txw = f.tw - f.closeW - f.fileW - 2 * f.off;
    f.inCanvas = TApp::inField(float(app.mx), float(app.my), 0, float(f.Y0), float(f.W), float(f.H)) ? 1 : 0;
    f.wasMoving = app.OnMove;
    for (size_t i = 0; i < 3; ++i) f.pressed[i] = (app.md[i] && !app.amd[i]) ? 1 : 0;
    // The drawn widgets' input, polled once for the frame. Keys and clicks
    // not yet polled when another board was current belong to that board.
    if (app.inputBoard.lock() != app.board) {
        DropPendingInput();
        app.inputBoard = app.board;
    }
    PollInput();
    return f;
}

// The current board takes the view's navigation and the pointer; false when
// a command of the navigation closed the last tab.
bool updateCurrentBoard(TApp& app, TFrame& f)
{
    TBoardEngine& b = *app.board;
    b.modeWire_rect = app.settings.rectWireOn;
    b.modeWire_intelli = app.settings.intelliWireOn;
    b.viewSkin = 1;
    app.updateNavigation(f.inCanvas, app.mx - app.amx, app.my - app.amy, app.mz - app.amz);
    if (!app.board) return false;
    TBoardEngine& board = *app.board;
    int px = int(float(app.mx) - app.xMove), py = int(float(app.my) - app.yMove - float(f.Y0));
    if (!app.hoverCan && !app.md[0]) {
        // Away from the canvas nothing is hovered, but a wire being drawn
        // keeps its end where the pointer left.
        if (board.currentMode == TBoardEngine::modeWire && board.modeWire_state == 1) {
            int ex = 0, ey = 0;
            board.TileToMousePos(board.modeWire_ex, board.modeWire_ey, ex, ey);
            px = int(float(ex) * app.xScale);
            py = int(float(ey) * app.yScale);
        } else {
            px = py = kNowhere;
        }
    }
    board._MouseX = app.mx;
    board._MouseY = app.my;
    const int hit = (f.pressed[0] && f.inCanvas && !app.OnMove) ? 1 : 0;
    const int down =
        ((app.md[0] && f.inCanvas && !app.OnMove) || (app.md[0] && board.currentMode == TBoardEngine::modeMove)) ? 1 : 0;
    const int ctrl = (app.ctrl_Down && f.inCanvas) ? 1 : 0;
    const int bx = px == kNowhere ? kNowhere : int(float(px) / app.xScale);
    const int by = py == kNowhere ? kNowhere : int(float(py) / app.yScale);
    board.takeFrameInput(GuiFrameInput);
    board.Update(bx, by, hit, down, ctrl, app.enter_Down);
    app.enter_Down = 0;
    if (f.inCanvas) f.pointer = boardPointer(board);
    return true;
}

// The tab and close button under the pointer, and the slot a dragged tab would drop into.
void hitTestTabStrip(const TApp& app, TFrame& f)
{
    if (app.hoverCan) {
        for (int i = 0; i < f.n; ++i) {
            const int left = 5 + i * (f.tw - 1);
            if (!TApp::inField(float(app.mx), float(app.my), float(left), float(f.Ys), float(f.tw - 1), float(f.S)))
                continue;
            f.underTab = i;
            if (i != app.currentTab) f.hoverTab = i;
            if (TApp::inField(float(app.mx), float(app.my), float(left + f.txw + f.fileW + f.off), float(f.Ys + f.off),
                              float(f.closeW), float(f.closeH)))
                f.underClose = i;
        }
    }
    f.dropSlot = int(std::min(std::max(double(app.mx - 5) / double(f.step) + 0.5, 0.0), double(f.n)));
}

// The tab strip's tooltip and its context menu (of a tab, or of the strip).
void tabStripTipAndMenu(TApp& app, const TFrame& f)
{
    const bool rightReleased = app.amd[1] && !app.md[1];
    const bool menuAllowed = rightReleased && !app.OnMove && !f.wasMoving && app.onMoveTab == -1;
    if (f.underTab < 0) {
        if (TApp::inField(float(app.mx), float(app.my), 0, float(f.Ys), float(f.W), float(f.S)) && menuAllowed)
            app.showPopupMenuOfTab(-1);
        return;
    }
    if (f.underClose == f.underTab) {
        std::string t = LocalizeString("{{wmf_exit}}");
        t.erase(std::remove(t.begin(), t.end(), '&'), t.end());
        app.canTip = t;
    } else {
        const size_t tab = size_t(f.underTab);
        app.canTip = tabInfoText(app.tabFileNames[tab], app.tabBoards[tab].get());
    }
    if (menuAllowed) app.showPopupMenuOfTab(f.underTab);
}

// The middle button closes the tab under the pointer; the tab that was
// current stays so (unless the close was cancelled it moves down with the
// tabs behind the closed one).
void closeTabByMiddleButton(TApp& app, const TFrame& f)
{
    int remembered = app.currentTab;
    const int closing = f.underTab;
    app.setNewBoard(closing, 0, 1);
    app.amd = app.md;
    app.md = {0, 0, 0};
    app.redrawCanvas(1, 1);
    if (app.menClose(1) != -1) {
        if (closing < remembered) --remembered;
        remembered = std::min(remembered, app.tabCount() - 1);
    }
    if (remembered >= 0 && remembered < app.tabCount()) app.setNewBoard(remembered, 0, 1);
}

// A dragged tab drops into its slot when the button is released.
void dropDraggedTab(TApp& app, const TFrame& f)
{
    app._saveBoardInfo();
    const int from = app.onMoveTab;
    app._moveTab(from, f.dropSlot);
    int slot = f.dropSlot;
    if (slot > from) --slot;
    slot = std::clamp(slot, 0, app.tabCount() - 1);
    app.setNewBoard(slot, 0, 0);
    app.onMoveTab = -1;
}

// Pressing a tab selects it and starts dragging it; a group being moved is
// carried over to the board of the tab under the pointer; the middle
// button closes a tab; releasing a dragged tab drops it.
void tabStripClicks(TApp& app, TFrame& f)
{
    if (app.onMoveTab != -1) {
        if (app.md[0]) f.underClose = -1;
        else dropDraggedTab(app, f);
        return;
    }
    const TBoardEnginePtr hovered = f.hoverTab >= 0 ? app.tabBoards[size_t(f.hoverTab)] : nullptr;
    if (f.pressed[0] && f.underTab >= 0 && f.underClose != f.underTab) {
        if (f.underTab == f.hoverTab) app.setNewBoard(f.underTab, 0, 1);
        app.onMoveTab = f.underTab;
    } else if (app.md[0] && f.hoverTab >= 0 && app.board->currentMode == TBoardEngine::modeMove &&
               app.board->modeMove_onMove && hovered && hovered->_filetype == 0) {
        const TBoardEnginePtr from = app.board;
        app.setNewBoard(f.hoverTab, 0, 1);
        if (app.board) app.board->takeOverMoveDrag(from);
        f.underClose = -1;
    } else if (f.pressed[2] && f.underTab >= 0 && !f.inCanvas && app.tabCount() > 1) {
        closeTabByMiddleButton(app, f);
    }
}

// A tab's close button closes it when pressed and released over it; the
// current tab stays current (or the one before it takes its place).
void tabCloseButton(TApp& app, TFrame& f)
{
    if (app.md[0]) f.hoverTab = -1;
    if (f.pressed[0] && f.underClose >= 0) app.onCloseTab = f.underClose;
    if (app.md[0] || app.onCloseTab < 0) return;
    if (f.underClose == app.onCloseTab && app.onCloseTab < app.tabCount()) {
        const int remembered = app.currentTab;
        const int closing = app.onCloseTab;
        app.setNewBoard(closing, 0, 1);
        if (app.menClose(1) == -1) {
            if (remembered < app.tabCount()) app.setNewBoard(remembered, 0, 1);
        } else if (closing != remembered && app.tabCount() > 0) {
            const int back = closing < remembered ? remembered - 1 : remembered;
            app.setNewBoard(std::clamp(back, 0, app.tabCount() - 1), 0, 0);
        }
    }
    app.onCloseTab = -1;
}

// The current board (the IC tool's bound nets marked), or the start panel without a tab.
void drawBoardOrStartPanel(TApp& app, TGraphics& g, const TFrame& f, int tabs)
{
    if (tabs > 0 && app.board && app.icTool && app.icTool->inAction()) app.icTool->markBoundNets(*app.board);
    if (tabs > 0 && app.board) {
        g.SetOrigin(0, float(f.Y0));
        drawCurrentBoard(app, f.W, f.H);
        g.SetOrigin(0, 0);
    } else if (tabs == 0) {
        app.drawStarttool(0, f.Y0, f.W, f.H);
    }
}

// The tabs with their labels, close buttons and file-type icons; a dragged
// tab follows the pointer and the slot it would drop into is marked.
void drawTabStrip(TApp& app, TGraphics& g, const TFrame& f)
{
    const TSettings& s = app.settings;
    g.ResetState();
    g.SetColor(s.uiColR, s.uiColG, s.uiColB);
    TPics::DrawImageRect(PicsTabber, 0, float(f.Ys), float(f.W), float(f.S));
    g.SetImageFont(PicsFont13);
    for (int i = 0; i < f.n; ++i) {
        const int left = 5 + i * (f.tw - 1);
        g.SetColor(s.uiColR, s.uiColG, s.uiColB);
        const TImageRectPtr& pic = i == app.currentTab ? PicsTabOn : (i == f.hoverTab ? PicsTabHover : PicsTab);
        if (pic) pic->Draw(float(left), float(f.Ys), float(f.tw), float(f.S));
        const TBoardEnginePtr& tab = app.tabBoards[size_t(i)];
        const std::string label = tabStripLabel(app.tabFileNames[size_t(i)], tab && tab->isChanged(), f.txw,
                                                [&g](const std::string& t) { return g.TextWidth(t); });
        const int textW = g.TextWidth(label), textH = g.TextHeight(label);
        const float lx = float(left + int(0.5 * f.txw - 0.5 * textW + f.fileW));
        const float ly = float(f.Ys + int(0.5 * f.S - 0.5 * textH + 2.0));
        TFastText::drawStaticText(label, lx, ly + 1, 2);
        g.SetColor(50, 50, 50);
        TFastText::drawStaticText(label, lx, ly, 2);
        g.SetColor(255, 255, 255);
        int frame = 0;
        if (f.underClose == i) frame = (app.onCloseTab == i) ? 2 : 1;
        TPics::DrawImage(PicsTabClose, float(left + f.tw - f.closeW - f.off), float(f.Ys + f.off), frame);
        const int kind = app.tabBoards[size_t(i)] ? app.tabBoards[size_t(i)]->_filetype : 0;
        TPics::DrawImage(PicsFileType, float(left + f.off - 3), float(f.Ys + f.off - 3), kind);
    }
    g.ResetState();
    if (app.onMoveTab >= 0 && f.underTab != app.onMoveTab && PicsTab) {
        g.SetAlpha(0.5f);
        PicsTab->Draw(float(app.mx - f.tw / 2), float(f.Ys), float(f.tw), float(f.S));
        g.SetAlpha(1);
    }
    if (app.onMoveTab >= 0 && f.dropSlot != app.onMoveTab && f.dropSlot != app.onMoveTab + 1) {
        g.SetColor(0, 0, 0);
        g.SetAlpha(0.3f);
        g.DrawRect(float(std::max(f.dropSlot * (f.tw - 1) + 5 - 3, 0)), float(f.Ys), 6, float(f.S));
        g.ResetState();
    }
}

// Over a new board: the welcome picture fading out; then the turning logo.
void drawBoardLogo(TApp& app, TGraphics& g, const TFrame& f)
{
    const double t = double(MilliSecs() - app.board->createMS);
    g.ResetState();
    if (0.5 - t / 4000.0 > 0) {
        g.SetAlpha(float(1.0 - t / 2000.0));
        TPics::DrawImage(app.settings.firstStart ? PicsControl : PicsPof, 0.5f * float(f.W),
                         float(f.Y0) + 0.5f * float(f.H));
    } else if (app.settings.bLogoOn && PicsFs) {
        g.SetAlpha(float(std::min(t / 4000.0 - 0.5, 1.0)));
        g.SetRotation(float(std::fmod(double(MilliSecs()) / 30.0, 360.0)));
        const int lw = registryPictureWidth(PicsFs);
        TPics::DrawImage(PicsFs, float(f.W - lw / 2), float(f.Y0 + f.H - lw / 2));
    }
    g.ResetState();
}

// Brightness over the whole frame (the setting holds the factor already).
void applyBrightness(double b, TGraphics& g, const TFrame& f)
{
    if (!(b != 1.0 && b > 0)) return;
    g.ResetState();
    if (b > 1) {
        g.SetBlend(BLEND_LIGHT);
        const int grey = std::clamp(int(255 * b - 255), 0, 255);
        g.SetColor(grey, grey, grey);
    } else {
        g.SetBlend(BLEND_SHADE);
        const int grey = std::clamp(int(255 * b), 0, 255);
        g.SetColor(grey, grey, grey);
    }
    g.DrawRect(0, 0, float(f.W), float(f.Hc));
    g.ResetState();
}

// A waiting export gets the board area as drawn so far (no hint, no frame-rate line).
void exportBoardArea(TApp& app, TGraphics& g, const TFrame& f)
{
    app.exportCurrentView = 0;
    app.setLoadingWindow(1);
    TPixmapPtr grab = g.GrabPixmap(0, f.Y0, f.W, f.H);
    ExportView(grab, app.exportToCB, [&app](int on) { app.setLoadingWindow(on); });
    app.exportToCB = 0;
}

// The frame rate at the top right of the board area and the wireless line
// at its bottom right, right-aligned by what the glyphs cover and inside
// the shading of the board's border, so that the last glyph shows whole.
void drawFrameRate(TApp& app, TGraphics& g, const TFrame& f)
{
    g.ResetState();
    g.SetColor(0, 0, 0);
    g.SetAlpha(0.5f);
    g.SetImageFont(app.FONT);
    const int inset = app.tabCount() > 0 && app.board && app.board->bBorderOn && PicsScreenBorder
                          ? std::max(PicsScreenBorder->tilewidth, 0)
                          : 0;
    const std::string text = std::to_string(int(app.FPS)) + " FPS (" + std::to_string(int(1000.0 / app.FPS)) + "ms)";
    g.DrawText(text, float(f.W - inset - g.TextInkWidth(text)), float(f.Y0 + inset));
    const std::string status = networkStatusText();
    if (!status.empty())
        g.DrawText(status, float(f.W - inset - g.TextInkWidth(status)), float(f.Y0 + f.H - inset - g.TextHeight(status)));
    g.ResetState();
}

// Draws the frame into the back buffer and, with flip, shows it unless it
// comes too soon after the last one; the frame rate follows.
void drawFrame(TApp& app, TGraphics& g, const TFrame& f, int flip)
{
    ++app.insideDraw;
    ++app.framesDrawn;
    g.ResetState();
    g.SetClsColor(40, 40, 40);
    g.Cls();
    const int tabs = app.tabCount();
    drawBoardOrStartPanel(app, g, f, tabs);
    if (tabs > 0 && f.S > 0 && tabs == f.n) drawTabStrip(app, g, f);
    app.DrawToolbar();
    if (tabs > 0 && app.board) drawBoardLogo(app, g, f);
    applyBrightness(app.settings.brightness, g, f);
    if (app.exportCurrentView) exportBoardArea(app, g, f);
    if (app.settings.showFPS && app.FPS > 0) drawFrameRate(app, g, f);
    const int64_t now = MilliSecs();
    if (app.tabCount() > 0 && app.board) app.hints.Show(app.getHintText(), 0, f.Y0, f.W, f.H, now);
    const TSettings& s = app.settings;
    const int target = s.iniKeyTargetFPS ? std::atoi(s.iniKeyTargetFPS->value.c_str()) : s.targetFPS;
    if (flip && frameShown(now, app.lastMS, target)) app.canvasBuffer.Flip(app.canvas);
    const int64_t again = MilliSecs();
    app.FPS = smoothFPS(again, app.lastMS, app.FPS);
    app.lastMS = again;
    --app.insideDraw;
}

} // namespace

int TApp::redrawCanvas(int draw, int flip)
{
    ++framesRun;
    StartScriptFrame();
    // Messages of other instances, the wireless network, the text cache.
    lookForOtherInstance(0);
    updateNetwork();
    TFastText::collectGarbage();

    TFrame f = beginFrame(*this);
    if (f.n > 0 && board && updateCurrentBoard(*this, f)) {
        hitTestTabStrip(*this, f);
        tabStripTipAndMenu(*this, f);
        tabStripClicks(*this, f);
        tabCloseButton(*this, f);
    }
    // The speed window follows the current board; the serial port, the
    // start panel (no tab open) and the toolbar.
    speedWindow.followBoard();
    TComm::Update();
    if (tabCount() == 0) updateStarttool(0, f.Y0, f.W, f.H, f.pointer);
    UpdateToolbar();
    if (canTip != lastCanTip) {
        setCanvasTooltip(canTip);
        lastCanTip = canTip;
    }

    if (draw && !insideDraw) drawFrame(*this, *canvasBuffer.Graphics(), f, flip);

    if (OnMove) f.pointer = POINTER_SIZEALL;
    if ((hoverCan || OnMove) && f.pointer != pointerShape) {
        pointerShape = f.pointer;
        setCanvasPointer(f.pointer);
    }
    // A clicked start-panel link acts now that the frame is over.
    if (!insideDraw) startPanel.RunPending();
    return 0;
}

int TApp::updateNavigation(int inCanvas, int dx, int dy, int wheel)
{
    if (!board) return 0;
    const float oldX = xMove, oldY = yMove;
    const bool rightReleased = amd[1] && !md[1];
    if (rightReleased && !OnMove && inCanvas) showPopupMenu(board->getDeviceAt(board->tx, board->ty, 0));
    const bool pressedMiddle = md[2] && !amd[2];
    const bool pressedRight = md[1] && !amd[1];
    const bool pressedLeft = md[0] && !amd[0];
    if (inCanvas && !OnMove &&
        (pressedMiddle || (md[0] && md[1]) || (pressedRight && ctrl_Down) || ((pressedLeft || pressedRight) && alt_down))) {
        OnMove = 1;
    } else if (OnMove) {
        if (md[0] || md[1] || md[2]) {
            xMove += float(dx);
            yMove += float(dy);
        } else {
            OnMove = 0;
        }
    }
    if (board->_filetype == 0) {
        const float step = float(180.0 / (FPS > 0 ? FPS : 60.0));
        if (keyUp_down) yMove += step;
        else if (keyDown_down) yMove -= step;
        if (keyLeft_down) xMove += step;
        else if (keyRight_down) xMove -= step;
        const float f = float(std::pow(2.0, 0.1 * wheel));
        Scale(f, f);
    }
    if (settings.gamepadSupportOn) {
        TJoysticks& pads = Joysticks();
        TJoystickAxes axes;
        if (pads.Count() > 0 && pads.ReadAxes(0, axes)) {
            const float step = float(180.0 / (FPS > 0 ? FPS : 60.0));
            xMove -= step * gamepadAxis(axes.x);
            yMove -= step * gamepadAxis(axes.y);
            const float z = float(std::pow(2.0, -0.05 * gamepadAxis(axes.r)));
            Scale(z, z);
        }
    }
    board->onMoveBoard(int(xMove - oldX), int(yMove - oldY));
    return 0;
}

int TApp::Scale(float fx, float fy)
{
    int W = 0, Hc = 0;
    clientSize(W, Hc);
    const int T = getToolbarHeight();
    float mxr = float(mx);
    float myr = float(my - T);
    if (showTabs && tabberAtTop) myr -= tabStripHeight;
    const float Ha = float(Hc - (showTabs ? tabStripHeight : 0) - T);
    const float oldX = xScale, oldY = yScale;
    xScale = std::min(std::max(xScale * fx, 0.25f), 4.0f);
    yScale = std::min(std::max(yScale * fy, 0.25f), 4.0f);
    float ax = 0.5f, ay = 0.5f;
    if (hoverCan && mxr >= 0 && mxr < float(W) && myr >= 0 && myr < Ha && W > 0 && Ha > 0) {
        ax = mxr / float(W);
        ay = myr / Ha;
    }
    xMove = float(W) * ax + (xMove - float(W) * ax) / oldX * xScale;
    yMove = Ha * ay + (yMove - Ha * ay) / oldY * yScale;
    return 0;
}

int TApp::jumpToDevices()
{
    if (!board || tabBoards.empty()) return 0;
    int W = 0, Hc = 0;
    clientSize(W, Hc);
    const int T = getToolbarHeight();
    bool any = false;
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    auto take = [&](float x, float y) {
        if (!any) {
            minX = maxX = x;
            minY = maxY = y;
            any = true;
            return;
        }
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    };
    for (const auto& d : board->deviceList)
        take(float(d->xPos) * 20 * xScale, float(d->yPos) * 20 * yScale);
    for (const auto& net : board->wireComplexList)
        for (const auto& line : net->lineList) take(float(line->sx) * 20 * xScale, float(line->sy) * 20 * yScale);
    xMove = -(maxX + minX) / 2 + 0.5f * float(W);
    yMove = -(maxY + minY) / 2 + 0.5f * float(Hc - T - tabStripHeight);
    return 0;
}

int TApp::FlushKeys()
{
    keyVar_down.fill(0);
    keyUp_down = keyDown_down = keyLeft_down = keyRight_down = 0;
    ctrl_Down = alt_down = enter_Down = 0;
    return 0;
}

int TApp::loadPictures()
{
    TPics::Load(resourceDir);
    TPics::selectSkin(std::clamp(settings.currentSkin, 0, 2));
    DebugLog("Prepared TPics");
    return 0;
}
