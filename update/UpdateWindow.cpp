#include "update/UpdateWindow.h"

#include "app/INIFile.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Pixmap.h"
#include "platform/qt/Gui.h"
#include "update/StartProgram.h"
#include "update/UpdateServer.h"

namespace {
// How long a result with failures stays on screen (unless the window is closed).
constexpr double failureShownSeconds = 5.0;
constexpr int statusHeight = 22;
} // namespace

TProxyPtr TUpdateWindow::getProxyConfig()
{
    TINIFilePtr ini = TINIFile::Load("cfg.ini");
    if (!ini) return nullptr;
    return ProxyFromIni(ini);
}

std::unique_ptr<TUpdateWindow> TUpdateWindow::New(bool gui)
{
    std::unique_ptr<TUpdateWindow> w(new TUpdateWindow());
    if (gui) {
        TPixmapPtr pix = LoadPixmapPNG(std::string(incbinPrefix) + "res/update.png");
        if (pix) pix = pix->Convert(PF_RGBA8888);
        w->pictureW_ = pix ? pix->width : 400;
        w->pictureH_ = pix ? pix->height : 120;
        if (pix) w->picture_ = pix->pixels;
        w->MainWindow = CreateWindow("quorvex updater", 0, 0, w->pictureW_, w->pictureH_ + statusHeight, nullptr,
                                     WINDOW_TITLEBAR | WINDOW_CLIENTCOORDS | WINDOW_CENTER | WINDOW_HIDDEN);
        if (w->MainWindow) {
            w->panel = CreateCanvas(0, 0, w->pictureW_, w->pictureH_, w->MainWindow);
            w->ProgBar = CreateProgBar(10, 70, w->pictureW_ - 20, 30, w->MainWindow);
            w->status = CreateLabel("", 0, w->pictureH_, w->pictureW_, statusHeight, w->MainWindow,
                                    LABEL_SUNKENFRAME);
        } else {
            DebugLog("Cannot create the updater window");
        }
    }
    w->Updater = TUpdater::Create(UpdateBaseAddress(), "updater/", "quorvex", getProxyConfig(), "");
    if (!w->Updater) return nullptr;
    TUpdateWindow* self = w.get();
    w->Updater->setCompareProgressCallback(
        [self](const TFile* entry, double fraction) { self->UpdateWindow(entry, fraction); });
    // Long downloads keep the window alive as well.
    w->Updater->setInetProgressCallback([self](double, double, double, double) {
        self->pumpEvents();
        return 0;
    });
    if (w->MainWindow) {
        w->MainWindow->Show();
        if (w->panel && !w->picture_.empty())
            w->panel->Flip(w->picture_.data(), w->pictureW_, w->pictureH_, w->pictureW_ * 4);
        w->pumpEvents();
    }
    return w;
}

TUpdateWindow::~TUpdateWindow()
{
    if (MainWindow) MainWindow->Free();
}

void TUpdateWindow::pumpEvents()
{
    if (!MainWindow) return;
    const int64_t now = MilliSecs();
    if (now - lastPump_ < 20) return;
    lastPump_ = now;
    while (TEventPtr e = PollEvent())
        if (e->id == EVENT_WINDOWCLOSE || e->id == EVENT_APPTERMINATE) closeRequested_ = true;
}

void TUpdateWindow::UpdateWindow(const TFile* entry, double fraction)
{
    if (!entry) return;
    if (status) status->SetText(entry->_path);
    if (ProgBar) ProgBar->SetProgress(float(fraction));
    lastPump_ = 0;
    pumpEvents();
}

std::string TUpdateWindow::ResultText(const TUpdateResult& result)
{
    return "Files updated: " + std::to_string(result.updated.size()) +
           ", failed: " + std::to_string(result.failed.size());
}

int TUpdateWindow::run()
{
    const TUpdateResult result = Updater->GetUpdate();
    const std::string text = ResultText(result);
    DebugLog(text);
    if (MainWindow) {
        status->SetText(text);
        ProgBar->SetProgress(1.0f);
        lastPump_ = 0;
        pumpEvents();
        if (!result.failed.empty() && !closeRequested_) {
            TTimerPtr timer = CreateTimer(1.0 / failureShownSeconds, MainWindow);
            while (TEventPtr e = WaitEvent()) {
                if (e->id == EVENT_WINDOWCLOSE || e->id == EVENT_APPTERMINATE) break;
                if (e->id == EVENT_TIMERTICK && e->source == MainWindow) break;
            }
            StopTimer(timer);
        }
        MainWindow->Free();
        MainWindow = nullptr;
    }
    const std::string program = Updater->appPath() + "quorvex";
    if (!FileExists(program)) {
        DebugLog("No main program at '" + program + "'");
        return 0;
    }
    return StartProgram(program, Updater->appPath()) ? 0 : 1;
}
