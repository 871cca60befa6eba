/*
 * Sets up the Qt side of the program and carries the services that need the toolkit: the event
 * pump, hot keys, the handling of an end signal, system dialogs, file filters, the clipboard and
 * key codes. InitGui makes the QApplication when none exists, installs THotKeyFilter on it,
 * creates the wake timer and hands pumpQt and waitWhileMenuOpen to the event loop, so it must run
 * before the first pump. Every key event meets the filter first, which turns bound keys into
 * program events and holds pressed keys until their release. The dialog wrappers refuse to open,
 * and drop their answer, once an end signal is caught.
 */
#include "platform/qt/GuiPrivate.h"

#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/EndSignals.h"
#include "platform/Image.h"
#include "platform/KeyCodes.h"
#include "platform/Localization.h"
#include "platform/Stream.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QCursor>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <clocale>
#include <cstdlib>

namespace {

// Used only by the message boxes and as the second part of a Proceed title.
std::string appTitle = "quorvex";
// Stays empty until SetSystemDialogs or the first SystemDialogs call fills it.
std::shared_ptr<TSystemDialogs> installedDialogs;
bool guiReady = false;
// Set only when InitGui had to make the QApplication itself.
QApplication* ownApp = nullptr;
// Arguments for a QApplication made without the program's own, which InitGui() passes in.
// QApplication keeps a reference to argc, so they live in static storage.
int fakeArgc = 1;
char fakeArg0[] = "quorvex";
char* fakeArgv[] = {fakeArg0, nullptr};

// Hot keys work while one of the program's own windows is active, never in a
// system dialog, an open menu or a pop-up (Escape must still close those).
// The window a key reached counts as active when the toolkit names none: the
// window system gave it the keyboard, and after a dialog closes the toolkit
// may lose track of which window is active while the keys still come.
bool programWindowActive(QWidget* receiver)
{
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
    QWidget* active = QApplication::activeWindow();
    // When Qt names no active window, the window holding the receiver stands in for it.
    if (!active && receiver) active = receiver->window();
    // The window counts only when GadgetOfWidget finds a gadget for it, which keeps out windows
    // the toolkit made by itself.
    return active && GadgetOfWidget(active) != nullptr;
}

// Hot keys take the key before any widget or menu shortcut sees it.
class THotKeyFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        auto type = e->type();
        // A menu item's key combination: the item's action follows at once,
        // in this dispatch, with the time of the key that made it.
        if (type == QEvent::Shortcut) {
            // The action is recorded and the event goes on unchanged. takeShortcutTime later hands
            // the recorded key time to that action alone.
            shortcutAction_ = qobject_cast<QAction*>(watched);
            shortcutTime_ = keyTime_;
            return false;
        }
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return QObject::eventFilter(watched, e);
        // A filter on the application also sees key events sent to non-widget objects, and those
        // are left alone.
        if (!watched->isWidgetType()) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        // Releases do not move keyTime_, so it stays the time of the latest press.
        if (type != QEvent::KeyRelease) keyTime_ = InputTime(*k);
        int vk = VirtualKeyOf(k->key(), k->modifiers() & Qt::KeypadModifier, k->nativeScanCode());
        // Keys without a code of the program pass straight through.
        if (vk == 0) return false;
        if (type == QEvent::KeyRelease) {
            if (!k->isAutoRepeat() && vk == popupKey_) popupKey_ = 0;
            // Auto-repeat releases of a held hot key are swallowed, so each press ends in exactly
            // one key-up event.
            if (k->isAutoRepeat()) return held_.count(vk) != 0;
            auto it = held_.find(vk);
            if (it == held_.end()) return false;
            // The key-up is a copy of the stored key-down event with only its id changed, so it
            // names the same source.
            TEventPtr up = it->second->Copy();
            up->id = EVENT_KEYUP;
            held_.erase(it);
            EmitEvent(up);
            return true;
        }
        // A key that reaches an open pop-up is the pop-up's until it is
        // released: Escape closes a combo box's list, and the rest of that
        // key's events (which travel on to the widgets below once the list
        // has gone) must not act as a hot key as well.
        if (QApplication::activePopupWidget()) popupKey_ = vk;
        if (vk == popupKey_) return false;
        int mods = ModifiersOf(k->modifiers());
        auto* receiver = static_cast<QWidget*>(watched);
        // Outside the program's own windows the key goes on to Qt as usual.
        if (!programWindowActive(receiver)) return false;
        QWidget* active = QApplication::activeWindow() ? QApplication::activeWindow() : receiver->window();
        // Null when nothing is bound to this key and these modifiers for the active window.
        TEventPtr hot = ActiveHotKeyEvent(vk, mods, GadgetOfWidget(active).get());
        if (!hot) return false;
        if (type == QEvent::ShortcutOverride) {
            e->accept();   // deliver it as a key press (to us), not as a menu shortcut
            // Accepting the override makes Qt send the same key again as a KeyPress, and that
            // KeyPress is where the event is emitted.
            return true;
        }
        // Auto-repeat presses are consumed without an event, so a bound key fires once per press.
        if (!k->isAutoRepeat()) {
            TEventPtr copy = hot->Copy();
            copy->time = keyTime_;
            // Only key-down events are held, so a binding to another event id, such as a gadget
            // action, fires once with no key-up.
            if (copy->id == EVENT_KEYDOWN) held_[vk] = copy;
            EmitEvent(copy);
        }
        return true;
    }

    // The time is given only to the action the last Shortcut event named, so a menu item picked
    // with the mouse gets 0. Both fields are cleared, so a later trigger cannot reuse them.
    int64_t takeShortcutTime(const QAction* action)
    {
        const int64_t time = action && action == shortcutAction_ ? shortcutTime_ : 0;
        shortcutAction_ = nullptr;
        shortcutTime_ = 0;
        return time;
    }

private:
    // Each virtual key that emitted a key-down event, with that event, until its real release.
    std::map<int, TEventPtr> held_;
    int popupKey_ = 0;   // the key an open pop-up received, until its release
    int64_t keyTime_ = 0;   // when the latest key press happened (InputTime)
    // The action a key combination is being delivered to, and that key's time.
    const QAction* shortcutAction_ = nullptr;
    int64_t shortcutTime_ = 0;
};

// Made once by InitGui and never freed.
THotKeyFilter* hotKeyFilter = nullptr;
QTimer* wakeTimer = nullptr;
QSocketNotifier* endSignalNotifier = nullptr;

// An end signal came: every open pop-up menu and dialog of the toolkit
// (message boxes, file requesters, the colour chooser) closes as cancelled,
// topmost first, so that their loops return and the program can end. The
// program's own modal loops see the signal as their wait wakes.
void closeModalWindowsForEnd()
{
    // The wake descriptor is drained first, since a read notifier keeps firing while data waits on
    // it.
    DrainEndSignalWake();
    if (!EndSignalCaught()) return;
    int closed = 0;
    // Each pass closes the topmost pop-up, or else rejects the topmost modal dialog, and the loop
    // stops at the first pass that finds neither.
    for (int i = 0; i < 64; ++i) {   // nested windows, at most
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        } else if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        } else {
            break;
        }
        ++closed;
    }
    // A modal dialog below another window of the program (not the active one).
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (!dialog || !dialog->isVisible() || !dialog->isModal()) continue;
        dialog->reject();
        ++closed;
    }
    if (closed > 0) DebugLog("Asked to end: " + std::to_string(closed) + " open dialogs and menus closed");
}

// While a menu is open the program waits, as it would in the system's modal
// menu loop: no handler runs behind an open menu, and the menu's loop takes
// the input over as any modal loop does.
void waitWhileMenuOpen()
{
    // This returns at once without an application or when the open pop-up is not a menu.
    if (!QCoreApplication::instance() || !qobject_cast<QMenu*>(QApplication::activePopupWidget())) return;
    TModalLoop loop;
    while (qobject_cast<QMenu*>(QApplication::activePopupWidget()))
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void pumpQt(int64_t waitMs)
{
    if (waitMs > 0) {
        // QTimer takes an int, so the wait is capped at 2^30 ms. The timer's timeout only wakes
        // the blocking processEvents below: 5000 wakes it after at most 5 seconds.
        wakeTimer->start(int(std::min<int64_t>(waitMs, 1 << 30)));
    } else if (waitMs == 0) {
        // A zero wait only polls, while a negative wait starts no timer and blocks until some
        // event comes.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // processEvents does not run deleteLater deletions, so they are sent here explicitly after
        // each pump.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    // If the events just handled opened a menu, the pump stays here until it closes.
    waitWhileMenuOpen();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class TNativeDialogs : public TSystemDialogs {
public:
    std::string RequestFile(const std::string& title, const std::string& filter, bool save,
                            const std::string& initialPath) override
    {
        QFileDialog dialog(QApplication::activeWindow(), ToQString(title), ToQString(initialPath),
                           ToQString(FileFilterToQt(filter)));
        dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (save) {
            // Our own dialog adds the chosen filter's extension to a name
            // without one before it asks whether to replace an existing file,
            // so the question covers the file actually written.
            dialog.setOption(QFileDialog::DontUseNativeDialog, true);
            // The dialog's filter names come in the order of the non-empty filter parts. For
            // "Board files:qvx2,qvx;Images:png", choosing "Images (*.png)" gives index 1 and the
            // suffix "png".
            const QStringList filters = dialog.nameFilters();
            auto follow = [&dialog, filter, filters](const QString& chosen) {
                dialog.setDefaultSuffix(ToQString(FilterDefaultSuffix(filter, int(filters.indexOf(chosen)))));
            };
            follow(dialog.selectedNameFilter());
            QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
        }
        // A cancelled dialog, or one that returns no file, gives "".
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return "";
        return FromQString(dialog.selectedFiles().first());
    }
    std::string RequestDir(const std::string& title, const std::string& initialPath) override
    {
        return FromQString(QFileDialog::getExistingDirectory(QApplication::activeWindow(), ToQString(title),
                                                             ToQString(initialPath)));
    }
    bool RequestColor(int& r, int& g, int& b) override
    {
        // Cancelling returns an invalid colour, and r, g and b are left untouched.
        QColor c = QColorDialog::getColor(QColor(r, g, b), QApplication::activeWindow());
        if (!c.isValid()) return false;
        r = c.red();
        g = c.green();
        b = c.blue();
        return true;
    }
    int Confirm(const std::string& text, bool serious) override
    {
        auto icon = serious ? QMessageBox::Warning : QMessageBox::Question;
        QMessageBox box(icon, ToQString(appTitle), ToQString(text), QMessageBox::Yes | QMessageBox::No,
                        QApplication::activeWindow());
        // A serious question defaults to No, so Enter alone does not confirm it.
        box.setDefaultButton(serious ? QMessageBox::No : QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes ? 1 : 0;
    }
    int Proceed(const std::string& text, bool serious, const std::string& title) override
    {
        auto icon = serious ? QMessageBox::Warning : QMessageBox::Question;
        QMessageBox box(icon, ToQString(title.empty() ? appTitle : title), ToQString(text),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QApplication::activeWindow());
        int r = box.exec();
        // Yes gives 1, No gives 0, and Cancel or closing the box gives -1.
        return r == QMessageBox::Yes ? 1 : r == QMessageBox::No ? 0 : -1;
    }
    void Notify(const std::string& text, bool serious) override
    {
        QMessageBox box(serious ? QMessageBox::Critical : QMessageBox::Information, ToQString(appTitle),
                        ToQString(text), QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
    }
};

} // namespace

int64_t InputTime(const QInputEvent& e)
{
    // One static clock serves every input event. It is fed the event's timestamp cut to 32 bits
    // together with the current MilliSecs.
    static TInputClock clock;
    return clock.timeOf(uint32_t(e.timestamp()), MilliSecs());
}

// This gives 0 before InitGui has made the filter.
int64_t TakeShortcutTime(const QAction* action) { return hotKeyFilter ? hotKeyFilter->takeShortcutTime(action) : 0; }

// The byte count is passed explicitly, so embedded NUL bytes are kept.
QString ToQString(const std::string& utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }
std::string FromQString(const QString& text) { return text.toUtf8().toStdString(); }
QString Shown(const std::string& raw) { return ToQString(LocalizeString(raw)); }

int ModifiersOf(Qt::KeyboardModifiers m)
{
    int r = 0;
    if (m & Qt::ShiftModifier) r |= MODIFIER_SHIFT;
    if (m & Qt::ControlModifier) r |= MODIFIER_CONTROL;
    // Alt maps to MODIFIER_OPTION and Meta to MODIFIER_SYSTEM.
    if (m & Qt::AltModifier) r |= MODIFIER_OPTION;
    if (m & Qt::MetaModifier) r |= MODIFIER_SYSTEM;
    return r;
}

void InitGui(int& argc, char** argv)
{
    if (!QCoreApplication::instance()) {
        // With an X display and no platform chosen, xcb is set before QApplication reads the
        // variable.
        if (std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb", 1);
        ownApp = new QApplication(argc, argv);
    }
    InitGui();
}

void InitGui()
{
    // Repeated calls do nothing once the setup has run.
    if (guiReady) return;
    if (!QCoreApplication::instance()) {
        // InitGui(int&, char**) makes the application and calls back here, when an instance exists
        // and the setup runs.
        InitGui(fakeArgc, fakeArgv);
        return;
    }
    guiReady = true;
    // The toolkit adopts the user's locale for every category. Numbers must not
    // follow it: Lua and our own readers and writers expect "1.5", never "1,5".
    std::setlocale(LC_NUMERIC, "C");
    // Closing the last window does not end the event loop.
    QApplication::setQuitOnLastWindowClosed(false);
    hotKeyFilter = new THotKeyFilter();
    qApp->installEventFilter(hotKeyFilter);
    wakeTimer = new QTimer();
    wakeTimer->setSingleShot(true);
    // The empty slot exists only so the timeout wakes a waiting processEvents.
    QObject::connect(wakeTimer, &QTimer::timeout, [] {});
    // pumpQt uses wakeTimer, so the timer must exist before the pump is handed over.
    SetEventPump(pumpQt);
    SetModalWait(waitWhileMenuOpen);
    // Without a wake descriptor no notifier is made, and end signals are then seen only by the
    // wait in the program's own modal loops.
    if (const int fd = EndSignalWakeDescriptor(); fd >= 0) {
        endSignalNotifier = new QSocketNotifier(fd, QSocketNotifier::Read);
        QObject::connect(endSignalNotifier, &QSocketNotifier::activated, [] { closeModalWindowsForEnd(); });
        // A signal that came before the toolkit was up.
        if (EndSignalCaught()) QTimer::singleShot(0, [] { closeModalWindowsForEnd(); });
    }
    // A change of language retranslates every gadget and menu.
    AddLocalizationListener([] {
        RetranslateGadgets();
        RetranslateMenus();
    });
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, [](Qt::ApplicationState s) {
        // Only going inactive emits an event; becoming active again emits none here.
        if (s == Qt::ApplicationInactive) EmitEvent(EVENT_APPSUSPEND);
    });
    // A session manager asking to save counts as a request to terminate.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, [](QSessionManager&) {
        EmitEvent(EVENT_APPTERMINATE);
    });
}

void BindDialogKeys(const TGadgetPtr& window, const TGadgetPtr& ok)
{
    if (!window) return;
    // Escape closes the window. Return acts as a press of ok, and only when ok is given.
    SetWindowHotKeyEvent(KEY_ESCAPE, 0, window, TEvent::Create(EVENT_WINDOWCLOSE, window));
    if (ok) SetWindowHotKeyEvent(KEY_RETURN, 0, window, TEvent::Create(EVENT_GADGETACTION, ok));
}

void ReleaseDialogKeys(const TGadgetPtr& window)
{
    if (!window) return;
    // Both bindings are removed even when only Escape was bound.
    RemoveWindowHotKey(KEY_ESCAPE, 0, window);
    RemoveWindowHotKey(KEY_RETURN, 0, window);
}

bool GuiActive() { return guiReady; }
void SetAppTitle(const std::string& title)
{
    // Only the message boxes take it: a display name of the application
    // would be appended to every window title, and the program's titles
    // carry the name already.
    appTitle = title;
}

std::string WindowSystemTitle(const TGadgetPtr& window)
{
    QWidget* w = GadgetWidget(window);
    if (!w) return "";
    QString title = w->windowTitle();
    // Without a display name of its own the application reports its name as
    // the display name, and the toolkit appends nothing.
    const QString display = QGuiApplication::applicationDisplayName();
    // This rebuilds the title as the window system shows it. With a display name X that differs
    // from the application name, "Board" becomes "Board — X", unless the title already ends in X.
    if (display != QCoreApplication::applicationName() && !title.endsWith(display))
        title += (title.isEmpty() ? QString() : QStringLiteral(" \u2014 ")) + display;
    return FromQString(title);
}
std::string AppTitle() { return appTitle; }

int DesktopWidth()
{
    auto* s = QGuiApplication::primaryScreen();
    // This is the primary screen's full geometry, and 0 when there is no screen.
    return s ? s->geometry().width() : 0;
}

int DesktopHeight()
{
    auto* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 0;
}

bool TaskbarProgressAvailable() { return false; }
bool TouchInputAvailable() { return false; }

bool OpenURL(const std::string& url)
{
    if (url.empty()) return false;
    // A bare path becomes a file URL, and a text that yields no valid URL returns false without
    // opening anything.
    QUrl u = QUrl::fromUserInput(ToQString(url), QString(), QUrl::AssumeLocalFile);
    if (!u.isValid()) return false;
    return QDesktopServices::openUrl(u);
}

void SetPointer(int shape)
{
    if (!QCoreApplication::instance()) return;
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
    if (shape == POINTER_DEFAULT) return;
    QGuiApplication::setOverrideCursor(QCursor(CursorShapeOf(shape)));
}

bool CursorScreenPosition(int& x, int& y)
{
    if (!QCoreApplication::instance() || !QGuiApplication::primaryScreen()) return false;
    const QPoint p = QCursor::pos();
    x = p.x();
    y = p.y();
    return true;
}

Qt::CursorShape CursorShapeOf(int shape)
{
    switch (shape) {
    case POINTER_IBEAM: return Qt::IBeamCursor;
    case POINTER_WAIT: return Qt::WaitCursor;
    case POINTER_CROSS: return Qt::CrossCursor;
    case POINTER_UPARROW: return Qt::UpArrowCursor;
    case POINTER_SIZENWSE: return Qt::SizeFDiagCursor;
    case POINTER_SIZENESW: return Qt::SizeBDiagCursor;
    case POINTER_SIZEWE: return Qt::SizeHorCursor;
    case POINTER_SIZENS: return Qt::SizeVerCursor;
    case POINTER_SIZEALL: return Qt::SizeAllCursor;
    case POINTER_NO: return Qt::ForbiddenCursor;
    case POINTER_HAND: return Qt::PointingHandCursor;
    case POINTER_APPSTARTING: return Qt::BusyCursor;
    // Any shape not listed, POINTER_DEFAULT included, gives the arrow.
    case POINTER_HELP: return Qt::WhatsThisCursor;
    default: return Qt::ArrowCursor;
    }
}

// ---- system dialogs ---------------------------------------------------------

void SetSystemDialogs(std::shared_ptr<TSystemDialogs> dialogs) { installedDialogs = std::move(dialogs); }

std::shared_ptr<TSystemDialogs> SystemDialogs()
{
    // The native dialogs are made on the first call unless SetSystemDialogs installed others.
    if (!installedDialogs) installedDialogs = std::make_shared<TNativeDialogs>();
    return installedDialogs;
}

std::string StripMnemonics(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    // "&File" gives "File", "R&&D" gives "R&D", and a lone trailing "&" is dropped.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') out += text[i];
        else if (i + 1 < text.size() && text[i + 1] == '&') out += text[++i];
    }
    return out;
}

// Menu texts serve as the titles of the file requesters: shown without their marks.
namespace {
// The folder of the last file chosen in a file requester, with its trailing slash.
std::string requestFolder;
}

void SetRequestFolder(const std::string& folder) { requestFolder = folder; }
std::string RequestFolder() { return requestFolder; }

std::string RequestFile(const std::string& title, const std::string& filter, bool save, const std::string& initialPath)
{
    // Once an end signal is caught, no dialog opens and every wrapper returns its refusal value.
    if (EndSignalCaught()) return "";
    TModalLoop loop;
    RunIdleHook();
    // The title is localized before its marks are stripped, and an empty initial path falls back
    // to the last folder used.
    std::string chosen = SystemDialogs()->RequestFile(StripMnemonics(LocalizeString(title)), LocalizeString(filter),
                                                      save, initialPath.empty() ? requestFolder : initialPath);
    // A signal that came while the dialog was open discards its answer.
    if (EndSignalCaught()) return "";
    size_t slash = chosen.find_last_of('/');
    // "/a/b/c.qvx" leaves "/a/b/". An empty result has no slash and keeps the old folder.
    if (slash != std::string::npos) requestFolder = chosen.substr(0, slash + 1);
    return chosen;
}

std::string RequestDir(const std::string& title, const std::string& initialPath)
{
    if (EndSignalCaught()) return "";
    TModalLoop loop;
    RunIdleHook();
    std::string chosen = SystemDialogs()->RequestDir(StripMnemonics(LocalizeString(title)), initialPath);
    return EndSignalCaught() ? "" : chosen;
}

bool RequestColor(int& r, int& g, int& b)
{
    if (EndSignalCaught()) return false;
    TModalLoop loop;
    RunIdleHook();
    // The dialog works on copies, so the caller's values stay unchanged when it is cancelled or an
    // end signal comes.
    int chosenR = r, chosenG = g, chosenB = b;
    if (!SystemDialogs()->RequestColor(chosenR, chosenG, chosenB) || EndSignalCaught()) return false;
    r = chosenR;
    g = chosenG;
    b = chosenB;
    return true;
}

int Confirm(const std::string& text, bool serious)
{
    if (EndSignalCaught()) return 0;
    TModalLoop loop;
    RunIdleHook();
    const int answer = SystemDialogs()->Confirm(LocalizeString(text), serious);
    return EndSignalCaught() ? 0 : answer;
}

int Proceed(const std::string& text, bool serious, const std::string& title)
{
    if (EndSignalCaught()) return -1;
    TModalLoop loop;
    RunIdleHook();
    // "Export" becomes "Export - " followed by appTitle. An empty title stays "", and the native
    // dialog then shows appTitle alone.
    const std::string shownTitle = title.empty() ? "" : title + " - " + appTitle;
    const int answer = SystemDialogs()->Proceed(LocalizeString(text), serious, shownTitle);
    return EndSignalCaught() ? -1 : answer;
}

void Notify(const std::string& text, bool serious)
{
    if (EndSignalCaught()) return;
    TModalLoop loop;
    RunIdleHook();
    SystemDialogs()->Notify(LocalizeString(text), serious);
}

namespace {
// The extensions of a filter part ("Board files:qvx2,qvx"), in order.
std::vector<std::string> filterExtensions(const std::string& part)
{
    std::vector<std::string> out;
    size_t colon = part.find(':');
    // A part without a colon has no extensions.
    if (colon == std::string::npos) return out;
    size_t p = colon + 1;
    // The loop runs to p == size so that the last item is read. "Board files:qvx2,qvx" gives
    // {"qvx2", "qvx"}, and empty items or items holding * or ? are skipped.
    while (p <= part.size()) {
        size_t c = part.find(',', p);
        if (c == std::string::npos) c = part.size();
        std::string ext = part.substr(p, c - p);
        p = c + 1;
        if (!ext.empty() && ext.find_first_of("*?") == std::string::npos) out.push_back(ext);
    }
    return out;
}
} // namespace

std::string FilterDefaultSuffix(const std::string& filter, int index)
{
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= filter.size()) {
        size_t end = filter.find(';', pos);
        if (end == std::string::npos) end = filter.size();
        // Empty parts are skipped, which keeps indexes in step with the names FileFilterToQt
        // makes.
        if (end > pos) parts.push_back(filter.substr(pos, end - pos));
        pos = end + 1;
    }
    // The chosen part's first extension wins. Otherwise the first part that has one is used:
    // "All:*;Board:qvx" with index 0 gives "qvx".
    if (index >= 0 && index < int(parts.size())) {
        auto exts = filterExtensions(parts[size_t(index)]);
        if (!exts.empty()) return exts.front();
    }
    for (const auto& part : parts) {
        auto exts = filterExtensions(part);
        if (!exts.empty()) return exts.front();
    }
    return "";
}

std::string FileFilterToQt(const std::string& filter)
{
    // A filter already in Qt's form, with ";;" or a "(", passes through unchanged.
    if (filter.empty() || filter.find(";;") != std::string::npos || filter.find('(') != std::string::npos) return filter;
    std::string out;
    size_t pos = 0;
    while (pos <= filter.size()) {
        size_t end = filter.find(';', pos);
        if (end == std::string::npos) end = filter.size();
        std::string part = filter.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty()) continue;
        size_t colon = part.find(':');
        std::string name = colon == std::string::npos ? part : part.substr(0, colon);
        // A part without a colon matches every file. "Board files:qvx2,qvx;All" gives "Board files
        // (*.qvx2 *.qvx);;All (*)".
        std::string exts = colon == std::string::npos ? "*" : part.substr(colon + 1);
        std::string patterns;
        size_t p = 0;
        while (p <= exts.size()) {
            size_t c = exts.find(',', p);
            if (c == std::string::npos) c = exts.size();
            std::string ext = exts.substr(p, c - p);
            p = c + 1;
            if (ext.empty()) continue;
            if (!patterns.empty()) patterns += " ";
            patterns += ext == "*" ? "*" : "*." + ext;
        }
        if (!out.empty()) out += ";;";
        out += name + " (" + patterns + ")";
    }
    return out;
}

// ---- clipboard --------------------------------------------------------------

void SetClipboardText(const std::string& text)
{
    if (QCoreApplication::instance()) QGuiApplication::clipboard()->setText(ToQString(text));
}

std::string ClipboardText()
{
    if (!QCoreApplication::instance()) return "";
    return FromQString(QGuiApplication::clipboard()->text());
}

bool ClipboardHasText()
{
    if (!QCoreApplication::instance()) return false;
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    // A clipboard whose text is empty counts as holding no text.
    return m && m->hasText() && !m->text().isEmpty();
}

void SetClipboardImage(const uint8_t* rgba, int width, int height)
{
    if (!QCoreApplication::instance() || !rgba || width <= 0 || height <= 0) return;
    // The QImage only wraps the caller's pixels, so the copy gives the clipboard data of its own.
    QImage img(rgba, width, height, width * 4, QImage::Format_RGBA8888);
    QGuiApplication::clipboard()->setImage(img.copy());
}

void SetClipboardFiles(const std::vector<std::string>& paths)
{
    if (!QCoreApplication::instance()) return;
    QList<QUrl> urls;
    for (const auto& p : paths) urls.push_back(QUrl::fromLocalFile(ToQString(p)));
    // The clipboard takes ownership of the QMimeData passed to setMimeData.
    auto* m = new QMimeData();
    m->setUrls(urls);
    QGuiApplication::clipboard()->setMimeData(m);
}

int ClipboardWritePixmap(const TPixmap* pixmap)
{
    if (!QCoreApplication::instance() || !pixmap || !PixmapIsValid(*pixmap)) {
        DebugLog("Cannot put the picture on the clipboard");
        return 0;
    }
    TPixmapPtr rgba = pixmap->Convert(PF_RGBA8888);
    if (!rgba) {
        DebugLog("Cannot put the picture on the clipboard");
        return 0;
    }
    SetClipboardImage(rgba->pixels.data(), rgba->width, rgba->height);
    return 1;
}

bool SetClipboardFileAndPng(const std::string& path, const std::vector<uint8_t>& png)
{
    if (!QCoreApplication::instance() || path.empty()) {
        DebugLog("Cannot put '" + path + "' on the clipboard");
        return false;
    }
    auto* m = new QMimeData();
    m->setUrls({QUrl::fromLocalFile(ToQString(path))});
    // The PNG is added only when given, and the file URL is always set.
    if (!png.empty())
        m->setData(QStringLiteral("image/png"), QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size())));
    QGuiApplication::clipboard()->setMimeData(m);
    return true;
}

std::vector<std::string> ClipboardFiles()
{
    std::vector<std::string> out;
    if (!QCoreApplication::instance()) return out;
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    if (!m || !m->hasUrls()) return out;
    // URLs that are not local files are skipped.
    for (const QUrl& u : m->urls()) if (u.isLocalFile()) out.push_back(FromQString(u.toLocalFile()));
    return out;
}

// ---- keys -------------------------------------------------------------------

int VirtualKeyOf(int key, bool keypad, uint32_t scan)
{
    if (keypad) {
        // Keypad digits and operators get keypad codes, and keypad Enter counts as Return.
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return KEY_NUM0 + (key - Qt::Key_0);
        switch (key) {
        case Qt::Key_Asterisk: return KEY_NUMMULTIPLY;
        case Qt::Key_Plus: return KEY_NUMADD;
        case Qt::Key_Minus: return KEY_NUMSUBTRACT;
        case Qt::Key_Period: case Qt::Key_Comma: return KEY_NUMDECIMAL;
        case Qt::Key_Slash: return KEY_NUMDIVIDE;
        case Qt::Key_Enter: return KEY_RETURN;
        default: break;   // keypad navigation keys map like the others
        }
    }
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return 'A' + (key - Qt::Key_A);
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return '0' + (key - Qt::Key_0);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return KEY_F1 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace: return KEY_BACKSPACE;
    case Qt::Key_Tab: case Qt::Key_Backtab: return KEY_TAB;
    case Qt::Key_Clear: return KEY_CLEAR;
    case Qt::Key_Return: case Qt::Key_Enter: return KEY_RETURN;
    // Right-hand Shift, Control and Alt are told apart by the native scan code, and any other code
    // gives the left key.
    case Qt::Key_Shift: return scan == 62 ? KEY_RSHIFT : KEY_LSHIFT;
    case Qt::Key_Control: return scan == 105 ? KEY_RCONTROL : KEY_LCONTROL;
    case Qt::Key_Alt: return scan == 108 ? KEY_RALT : KEY_LALT;
    case Qt::Key_AltGr: return KEY_RALT;
    case Qt::Key_Pause: return KEY_PAUSE;
    case Qt::Key_CapsLock: return KEY_CAPSLOCK;
    case Qt::Key_Escape: return KEY_ESCAPE;
    case Qt::Key_Space: return KEY_SPACE;
    case Qt::Key_PageUp: return KEY_PAGEUP;
    case Qt::Key_PageDown: return KEY_PAGEDOWN;
    case Qt::Key_End: return KEY_END;
    case Qt::Key_Home: return KEY_HOME;
    case Qt::Key_Left: return KEY_LEFT;
    case Qt::Key_Up: return KEY_UP;
    case Qt::Key_Right: return KEY_RIGHT;
    case Qt::Key_Down: return KEY_DOWN;
    case Qt::Key_Print: return KEY_PRINTSCREEN;
    case Qt::Key_Insert: return KEY_INSERT;
    case Qt::Key_Delete: return KEY_DELETE;
    case Qt::Key_Meta: case Qt::Key_Super_L: return KEY_LSYSTEM;
    case Qt::Key_Super_R: return KEY_RSYSTEM;
    case Qt::Key_Menu: return KEY_MENU;
    case Qt::Key_NumLock: return KEY_NUMLOCK;
    case Qt::Key_ScrollLock: return KEY_SCROLLLOCK;
    // Shifted digits of the main keyboard give their digit key.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_QuoteDbl: return KEY_QUOTES;
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    // Punctuation keys (US layout positions; German letters on their keys).
    case Qt::Key_Semicolon: case Qt::Key_Colon: case Qt::Key_Udiaeresis: return KEY_SEMICOLON;
    case Qt::Key_Equal: case Qt::Key_Plus: return KEY_EQUALS;
    case Qt::Key_Comma: case Qt::Key_Less: return KEY_COMMA;
    case Qt::Key_Minus: case Qt::Key_Underscore: return KEY_MINUS;
    case Qt::Key_Period: case Qt::Key_Greater: return KEY_PERIOD;
    case Qt::Key_Slash: case Qt::Key_Question: return KEY_SLASH;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: case Qt::Key_Odiaeresis: return KEY_TILDE;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: case Qt::Key_ssharp: return KEY_OPENBRACKET;
    case Qt::Key_Backslash: case Qt::Key_Bar: return KEY_BACKSLASH;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return KEY_CLOSEBRACKET;
    case Qt::Key_Apostrophe: case Qt::Key_Adiaeresis: return KEY_QUOTES;
    // Keys without a mapping give 0, and the hot key filter passes those on to Qt.
    default: return 0;
    }
}

int QtKeyOfVirtualKey(int vk)
{
    if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
    if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
    if (vk >= KEY_F1 && vk <= KEY_F1 + 23) return Qt::Key_F1 + (vk - KEY_F1);
    // Keypad digits map back to the plain digit keys, because the keypad state is a modifier in Qt
    // and not part of the key.
    if (vk >= KEY_NUM0 && vk <= KEY_NUM0 + 9) return Qt::Key_0 + (vk - KEY_NUM0);
    switch (vk) {
    case KEY_BACKSPACE: return Qt::Key_Backspace;
    case KEY_TAB: return Qt::Key_Tab;
    case KEY_RETURN: return Qt::Key_Return;
    case KEY_ESCAPE: return Qt::Key_Escape;
    case KEY_SPACE: return Qt::Key_Space;
    case KEY_PAGEUP: return Qt::Key_PageUp;
    case KEY_PAGEDOWN: return Qt::Key_PageDown;
    case KEY_END: return Qt::Key_End;
    case KEY_HOME: return Qt::Key_Home;
    case KEY_LEFT: return Qt::Key_Left;
    case KEY_UP: return Qt::Key_Up;
    case KEY_RIGHT: return Qt::Key_Right;
    case KEY_DOWN: return Qt::Key_Down;
    case KEY_INSERT: return Qt::Key_Insert;
    case KEY_DELETE: return Qt::Key_Delete;
    case KEY_NUMMULTIPLY: return Qt::Key_Asterisk;
    // Several codes share one Qt key here, so this is not an exact inverse of VirtualKeyOf, and
    // codes not listed give 0.
    case KEY_NUMADD: case KEY_EQUALS: return Qt::Key_Plus;
    case KEY_NUMSUBTRACT: case KEY_MINUS: return Qt::Key_Minus;
    case KEY_NUMDECIMAL: case KEY_PERIOD: return Qt::Key_Period;
    case KEY_NUMDIVIDE: case KEY_SLASH: return Qt::Key_Slash;
    case KEY_COMMA: return Qt::Key_Comma;
    default: return 0;
    }
}
