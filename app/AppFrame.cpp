// The frame function: every call advances the application by one frame
// (board update, tab strip, toolbar) and, when asked, draws the canvas and
// shows it. Navigation (pan, zoom, focus on the devices) lives here too.
#include "app/App.h"
#include "app/ViewExport.h"

#include "circuit/ComPort.h"
#include "circuit/Device.h"
#include "circuit/LuaDraft.h"
#include "circuit/WireComplex.h"
#include "circuit/WirelessChannels.h"
#include "gui/FastText.h"
#include "gui/Pics.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/Joystick.h"
#include "platform/Localization.h"
#include "platform/qt/RasterGraphics.h"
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

bool TApp::frameShown(int64_t now, int64_t last, int targetFPS)
{
    const double dt = double(now - last);
    if (dt <= 0) return false;   // an infinite rate is never shown
    return 1000.0 / dt <= double(targetFPS) + 10.0;
}

double TApp::smoothFPS(int64_t now, int64_t last, double fps)
{
    const double dt = double(now - last);
    double result = (dt > 0 ? 25.0 / dt : INFINITY) + 0.975 * fps;
    if (!(result >= 0 && result <= 7000)) result = 60;
    return result;
}

std::string TApp::networkStatusText()
{
    const TWirelessNetwork& net = WirelessNetwork();
    if (!net.networkExists()) return "";
    std::string text;
    if (net.WirelessIsServer) {
        text = ReplacePlaceholder(LocalizeString("{{net_showserver}}"), "dat1", std::to_string(net.WirelessPort));
        return ReplacePlaceholder(text, "dat2", std::to_string(net.WirelessClients.size()));
    }
    text = ReplacePlaceholder(LocalizeString("{{net_showclient}}"), "dat1", net.WirelessHost);
    return ReplacePlaceholder(text, "dat2", std::to_string(net.WirelessPort));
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

// The one place the current board is drawn (origin already at the board area).
// The screen border is off while the view is being exported.
void TApp::drawCurrentBoard(int w, int h)
{
    const int border = board->bBorderOn;
    if (exportCurrentView) board->bBorderOn = 0;
    board->Draw(std::floor(xMove), std::floor(yMove), xScale, yScale, float(w), float(h), exportCurrentView ? 0 : 1);
    board->bBorderOn = border;
}

int TApp::redrawCanvas(int draw, int flip)
{
    ++framesRun;
    StartScriptFrame();
    // 1. Messages of other instances, the wireless network, the text cache.
    lookForOtherInstance(0);
    updateNetwork();
    TFastText::collectGarbage();

    // 2. Drawing target.
    int W = 0, Hc = 0;
    clientSize(W, Hc);
    if (W < 1) W = 1;
    if (Hc < 1) Hc = 1;
    if (!graphics) graphics = std::make_shared<TRasterGraphics>(W, Hc);
    else if (graphics->Width() != W || graphics->Height() != Hc) graphics->Resize(W, Hc);
    SetGraphics(graphics.get());
    TGraphics& g = *graphics;
    g.SetBlend(BLEND_ALPHA);
    g.SetOrigin(0, 0);
    g.SetViewport(0, 0, W, Hc);
    canTip.clear();

    // 3. Layout.
    const int n = tabCount();
    const int T = getToolbarHeight();
    const int S = (showTabs && n > 0) ? tabStripHeight : 0;
    const int H = Hc - S - T;
    const int Y0 = (tabberAtTop && n > 0) ? T + S : T;
    const int Ys = tabberAtTop ? T : T + H;
    const int tw = n > 0 ? std::min((W - 10) / n, 260) : 0;
    const int step = std::max(tw - 1, 1);   // tab pitch; never zero, however many tabs are open
    const int closeW = registryPictureWidth(PicsTabClose), closeH = registryPictureHeight(PicsTabClose);
    const int fileW = registryPictureWidth(PicsFileType);
    const int off = int(0.5 * (S - closeH));
    const int txw = tw - closeW - fileW - 2 * off;
    const int inCanvas = inField(float(mx), float(my), 0, float(Y0), float(W), float(H)) ? 1 : 0;
    const int wasMoving = OnMove;
    std::array<int, 3> pressed{};
    for (size_t i = 0; i < 3; ++i) pressed[i] = (md[i] && !amd[i]) ? 1 : 0;
    int hoverTab = -1, underTab = -1, underClose = -1, dropSlot = 0;
    int pointer = POINTER_DEFAULT;

    // 4. The current board and the tab strip.
    if (n > 0 && board) {
        board->modeWire_rect = settings.rectWireOn;
        board->modeWire_intelli = settings.intelliWireOn;
        board->viewSkin = 1;
        updateNavigation(inCanvas, mx - amx, my - amy, mz - amz);
        if (!board) goto afterTabs;   // a command of the navigation closed the last tab
        int px = int(float(mx) - xMove), py = int(float(my) - yMove - float(Y0));
        if (!hoverCan && !md[0]) {
            // Away from the canvas nothing is hovered, but a wire being drawn
            // keeps its end where the pointer left.
            if (board->currentMode == TBoardEngine::modeWire && board->modeWire_state == 1) {
                int ex = 0, ey = 0;
                board->TileToMousePos(board->modeWire_ex, board->modeWire_ey, ex, ey);
                px = int(float(ex) * xScale);
                py = int(float(ey) * yScale);
            } else {
                px = py = kNowhere;
            }
        }
        board->_MouseX = mx;
        board->_MouseY = my;
        const int hit = (pressed[0] && inCanvas && !OnMove) ? 1 : 0;
        const int down = ((md[0] && inCanvas && !OnMove) || (md[0] && board->currentMode == TBoardEngine::modeMove)) ? 1 : 0;
        const int ctrl = (ctrl_Down && inCanvas) ? 1 : 0;
        const int bx = px == kNowhere ? kNowhere : int(float(px) / xScale);
        const int by = py == kNowhere ? kNowhere : int(float(py) / yScale);
        board->Update(bx, by, hit, down, ctrl, enter_Down);
        enter_Down = 0;
        if (inCanvas) pointer = boardPointer(*board);

        if (hoverCan) {
            for (int i = 0; i < n; ++i) {
                const int left = 5 + i * (tw - 1);
                if (inField(float(mx), float(my), float(left), float(Ys), float(tw - 1), float(S))) {
                    underTab = i;
                    if (i != currentTab) hoverTab = i;
                    if (inField(float(mx), float(my), float(left + txw + fileW + off), float(Ys + off), float(closeW),
                                float(closeH)))
                        underClose = i;
                }
            }
        }
        dropSlot = int(std::min(std::max(double(mx - 5) / double(step) + 0.5, 0.0), double(n)));
        const bool rightReleased = amd[1] && !md[1];
        if (underTab < 0) {
            if (inField(float(mx), float(my), 0, float(Ys), float(W), float(S)) && rightReleased && !OnMove &&
                !wasMoving && onMoveTab == -1)
                showPopupMenuOfTab(-1);
        } else {
            if (underClose == underTab) {
                std::string t = LocalizeString("{{wmf_exit}}");
                t.erase(std::remove(t.begin(), t.end(), '&'), t.end());
                canTip = t;
            } else {
                canTip = tabInfoText(underTab);
            }
            if (rightReleased && !OnMove && !wasMoving && onMoveTab == -1) showPopupMenuOfTab(underTab);
        }
        if (onMoveTab == -1) {
            if (pressed[0] && underTab >= 0 && underClose != underTab) {
                if (underTab == hoverTab) setNewBoard(underTab, 0, 1);
                onMoveTab = underTab;
            } else if (md[0] && hoverTab >= 0 && board->currentMode == TBoardEngine::modeMove &&
                       board->modeMove_onMove && tabBoards[size_t(hoverTab)] &&
                       tabBoards[size_t(hoverTab)]->_filetype == 0) {
                // A group being moved is carried over to the board of the tab under the pointer.
                const TBoardEnginePtr from = board;
                setNewBoard(hoverTab, 0, 1);
                if (board) board->takeOverMoveDrag(from);
                underClose = -1;
            } else if (pressed[2] && underTab >= 0 && !inCanvas && tabCount() > 1) {
                int remembered = currentTab;
                const int closing = underTab;
                setNewBoard(closing, 0, 1);
                amd = md;
                md = {0, 0, 0};
                redrawCanvas(1, 1);
                if (menClose(1) != -1) {
                    if (closing < remembered) --remembered;
                    remembered = std::min(remembered, tabCount() - 1);
                }
                if (remembered >= 0 && remembered < tabCount()) setNewBoard(remembered, 0, 1);
            }
        } else {
            if (md[0]) {
                underClose = -1;
            } else {
                _saveBoardInfo();
                const int from = onMoveTab;
                _moveTab(from, dropSlot);
                int slot = dropSlot;
                if (slot > from) --slot;
                slot = std::clamp(slot, 0, tabCount() - 1);
                setNewBoard(slot, 0, 0);
                onMoveTab = -1;
            }
        }
        if (md[0]) hoverTab = -1;
        if (pressed[0] && underClose >= 0) onCloseTab = underClose;
        if (!md[0] && onCloseTab >= 0) {
            if (underClose == onCloseTab && onCloseTab < tabCount()) {
                const int remembered = currentTab;
                const int closing = onCloseTab;
                setNewBoard(closing, 0, 1);
                if (menClose(1) == -1) {
                    if (remembered < tabCount()) setNewBoard(remembered, 0, 1);
                } else if (closing != remembered && tabCount() > 0) {
                    int back = closing < remembered ? remembered - 1 : remembered;
                    setNewBoard(std::clamp(back, 0, tabCount() - 1), 0, 0);
                }
            }
            onCloseTab = -1;
        }
    }
afterTabs:
    // 5.-7. The serial port, the start panel (no tab open) and the toolbar.
    TComm::Update();
    if (tabCount() == 0) updateStarttool(0, Y0, W, H, pointer);
    UpdateToolbar();

    // 8. Tooltip.
    if (canTip != lastCanTip) {
        setCanvasTooltip(canTip);
        lastCanTip = canTip;
    }

    // 9. Drawing.
    if (draw && !insideDraw) {
        ++insideDraw;
        ++framesDrawn;
        g.ResetState();
        g.SetClsColor(40, 40, 40);
        g.Cls();
        const int nowTabs = tabCount();
        // The IC tool's bound nets are marked on the board.
        if (nowTabs > 0 && board && icTool && icTool->inAction()) icTool->markBoundNets(*board);
        if (nowTabs > 0 && board) {
            g.SetOrigin(0, float(Y0));
            drawCurrentBoard(W, H);
            g.SetOrigin(0, 0);
        } else if (nowTabs == 0) {
            drawStarttool(0, Y0, W, H);
        }
        if (nowTabs > 0 && S > 0 && nowTabs == n) {
            g.ResetState();
            g.SetColor(settings.uiColR, settings.uiColG, settings.uiColB);
            TPics::DrawImageRect(PicsTabber, 0, float(Ys), float(W), float(S));
            g.SetImageFont(PicsFont13);
            for (int i = 0; i < n; ++i) {
                const int left = 5 + i * (tw - 1);
                g.SetColor(settings.uiColR, settings.uiColG, settings.uiColB);
                const TImageRectPtr& pic = i == currentTab ? PicsTabOn : (i == hoverTab ? PicsTabHover : PicsTab);
                if (pic) pic->Draw(float(left), float(Ys), float(tw), float(S));
                const std::string label =
                    tabStripLabel(i, txw, [&g](const std::string& t) { return g.TextWidth(t); });
                const int textW = g.TextWidth(label), textH = g.TextHeight(label);
                const float lx = float(left + int(0.5 * txw - 0.5 * textW + fileW));
                const float ly = float(Ys + int(0.5 * S - 0.5 * textH + 2.0));
                TFastText::drawStaticText(label, lx, ly + 1, 2);
                g.SetColor(50, 50, 50);
                TFastText::drawStaticText(label, lx, ly, 2);
                g.SetColor(255, 255, 255);
                int frame = 0;
                if (underClose == i) frame = (onCloseTab == i) ? 2 : 1;
                TPics::DrawImage(PicsTabClose, float(left + tw - closeW - off), float(Ys + off), frame);
                const int kind = tabBoards[size_t(i)] ? tabBoards[size_t(i)]->_filetype : 0;
                TPics::DrawImage(PicsFileType, float(left + off - 3), float(Ys + off - 3), kind);
            }
            g.ResetState();
            if (onMoveTab >= 0 && underTab != onMoveTab && PicsTab) {
                g.SetAlpha(0.5f);
                PicsTab->Draw(float(mx - tw / 2), float(Ys), float(tw), float(S));
                g.SetAlpha(1);
            }
            if (onMoveTab >= 0 && dropSlot != onMoveTab && dropSlot != onMoveTab + 1) {
                g.SetColor(0, 0, 0);
                g.SetAlpha(0.3f);
                g.DrawRect(float(std::max(dropSlot * (tw - 1) + 5 - 3, 0)), float(Ys), 6, float(S));
                g.ResetState();
            }
        }
        DrawToolbar();
        if (nowTabs > 0 && board) {
            const double t = double(MilliSecs() - board->createMS);
            g.ResetState();
            if (0.5 - t / 4000.0 > 0) {
                g.SetAlpha(float(1.0 - t / 2000.0));
                TPics::DrawImage(settings.firstStart ? PicsControl : PicsPof, 0.5f * float(W),
                                 float(Y0) + 0.5f * float(H));
            } else if (settings.bLogoOn && PicsFs) {
                g.SetAlpha(float(std::min(t / 4000.0 - 0.5, 1.0)));
                g.SetRotation(float(std::fmod(double(MilliSecs()) / 30.0, 360.0)));
                const int lw = registryPictureWidth(PicsFs);
                TPics::DrawImage(PicsFs, float(W - lw / 2), float(Y0 + H - lw / 2));
            }
            g.ResetState();
        }
        // Brightness (the setting holds the factor already).
        const double b = settings.brightness;
        if (b != 1.0 && b > 0) {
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
            g.DrawRect(0, 0, float(W), float(Hc));
            g.ResetState();
        }
        if (exportCurrentView) {
            // The board area as drawn so far (no hint, no frame-rate line).
            exportCurrentView = 0;
            setLoadingWindow(1);
            TPixmapPtr grab = g.GrabPixmap(0, Y0, W, H);
            ExportView(grab, exportToCB, [this](int on) { setLoadingWindow(on); });
            exportToCB = 0;
        }
        if (settings.showFPS && FPS > 0) {
            g.ResetState();
            g.SetColor(0, 0, 0);
            g.SetAlpha(0.5f);
            g.SetImageFont(FONT);
            // Right-aligned by what the glyphs cover and inside the shading
            // of the board's border, so that the last glyph shows whole.
            const int inset = tabCount() > 0 && board && board->bBorderOn && PicsScreenBorder
                                  ? std::max(PicsScreenBorder->tilewidth, 0)
                                  : 0;
            const std::string text = std::to_string(int(FPS)) + " FPS (" + std::to_string(int(1000.0 / FPS)) + "ms)";
            g.DrawText(text, float(W - inset - g.TextInkWidth(text)), float(Y0 + inset));
            const std::string status = networkStatusText();
            if (!status.empty())
                g.DrawText(status, float(W - inset - g.TextInkWidth(status)),
                           float(Y0 + H - inset - g.TextHeight(status)));
            g.ResetState();
        }
        const int64_t now = MilliSecs();
        if (tabCount() > 0 && board) {
            const std::vector<std::string> lines = getHintText();
            std::string text;
            for (const auto& l : lines) text += l + "\n";
            if (text != lastHint) {
                lastHintChange = now;
                lastHint = text;
            }
            lastHintLines = lines;
            if (text.find_first_not_of(" \t\r\n") != std::string::npos) drawHint(lines, 0, Y0, W, H, lastHintChange);
        }
        const int target = settings.iniKeyTargetFPS ? std::atoi(settings.iniKeyTargetFPS->value.c_str()) : settings.targetFPS;
        if (flip && frameShown(now, lastMS, target)) flipCanvas();
        const int64_t again = MilliSecs();
        FPS = smoothFPS(again, lastMS, FPS);
        lastMS = again;
        --insideDraw;
    }

    // 10. Pointer.
    if (OnMove) pointer = POINTER_SIZEALL;
    if ((hoverCan || OnMove) && pointer != pointerShape) {
        pointerShape = pointer;
        setCanvasPointer(pointer);
    }
    // A clicked start-panel link acts now that the frame is over.
    if (!insideDraw) runStarttoolAction();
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

namespace {
// The back buffer holds 0xAARRGGBB words; the canvas takes R, G, B, A bytes.
void toRGBA(const TRasterGraphics& g, std::vector<uint8_t>& out)
{
    const int w = g.Width(), h = g.Height();
    out.resize(size_t(w) * size_t(h) * 4);
    const auto* base = reinterpret_cast<const uint8_t*>(g.BackBits());
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(base + size_t(y) * size_t(g.Stride()));
        uint8_t* o = out.data() + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            o[0] = uint8_t(p >> 16);
            o[1] = uint8_t(p >> 8);
            o[2] = uint8_t(p);
            o[3] = 255;
            o += 4;
        }
    }
}
} // namespace

void TApp::flipCanvas()
{
    if (!graphics || !canvas) return;
    flipGraphics(*graphics, canvas, flipBuffer);
}

void TApp::flipGraphics(const TRasterGraphics& g, const TGadgetPtr& gadget, std::vector<uint8_t>& buffer)
{
    toRGBA(g, buffer);
    showOnGadget(gadget, buffer.data(), g.Width(), g.Height(), g.Width() * 4);
}

int TApp::_setWaitingText(const std::string& text)
{
    if (!splashCanvas) return 0;
    int w = 1, h = 1;
    if (splashImage) {
        w = std::max(splashImage->width, 1);
        h = std::max(splashImage->height, 1);
    }
    if (!splashGraphics) splashGraphics = std::make_shared<TRasterGraphics>(w, h);
    TRasterGraphics& g = *splashGraphics;
    g.ResetState();
    g.SetBlend(BLEND_ALPHA);
    g.SetColor(255, 255, 255);
    g.Cls();
    if (splashImage) g.DrawImage(splashImage, 0, 0);
    g.SetImageFont(splashFont);
    const std::string shown = LocalizeString(text);
    g.DrawText(shown, 2, float(g.Height() - g.TextHeight(shown)));
    g.ResetState();
    std::vector<uint8_t> rgba;
    toRGBA(g, rgba);
    showOnGadget(splashCanvas, rgba.data(), g.Width(), g.Height(), g.Width() * 4);
    return 0;
}

int TApp::loadSplashPictures()
{
    splashFont = TImageFont::Load(resourceDir + "/font.ttf", 10, FONT_SMOOTH);
    TPixmapPtr picture = LoadPixmapPNG(resourceDir + "/startscreenVV.png");
    splashImage = picture ? LoadImage(*picture) : nullptr;
    if (!splashImage) {
        DebugLog("Could not load logo image!");
        splashImage = CreateImage(1, 1);
    }
    FONT = TImageFont::Load(resourceDir + "/font.ttf", 10, 0);
    if (!FONT) DebugLog("Cannot load additional font!");
    return splashImage ? splashImage->width : 1;
}

int TApp::loadPictures()
{
    TPics::Load(resourceDir);
    TPics::selectSkin(std::clamp(settings.currentSkin, 0, 2));
    DebugLog("Prepared TPics");
    return 0;
}

void TApp::releaseGraphics()
{
    if (graphics && &CurrentGraphics() == graphics.get()) SetGraphics(nullptr);
    if (splashGraphics && &CurrentGraphics() == splashGraphics.get()) SetGraphics(nullptr);
}
