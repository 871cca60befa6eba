/*
 * Drives one updater run, with an optional window. New takes the installation lock, then creates
 * the TUpdater and hooks its comparison and download progress to the status line, the bar and the
 * event pump. run then removes a leftover download, updates, shows the outcome, frees the window
 * and restarts the main program. pumpEvents only notes close requests; nothing aborts the update.
 */
#include "update/UpdateWindow.h"

#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/INIFile.h"
#include "platform/Pixmap.h"
#include "platform/qt/Gui.h"
#include "update/StartProgram.h"
#include "update/UpdateServer.h"

namespace {
// How long a failure stays on screen (unless the window is closed).
constexpr double failureShownSeconds = 5.0;
constexpr int statusHeight = 22;
} // namespace

TProxyPtr TUpdateWindow::getProxyConfig()
{
    // The path is relative, so the file is read from the current working directory.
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
        // Without the picture the window still gets a 400 by 120 area, with nothing drawn in it.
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
    // The lock first: a second updater hashes and changes nothing.
    w->lock_ = TUpdater::LockInstallation(ProgramDir() + "/", w->busy_);
    // With busy_ set, no TUpdater is made and run returns before it touches Updater; a lock that
    // fails for another reason leaves busy_ false and lock_ null.
    if (!w->busy_) {
        w->Updater = TUpdater::Create(UpdateBaseAddress(), "updater/", "quorvex", getProxyConfig(), "");
        if (!w->Updater) return nullptr;
        TUpdateWindow* self = w.get();
        // self stays valid for these callbacks because the window owns the Updater that holds
        // them.
        w->Updater->setCompareProgressCallback(
            [self](const TFile* entry, double fraction) { self->UpdateWindow(entry, fraction); });
        // Long downloads keep the window alive as well.
        w->Updater->setInetProgressCallback([self](double, double, double, double) {
            // Always 0, so a close request never aborts a download.
            self->pumpEvents();
            return 0;
        });
    }
    if (w->MainWindow) {
        w->MainWindow->Show();
        // The picture was converted to RGBA, so one row is width times 4 bytes.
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
    // Polls at most once every 20 ms; setting lastPump_ to 0 forces the next call through.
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

std::string TUpdateWindow::FinalText(const TUpdateResult& result)
{
    return result.ok() ? ResultText(result) : "Update failed: " + result.failure;
}

void TUpdateWindow::holdText(const std::string& text)
{
    if (!MainWindow) return;
    status->SetText(text);
    lastPump_ = 0;
    pumpEvents();
    if (closeRequested_) return;
    TTimerPtr timer = CreateTimer(1.0 / failureShownSeconds, MainWindow);
    // The wait ends at a close request or at the first tick of this window's timer; any other
    // event keeps it waiting.
    while (TEventPtr e = WaitEvent()) {
        if (e->id == EVENT_WINDOWCLOSE || e->id == EVENT_APPTERMINATE) break;
        if (e->id == EVENT_TIMERTICK && e->source == MainWindow) break;
    }
    StopTimer(timer);
}

int TUpdateWindow::run()
{
    if (busy_) {
        const std::string text = "Another updater is already running";
        DebugLog(text + "; this one ends without changing anything");
        holdText(text);
        return 2;
    }
    TUpdateResult result;
    if (lock_) {
        // A download left unfinished by an earlier run is removed before the new update starts.
        Updater->removeLeftovers();
        result = Updater->GetUpdate();
    } else {
        result.failure = "the installation folder cannot be locked";
    }
    DebugLog(ResultText(result));
    const std::string text = FinalText(result);
    if (!result.ok()) DebugLog(text);
    if (MainWindow) {
        // Success is not held on screen; the window is freed right after the last text is drawn.
        if (result.ok()) {
            ProgBar->SetProgress(1.0f);
            status->SetText(text);
            lastPump_ = 0;
            pumpEvents();
        } else {
            holdText(text);
        }
        MainWindow->Free();
        MainWindow = nullptr;
    }
    const int rc = result.ok() ? 0 : 1;
    const std::string program = Updater->appPath() + "quorvex";
    if (!FileExists(program)) {
        DebugLog("No main program at '" + program + "'");
        return rc;
    }
    std::vector<std::string> args;
    if (!result.ok()) args = {updateFailedSwitch, result.failure};
    // A main program that cannot be started turns even a successful update into exit code 1; a
    // missing one keeps the update's code.
    return StartProgram(program, Updater->appPath(), args) ? rc : 1;
}
