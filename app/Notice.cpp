// The notice window: a modal window of the program's own that shows a text
// over the notice picture with the pulsing kind icon. While it is open the
// main window is disabled and only the notice, the terminate request and
// timer ticks (which redraw the notice) are handled; boards stand still.
#include "app/Notice.h"

#include "gui/FastText.h"
#include "gui/Pics.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/Graphics.h"
#include "platform/TextCodec.h"
#include "platform/qt/Gui.h"
#include "platform/qt/RasterGraphics.h"

#include <cmath>

namespace {
constexpr int kNoticeW = 400, kNoticeH = 160;
constexpr int kTextLeft = 94, kTextTop = 10, kTextRight = 390;

// The system dialogs with their message box replaced by the notice window:
// everything else goes to the dialogs they wrap.
class TNoticeDialogs : public TSystemDialogs {
public:
    TNoticeDialogs(TNoticeWindow::TNotifyRoute notify, std::shared_ptr<TSystemDialogs> inner)
        : notify_(std::move(notify)), inner_(std::move(inner))
    {
    }
    std::string RequestFile(const std::string& title, const std::string& filter, bool save,
                            const std::string& initialPath) override
    {
        return inner_->RequestFile(title, filter, save, initialPath);
    }
    std::string RequestDir(const std::string& title, const std::string& initialPath) override
    {
        return inner_->RequestDir(title, initialPath);
    }
    bool RequestColor(int& r, int& g, int& b) override { return inner_->RequestColor(r, g, b); }
    int Confirm(const std::string& text, bool serious) override { return inner_->Confirm(text, serious); }
    int Proceed(const std::string& text, bool serious, const std::string& title) override
    {
        return inner_->Proceed(text, serious, title);
    }
    void Notify(const std::string& text, bool serious) override { notify_(text, serious ? 1 : 0); }

private:
    TNoticeWindow::TNotifyRoute notify_;
    std::shared_ptr<TSystemDialogs> inner_;
};
} // namespace

std::vector<TNoticeLine> layoutNoticeText(const std::string& text, const std::function<int(const std::string&)>& widthOf,
                                          int lineHeight)
{
    std::vector<TNoticeLine> lines;
    const int blank = widthOf(" ");
    int x = kTextLeft, y = kTextTop;
    std::string line;
    bool lineHasWord = false;
    for (const std::string& word : SplitAt(text, ' ')) {
        const int m = widthOf(word);
        if (x + m > kTextRight) {
            lines.push_back({line, y});
            line.clear();
            lineHasWord = false;
            x = kTextLeft;
            y += lineHeight;
        }
        if (lineHasWord) line += ' ';
        line += word;
        lineHasWord = true;
        x += m + blank;
    }
    lines.push_back({line, y});
    return lines;
}

TNoticeWindow::TNoticeWindow(TNotifyRoute notify) : notify_(std::move(notify)) {}

TNoticeWindow::~TNoticeWindow() { RemoveDialogs(); }

int TNoticeWindow::InstallDialogs()
{
    if (dialogs_) return 0;
    dialogsBefore_ = SystemDialogs();
    dialogs_ = std::make_shared<TNoticeDialogs>(notify_, dialogsBefore_);
    SetSystemDialogs(dialogs_);
    return 1;
}

void TNoticeWindow::RemoveDialogs()
{
    if (!dialogs_) return;
    if (SystemDialogs() == dialogs_) SetSystemDialogs(dialogsBefore_);
    dialogs_ = nullptr;
    dialogsBefore_ = nullptr;
}

int TNoticeWindow::Show(const TGadgetPtr& parent, const std::string& text, int kind)
{
    TGadgetPtr win = CreateWindow("", 0, 0, kNoticeW, kNoticeH, parent,
                                  WINDOW_TITLEBAR | WINDOW_TOOL | WINDOW_HIDDEN | WINDOW_CENTER | WINDOW_CLIENTCOORDS);
    if (!win) {
        DebugLog("Cannot create notice window: " + text);
        return 0;
    }
    // The canvas lies below the button: made first, the button goes on top.
    TGadgetPtr can = CreateCanvas(0, 0, kNoticeW, kNoticeH, win);
    TGadgetPtr ok = CreateButton("Ok", 300, 125, 95, 30, win, BUTTON_OK);
    if (ok) ok->SetFont(12);
    window = win;
    canvas = can;
    ++open;
    // A notice over a modal dialog finds the main window disabled already:
    // it leaves it so when it closes.
    const bool parentWasEnabled = parent && parent->Enabled();
    if (parent) parent->Disable();
    BindDialogKeys(win, ok);
    win->Show();
    win->Activate();
    Redraw(can, text, kind);

    TModalLoop loop;
    for (;;) {
        TEventPtr ev = WaitModalEvent(loop);
        if (!ev) break;   // nothing can arrive any more, or the program is to end
        const TGuiObjectPtr& src = ev->source;
        if (src && src == win && ev->id == EVENT_WINDOWCLOSE) break;
        if (src && src == ok && ev->id == EVENT_GADGETACTION) break;
        if (src && src == can) continue;
        if (ev->id == EVENT_APPTERMINATE) {
            EmitEvent(ev);   // the dispatcher gets it once the notice is gone
            break;
        }
        if (ev->id == EVENT_TIMERTICK) Redraw(can, text, kind);
        // Everything else is dropped: boards do not run behind a notice.
    }

    ReleaseDialogKeys(win);
    --open;
    window = nullptr;
    canvas = nullptr;
    if (parent && !parent->Freed() && parentWasEnabled) {
        parent->Enable();
        parent->Activate();
    }
    win->Free();
    return 0;
}

int TNoticeWindow::Redraw(const TGadgetPtr& target, const std::string& text, int kind)
{
    if (!target || target->Freed()) return 0;
    TRasterGraphics& g = buffer_.Prepare(kNoticeW, kNoticeH);
    TGraphics* previous = &CurrentGraphics();
    SetGraphics(&g);
    {
        TGraphicsStateSaver keep(g);
        g.ResetState();
        g.SetBlend(BLEND_ALPHA);
        g.SetClsColor(0, 0, 0);
        g.Cls();
        TPics::DrawImage(PicsNotify, 0, 0, 0);

        g.SetImageFont(PicsFont16);
        const auto width = [&g](const std::string& s) { return g.TextWidth(s); };
        for (const TNoticeLine& line : layoutNoticeText(text, width, g.TextHeight(" "))) {
            g.SetColor(50, 50, 50);
            TFastText::drawStaticText(line.text, float(kTextLeft + 1), float(line.y + 1), 2);
            g.SetColor(240, 240, 240);
            TFastText::drawStaticText(line.text, float(kTextLeft), float(line.y), 2);
        }

        // One pulse every 3.6 seconds.
        const double degrees = double(MilliSecs()) / 10.0;
        g.SetColor(255, 255, 255);
        g.SetAlpha(float(0.75 + 0.25 * std::sin(degrees * M_PI / 180.0)));
        TPics::DrawImage(PicsMsgKind, 0, 0, kind);
    }
    SetGraphics(previous);
    buffer_.Flip(target);
    return 0;
}
