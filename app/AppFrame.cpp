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
int boardPointer(const TBoardEngine& board)
{
    auto refuseUnless = [](int buildable) { return buildable ? POINTER_DEFAULT : POINTER_NO; };
    // A script tab has no tools: the I-beam over its text, else the arrow.
    if (board._filetype == 1) return board._overTextarea ? POINTER_IBEAM : POINTER_DEFAULT;
    switch (board.currentMode) {
    case TBoardEngine::modeDefault:
        if (board._overTextarea) return POINTER_IBEAM;
        return board.modeDefault_overSwitch ? POINTER_HAND : POINTER_DEFAULT;
    case TBoardEngine::modeDevice: return refuseUnless(board.modeDevice_buildable);
    case TBoardEngine::modeWire: return refuseUnless(board.modeWire_buildable);
    case TBoardEngine::modeCaption: return board.modeCaption_cap ? POINTER_HAND : POINTER_DEFAULT;
    case TBoardEngine::modeInvert: return refuseUnless(board.modeInvert_buildable);
    case TBoardEngine::modeMove: return refuseUnless(board.modeMove_buildable);
    case TBoardEngine::modeDiode: return refuseUnless(board.modeDiode_buildable);
    default: return POINTER_DEFAULT;
    }
}

// A gamepad axis rounded to two decimals, so that the tiny offsets of a
// resting stick do not drift the view.
float gamepadAxis(float axis)
{
    const double magnitude = std::floor(std::fabs(double(axis)) * 100 + 0.5) / 100;
    return float(axis < 0 ? -magnitude : magnitude);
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

void TApp::boardArea(int& boardTop, int& width, int& height) const
{
    int clientHeight = 0;
    clientSize(width, clientHeight);
    const int toolbar = const_cast<TApp*>(this)->getToolbarHeight();
    const int strip = (showTabs && !tabBoards.empty()) ? tabStripHeight : 0;
    height = clientHeight - strip - toolbar;
    boardTop = (tabberAtTop && !tabBoards.empty()) ? toolbar + strip : toolbar;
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

// What one frame works with: the client size and its layout (toolbar, tab
// strip, board area), the tabs' geometry, the input at the start of the
// frame, what the pointer is over on the tab strip, and the pointer shape
// the frame ends with.
struct TFrame {
    int clientWidth = 1, clientHeight = 1;
    int tabsAtStart = 0;
    // Layout: the toolbar's and the tab strip's heights, the board area's
    // height and top, the tab strip's top.
    int toolbarHeight = 0, stripHeight = 0, boardHeight = 0, boardTop = 0, stripTop = 0;
    // One tab: its width and pitch, its close button, its file-type icon, the
    // margin of both icons and the width left for its label.
    int tabWidth = 0, tabPitch = 1, closeWidth = 0, closeHeight = 0, fileIconWidth = 0, iconMargin = 0, labelWidth = 0;
    // The pointer is over the board area; the view was being moved before this frame.
    int pointerInBoardArea = 0, panningBefore = 0;
    // Buttons (left, right, middle) pressed since the last frame.
    std::array<int, 3> pressedNow{};
    // On the tab strip: the tab under the pointer other than the current one,
    // any tab under the pointer, the tab whose close button is under it, and
    // the slot a dragged tab would drop into.
    int hoveredTab = -1, tabUnderPointer = -1, closeUnderPointer = -1, dropSlot = 0;
    int pointerShape = POINTER_DEFAULT;
};

// The frame's layout and what the pointer and the buttons do in it.
TFrame frameLayout(TApp& app)
{
    TFrame frame;
    app.clientSize(frame.clientWidth, frame.clientHeight);
    frame.clientWidth = std::max(frame.clientWidth, 1);
    frame.clientHeight = std::max(frame.clientHeight, 1);
    frame.tabsAtStart = app.tabCount();
    frame.toolbarHeight = app.getToolbarHeight();
    frame.stripHeight = (app.showTabs && frame.tabsAtStart > 0) ? TApp::tabStripHeight : 0;
    frame.boardHeight = frame.clientHeight - frame.stripHeight - frame.toolbarHeight;
    frame.boardTop =
        (app.tabberAtTop && frame.tabsAtStart > 0) ? frame.toolbarHeight + frame.stripHeight : frame.toolbarHeight;
    frame.stripTop = app.tabberAtTop ? frame.toolbarHeight : frame.toolbarHeight + frame.boardHeight;
    frame.tabWidth = frame.tabsAtStart > 0 ? std::min((frame.clientWidth - 10) / frame.tabsAtStart, 260) : 0;
    frame.tabPitch = std::max(frame.tabWidth - 1, 1);   // tab pitch; never zero, however many tabs are open
    frame.closeWidth = registryPictureWidth(PicsTabClose);
    frame.closeHeight = registryPictureHeight(PicsTabClose);
    frame.fileIconWidth = registryPictureWidth(PicsFileType);
    frame.iconMargin = int(0.5 * (frame.stripHeight - frame.closeHeight));
    frame.labelWidth = frame.tabWidth - frame.closeWidth - frame.fileIconWidth - 2 * frame.iconMargin;
    frame.pointerInBoardArea = TApp::inField(float(app.mx), float(app.my), 0, float(frame.boardTop),
                                             float(frame.clientWidth), float(frame.boardHeight))
                                   ? 1
                                   : 0;
    frame.panningBefore = app.OnMove;
    for (size_t i = 0; i < 3; ++i) frame.pressedNow[i] = (app.md[i] && !app.amd[i]) ? 1 : 0;
    return frame;
}

// The drawn widgets' input, polled once for the frame. Keys and clicks not
// yet polled when another board was current belong to that board; those
// made over a circuit board, which takes none, belong to nobody, and nothing
// waits for catchUpInput to step through.
void pollFrameInput(TApp& app)
{
    const bool scriptBoard = app.board && app.board->_filetype == 1; // the one kind that takes it
    if (app.inputBoard.lock() != app.board || !scriptBoard) {
        DropPendingInput();
        app.inputBoard = app.board;
    }
    PollInput();
}

// The back buffer becomes the drawing target; the frame's layout and input.
TFrame beginFrame(TApp& app)
{
    TFrame frame = frameLayout(app);
    TGraphics& g = app.canvasBuffer.Prepare(frame.clientWidth, frame.clientHeight);
    SetGraphics(&g);
    g.SetBlend(BLEND_ALPHA);
    g.SetOrigin(0, 0);
    g.SetViewport(0, 0, frame.clientWidth, frame.clientHeight);
    app.canTip.clear();
    pollFrameInput(app);
    return frame;
}

// The frame's polled input as the board's widgets see it: a press made
// outside the board area (on the toolbar or the tab strip) is that part's,
// so until its button is released it is neither a hit nor held for them, and
// a text that has the keyboard keeps it.
TGuiFrameInput boardInput(TApp& app, const TFrame& frame)
{
    TGuiFrameInput input = GuiFrameInput;
    const bool inBoard = TApp::inField(float(input.mouseX), float(input.mouseY), 0, float(frame.boardTop),
                                       float(frame.clientWidth), float(frame.boardHeight));
    for (size_t b = 0; b < 3; ++b) {
        if (input.mouseHit[b] && !inBoard) app.pressOutsideBoard[b] = 1;
        if (!app.pressOutsideBoard[b]) continue;
        // Its release is not theirs either.
        if (!input.mouseDown[b]) app.pressOutsideBoard[b] = 0;
        input.mouseHit[b] = input.mouseDown[b] = input.mouseDownBefore[b] = 0;
    }
    return input;
}

// The current board takes the pointer and the frame's polled input.
void updateBoardInput(TApp& app, TFrame& frame)
{
    TBoardEngine& board = *app.board;
    int pointerX = int(float(app.mx) - app.xMove), pointerY = int(float(app.my) - app.yMove - float(frame.boardTop));
    if (!app.hoverCan && !app.md[0]) {
        // Away from the canvas nothing is hovered, but a wire being drawn
        // keeps its end where the pointer left.
        if (board.currentMode == TBoardEngine::modeWire && board.modeWire_state == 1) {
            int wireEndX = 0, wireEndY = 0;
            board.TileToMousePos(board.modeWire_ex, board.modeWire_ey, wireEndX, wireEndY);
            pointerX = int(float(wireEndX) * app.xScale);
            pointerY = int(float(wireEndY) * app.yScale);
        } else {
            pointerX = pointerY = kNowhere;
        }
    }
    board._MouseX = app.mx;
    board._MouseY = app.my;
    const int clicked = (frame.pressedNow[0] && frame.pointerInBoardArea && !app.OnMove) ? 1 : 0;
    const int held = ((app.md[0] && frame.pointerInBoardArea && !app.OnMove) ||
                      (app.md[0] && board.currentMode == TBoardEngine::modeMove))
                         ? 1
                         : 0;
    const int ctrlHeld = (app.ctrl_Down && frame.pointerInBoardArea) ? 1 : 0;
    const int boardX = pointerX == kNowhere ? kNowhere : int(float(pointerX) / app.xScale);
    const int boardY = pointerY == kNowhere ? kNowhere : int(float(pointerY) / app.yScale);
    board.takeFrameInput(boardInput(app, frame));
    board.clickTime = clicked ? app.pressTime[0] : 0;
    ++app.boardUpdating;
    board.Update(boardX, boardY, clicked, held, ctrlHeld, app.enter_Down);
    --app.boardUpdating;
    app.enter_Down = 0;
    if (frame.pointerInBoardArea) frame.pointerShape = boardPointer(board);
}

// The current board takes the view's navigation, the pointer and the
// frame's input; false when a command of the navigation closed the last tab.
bool updateCurrentBoard(TApp& app, TFrame& frame)
{
    TBoardEngine& current = *app.board;
    current.modeWire_rect = app.settings.rectWireOn;
    current.modeWire_intelli = app.settings.intelliWireOn;
    current.viewSkin = 1;
    app.updateNavigation(frame.pointerInBoardArea, app.mx - app.amx, app.my - app.amy, app.mz - app.amz);
    if (!app.board) return false;
    updateBoardInput(app, frame);
    return true;
}

// The tab and close button under the pointer, and the slot a dragged tab would drop into.
void hitTestTabStrip(const TApp& app, TFrame& frame)
{
    if (app.hoverCan) {
        for (int i = 0; i < frame.tabsAtStart; ++i) {
            const int tabLeft = 5 + i * (frame.tabWidth - 1);
            if (!TApp::inField(float(app.mx), float(app.my), float(tabLeft), float(frame.stripTop),
                               float(frame.tabWidth - 1), float(frame.stripHeight)))
                continue;
            frame.tabUnderPointer = i;
            if (i != app.currentTab) frame.hoveredTab = i;
            if (TApp::inField(float(app.mx), float(app.my),
                              float(tabLeft + frame.labelWidth + frame.fileIconWidth + frame.iconMargin),
                              float(frame.stripTop + frame.iconMargin), float(frame.closeWidth),
                              float(frame.closeHeight)))
                frame.closeUnderPointer = i;
        }
    }
    frame.dropSlot =
        int(std::min(std::max(double(app.mx - 5) / double(frame.tabPitch) + 0.5, 0.0), double(frame.tabsAtStart)));
}

// The tab strip's tooltip and its context menu (of a tab, or of the strip).
void tabStripTipAndMenu(TApp& app, const TFrame& frame)
{
    const bool rightReleased = app.amd[1] && !app.md[1];
    const bool menuAllowed = rightReleased && !app.OnMove && !frame.panningBefore && app.onMoveTab == -1;
    if (frame.tabUnderPointer < 0) {
        if (TApp::inField(float(app.mx), float(app.my), 0, float(frame.stripTop), float(frame.clientWidth),
                          float(frame.stripHeight)) &&
            menuAllowed)
            app.showPopupMenuOfTab(-1);
        return;
    }
    if (frame.closeUnderPointer == frame.tabUnderPointer) {
        app.canTip = LocalizePlain("{{wmf_exit}}");
    } else {
        const size_t tab = size_t(frame.tabUnderPointer);
        app.canTip = tabInfoText(app.tabFileNames[tab], app.tabBoards[tab].get());
    }
    if (menuAllowed) app.showPopupMenuOfTab(frame.tabUnderPointer);
}

// The middle button closes the tab under the pointer; the tab that was
// current stays so (unless the close was cancelled it moves down with the
// tabs behind the closed one).
void closeTabByMiddleButton(TApp& app, const TFrame& frame)
{
    int remembered = app.currentTab;
    const int closing = frame.tabUnderPointer;
    app.catchUpInput();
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
void dropDraggedTab(TApp& app, const TFrame& frame)
{
    app._saveBoardInfo();
    const int from = app.onMoveTab;
    app._moveTab(from, frame.dropSlot);
    int slot = frame.dropSlot;
    if (slot > from) --slot;
    slot = std::clamp(slot, 0, app.tabCount() - 1);
    app.setNewBoard(slot, 0, 0);
    app.onMoveTab = -1;
}

// Pressing a tab selects it and starts dragging it; a group being moved is
// carried over to the board of the tab under the pointer; the middle
// button closes a tab; releasing a dragged tab drops it.
void tabStripClicks(TApp& app, TFrame& frame)
{
    if (app.onMoveTab != -1) {
        if (app.md[0]) frame.closeUnderPointer = -1;
        else dropDraggedTab(app, frame);
        return;
    }
    const TBoardEnginePtr hovered = frame.hoveredTab >= 0 ? app.tabBoards[size_t(frame.hoveredTab)] : nullptr;
    if (frame.pressedNow[0] && frame.tabUnderPointer >= 0 && frame.closeUnderPointer != frame.tabUnderPointer) {
        if (frame.tabUnderPointer == frame.hoveredTab) {
            app.catchUpInput();
            app.setNewBoard(frame.tabUnderPointer, 0, 1);
        }
        app.onMoveTab = frame.tabUnderPointer;
    } else if (app.md[0] && frame.hoveredTab >= 0 && app.board->currentMode == TBoardEngine::modeMove &&
               app.board->modeMove_onMove && hovered && hovered->_filetype == 0) {
        const TBoardEnginePtr from = app.board;
        app.setNewBoard(frame.hoveredTab, 0, 1);
        if (app.board) app.board->takeOverMoveDrag(from);
        frame.closeUnderPointer = -1;
    } else if (frame.pressedNow[2] && frame.tabUnderPointer >= 0 && !frame.pointerInBoardArea && app.tabCount() > 1) {
        closeTabByMiddleButton(app, frame);
    }
}

// A tab's close button closes it when pressed and released over it; the
// current tab stays current (or the one before it takes its place).
void tabCloseButton(TApp& app, TFrame& frame)
{
    if (app.md[0]) frame.hoveredTab = -1;
    if (frame.pressedNow[0] && frame.closeUnderPointer >= 0) app.onCloseTab = frame.closeUnderPointer;
    if (app.md[0] || app.onCloseTab < 0) return;
    if (frame.closeUnderPointer == app.onCloseTab) app.catchUpInput();
    if (frame.closeUnderPointer == app.onCloseTab && app.onCloseTab >= 0 && app.onCloseTab < app.tabCount()) {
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
void drawBoardOrStartPanel(TApp& app, TGraphics& g, const TFrame& frame, int tabs)
{
    if (tabs > 0 && app.board && app.icTool && app.icTool->inAction()) app.icTool->markBoundNets(*app.board);
    if (tabs > 0 && app.board) {
        g.SetOrigin(0, float(frame.boardTop));
        drawCurrentBoard(app, frame.clientWidth, frame.boardHeight);
        g.SetOrigin(0, 0);
    } else if (tabs == 0) {
        app.drawStarttool(0, frame.boardTop, frame.clientWidth, frame.boardHeight);
    }
}

// The tabs with their labels, close buttons and file-type icons; a dragged
// tab follows the pointer and the slot it would drop into is marked.
void drawTabStrip(TApp& app, TGraphics& g, const TFrame& frame)
{
    const TSettings& settings = app.settings;
    g.ResetState();
    g.SetColor(settings.uiColR, settings.uiColG, settings.uiColB);
    TPics::DrawImageRect(PicsTabber, 0, float(frame.stripTop), float(frame.clientWidth), float(frame.stripHeight));
    g.SetImageFont(PicsFont13);
    for (int i = 0; i < frame.tabsAtStart; ++i) {
        const int tabLeft = 5 + i * (frame.tabWidth - 1);
        g.SetColor(settings.uiColR, settings.uiColG, settings.uiColB);
        const TImageRectPtr& tabPicture =
            i == app.currentTab ? PicsTabOn : (i == frame.hoveredTab ? PicsTabHover : PicsTab);
        if (tabPicture)
            tabPicture->Draw(float(tabLeft), float(frame.stripTop), float(frame.tabWidth), float(frame.stripHeight));
        const TBoardEnginePtr& tab = app.tabBoards[size_t(i)];
        const std::string label = tabStripLabel(app.tabFileNames[size_t(i)], tab && tab->isChanged(), frame.labelWidth,
                                                [&g](const std::string& t) { return g.TextWidth(t); });
        const int textW = g.TextWidth(label), textH = g.TextHeight(label);
        const float labelX = float(tabLeft + int(0.5 * frame.labelWidth - 0.5 * textW + frame.fileIconWidth));
        const float labelY = float(frame.stripTop + int(0.5 * frame.stripHeight - 0.5 * textH + 2.0));
        TFastText::drawStaticText(label, labelX, labelY + 1, 2);
        g.SetColor(50, 50, 50);
        TFastText::drawStaticText(label, labelX, labelY, 2);
        g.SetColor(255, 255, 255);
        int closePicture = 0;   // 0 idle, 1 under the pointer, 2 pressed
        if (frame.closeUnderPointer == i) closePicture = (app.onCloseTab == i) ? 2 : 1;
        TPics::DrawImage(PicsTabClose, float(tabLeft + frame.tabWidth - frame.closeWidth - frame.iconMargin),
                         float(frame.stripTop + frame.iconMargin), closePicture);
        const int fileKind = app.tabBoards[size_t(i)] ? app.tabBoards[size_t(i)]->_filetype : 0;
        TPics::DrawImage(PicsFileType, float(tabLeft + frame.iconMargin - 3),
                         float(frame.stripTop + frame.iconMargin - 3), fileKind);
    }
    g.ResetState();
    if (app.onMoveTab >= 0 && frame.tabUnderPointer != app.onMoveTab && PicsTab) {
        g.SetAlpha(0.5f);
        PicsTab->Draw(float(app.mx - frame.tabWidth / 2), float(frame.stripTop), float(frame.tabWidth),
                      float(frame.stripHeight));
        g.SetAlpha(1);
    }
    if (app.onMoveTab >= 0 && frame.dropSlot != app.onMoveTab && frame.dropSlot != app.onMoveTab + 1) {
        g.SetColor(0, 0, 0);
        g.SetAlpha(0.3f);
        g.DrawRect(float(std::max(frame.dropSlot * (frame.tabWidth - 1) + 5 - 3, 0)), float(frame.stripTop), 6,
                   float(frame.stripHeight));
        g.ResetState();
    }
}

// Over a new board: the welcome picture fading out; then the turning logo.
void drawBoardLogo(TApp& app, TGraphics& g, const TFrame& frame)
{
    const double sinceCreated = double(MilliSecs() - app.board->createMS);
    g.ResetState();
    if (0.5 - sinceCreated / 4000.0 > 0) {
        g.SetAlpha(float(1.0 - sinceCreated / 2000.0));
        TPics::DrawImage(app.settings.firstStart ? PicsControl : PicsPof, 0.5f * float(frame.clientWidth),
                         float(frame.boardTop) + 0.5f * float(frame.boardHeight));
    } else if (app.settings.bLogoOn && PicsFs) {
        g.SetAlpha(float(std::min(sinceCreated / 4000.0 - 0.5, 1.0)));
        g.SetRotation(float(std::fmod(double(MilliSecs()) / 30.0, 360.0)));
        const int logoWidth = registryPictureWidth(PicsFs);
        TPics::DrawImage(PicsFs, float(frame.clientWidth - logoWidth / 2),
                         float(frame.boardTop + frame.boardHeight - logoWidth / 2));
    }
    g.ResetState();
}

// Brightness over the whole frame (the setting holds the factor already).
void applyBrightness(double brightness, TGraphics& g, const TFrame& frame)
{
    if (!(brightness != 1.0 && brightness > 0)) return;
    g.ResetState();
    if (brightness > 1) {
        g.SetBlend(BLEND_LIGHT);
        const int grey = std::clamp(int(255 * brightness - 255), 0, 255);
        g.SetColor(grey, grey, grey);
    } else {
        g.SetBlend(BLEND_SHADE);
        const int grey = std::clamp(int(255 * brightness), 0, 255);
        g.SetColor(grey, grey, grey);
    }
    g.DrawRect(0, 0, float(frame.clientWidth), float(frame.clientHeight));
    g.ResetState();
}

// A waiting export gets the board area as drawn so far (no hint, no frame-rate line).
void exportBoardArea(TApp& app, TGraphics& g, const TFrame& frame)
{
    app.exportCurrentView = 0;
    app.setLoadingWindow(1);
    TPixmapPtr grab = g.GrabPixmap(0, frame.boardTop, frame.clientWidth, frame.boardHeight);
    ExportView(grab, app.exportToCB, [&app](int on) { app.setLoadingWindow(on); });
    app.exportToCB = 0;
}

// The frame rate at the top right of the board area and the wireless line
// at its bottom right, right-aligned by what the glyphs cover and inside
// the shading of the board's border, so that the last glyph shows whole.
void drawFrameRate(TApp& app, TGraphics& g, const TFrame& frame)
{
    g.ResetState();
    g.SetColor(0, 0, 0);
    g.SetAlpha(0.5f);
    g.SetImageFont(app.FONT);
    const int inset = app.tabCount() > 0 && app.board && app.board->bBorderOn && PicsScreenBorder
                          ? std::max(PicsScreenBorder->tilewidth, 0)
                          : 0;
    const std::string text = std::to_string(int(app.FPS)) + " FPS (" + std::to_string(int(1000.0 / app.FPS)) + "ms)";
    g.DrawText(text, float(frame.clientWidth - inset - g.TextInkWidth(text)), float(frame.boardTop + inset));
    const std::string status = networkStatusText();
    if (!status.empty())
        g.DrawText(status, float(frame.clientWidth - inset - g.TextInkWidth(status)),
                   float(frame.boardTop + frame.boardHeight - inset - g.TextHeight(status)));
    g.ResetState();
}

// Draws the frame into the back buffer and, with flip, shows it unless it
// comes too soon after the last one; the frame rate follows.
void drawFrame(TApp& app, TGraphics& g, const TFrame& frame, int flip)
{
    ++app.insideDraw;
    ++app.framesDrawn;
    g.ResetState();
    g.SetClsColor(40, 40, 40);
    g.Cls();
    const int tabs = app.tabCount();
    drawBoardOrStartPanel(app, g, frame, tabs);
    if (tabs > 0 && frame.stripHeight > 0 && tabs == frame.tabsAtStart) drawTabStrip(app, g, frame);
    app.DrawToolbar();
    if (tabs > 0 && app.board) drawBoardLogo(app, g, frame);
    applyBrightness(app.settings.brightness, g, frame);
    if (app.exportCurrentView) exportBoardArea(app, g, frame);
    if (app.settings.showFPS && app.FPS > 0) drawFrameRate(app, g, frame);
    const int64_t now = MilliSecs();
    if (app.tabCount() > 0 && app.board)
        app.hints.Show(app.getHintText(), 0, frame.boardTop, frame.clientWidth, frame.boardHeight, now,
                       app.icRead != nullptr);
    const TSettings& settings = app.settings;
    const int target =
        settings.iniKeyTargetFPS ? std::atoi(settings.iniKeyTargetFPS->value.c_str()) : settings.targetFPS;
    if (flip && frameShown(now, app.lastMS, target)) app.canvasBuffer.Flip(app.canvas);
    const int64_t shownAt = MilliSecs();
    app.FPS = smoothFPS(shownAt, app.lastMS, app.FPS);
    app.lastMS = shownAt;
    --app.insideDraw;
}

} // namespace

int TApp::redrawCanvas(int draw, int flip)
{
    ++framesRun;
    const int64_t frameBegun = MilliSecs();
    StartScriptFrame();
    // Messages of other instances, the wireless network, the text cache.
    lookForOtherInstance(0);
    updateNetwork();
    TFastText::collectGarbage();

    TFrame frame = beginFrame(*this);
    if (frame.tabsAtStart > 0 && board && updateCurrentBoard(*this, frame)) {
        hitTestTabStrip(*this, frame);
        tabStripTipAndMenu(*this, frame);
        tabStripClicks(*this, frame);
        tabCloseButton(*this, frame);
    }
    // The speed window follows the current board; the serial port, the
    // start panel (no tab open) and the toolbar.
    speedWindow.followBoard();
    TComm::Update();
    if (tabCount() == 0) updateStarttool(0, frame.boardTop, frame.clientWidth, frame.boardHeight, frame.pointerShape);
    UpdateToolbar();
    if (canTip != lastCanTip) {
        setCanvasTooltip(canTip);
        lastCanTip = canTip;
    }

    if (draw && !insideDraw) drawFrame(*this, *canvasBuffer.Graphics(), frame, flip);

    if (OnMove) frame.pointerShape = POINTER_SIZEALL;
    if ((hoverCan || OnMove) && frame.pointerShape != pointerShape) {
        pointerShape = frame.pointerShape;
        setCanvasPointer(frame.pointerShape);
    }
    // The IC folder's files left after the start, in what the frame leaves
    // of its time; what they add shows in the next frame.
    loadPendingICs(MilliSecs() - frameBegun);
    // The circuit of an IC being read for placing or opening, likewise.
    continueICRead(MilliSecs() - frameBegun);
    // A clicked start-panel link acts now that the frame is over.
    if (!insideDraw) startPanel.RunPending();
    return 0;
}

int TApp::catchUpInput()
{
    // Each frame takes at least one waiting event: after as many frames as
    // were waiting, all of them are taken, whatever arrives meanwhile.
    for (uint32_t frames = GuiRawInput.Pending(); frames > 0 && GuiRawInput.Pending() > 0; --frames) {
        if (boardUpdating || !board || tabBoards.empty()) break;
        TFrame frame = frameLayout(*this);
        pollFrameInput(*this);
        updateBoardInput(*this, frame);
    }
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
        (pressedMiddle || (md[0] && md[1]) || (pressedRight && ctrl_Down) ||
         ((pressedLeft || pressedRight) && alt_down))) {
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
        const float zoom = float(std::pow(2.0, 0.1 * wheel));
        Scale(zoom, zoom);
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

int TApp::Scale(float factorX, float factorY)
{
    int width = 0, clientHeight = 0;
    clientSize(width, clientHeight);
    const int toolbarHeight = getToolbarHeight();
    float pointerX = float(mx);
    float pointerY = float(my - toolbarHeight);
    if (showTabs && tabberAtTop) pointerY -= tabStripHeight;
    const float areaHeight = float(clientHeight - (showTabs ? tabStripHeight : 0) - toolbarHeight);
    const float oldX = xScale, oldY = yScale;
    xScale = std::min(std::max(xScale * factorX, 0.25f), 4.0f);
    yScale = std::min(std::max(yScale * factorY, 0.25f), 4.0f);
    float anchorX = 0.5f, anchorY = 0.5f;
    if (hoverCan && pointerX >= 0 && pointerX < float(width) && pointerY >= 0 && pointerY < areaHeight && width > 0 &&
        areaHeight > 0) {
        anchorX = pointerX / float(width);
        anchorY = pointerY / areaHeight;
    }
    xMove = float(width) * anchorX + (xMove - float(width) * anchorX) / oldX * xScale;
    yMove = areaHeight * anchorY + (yMove - areaHeight * anchorY) / oldY * yScale;
    return 0;
}

int TApp::jumpToDevices()
{
    if (!board || tabBoards.empty()) return 0;
    int width = 0, clientHeight = 0;
    clientSize(width, clientHeight);
    const int toolbarHeight = getToolbarHeight();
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
    for (const auto& device : board->deviceList)
        take(float(device->xPos) * 20 * xScale, float(device->yPos) * 20 * yScale);
    for (const auto& net : board->wireComplexList)
        for (const auto& line : net->lineList) take(float(line->sx) * 20 * xScale, float(line->sy) * 20 * yScale);
    xMove = -(maxX + minX) / 2 + 0.5f * float(width);
    yMove = -(maxY + minY) / 2 + 0.5f * float(clientHeight - toolbarHeight - tabStripHeight);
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
