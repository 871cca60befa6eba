/*
 * Builds the Qt side of a gadget toolkit (windows, panels, buttons, text fields, lists, sliders,
 * splitters, HTML views and canvases), each a TGadget whose impl holds guarded pointers to its
 * widget and, for containers, to the client widget its children are placed in. Creation functions
 * check the parent, make the widget inside the parent's client area, register the gadget in
 * module-wide lists (all gadgets held weakly, top windows held strongly, and a widget-to-gadget
 * map), then give it its shape and show it. Widget subclasses and signal connections turn Qt input
 * into program events through EmitEvent; most emitters look the gadget up through a weak pointer
 * with live, so a freed or destroyed gadget emits nothing. SetShape records each child's rectangle
 * and its parent's client size, which RelayoutChildren later uses to move or stretch children by
 * their layout edges. Free marks a gadget and its subtree freed, unlinks it from its parent and
 * the lists, and defers widget deletion.
 */
#include "platform/qt/GuiPrivate.h"

#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/KeyCodes.h"
#include "platform/Localization.h"
#include "platform/Stream.h"
#include "platform/TextCase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QSplitter>
#include <QStyleOptionGroupBox>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <map>

namespace {

// Every gadget ever created, held weakly so this list keeps none alive; RetranslateGadgets walks
// it, and newGadget prunes its expired entries.
std::vector<std::weak_ptr<TGadget>> allGadgets;
// Windows made by CreateWindow, held strongly: this keeps a window gadget, and through each
// gadget's children vector its whole subtree, alive until Free or ShutdownGui removes it.
std::vector<TGadgetPtr> topWindows;
// Maps each gadget's widget, and any separate client widget, back to the gadget for
// GadgetOfWidget; Free and the destructor erase the entries.
std::map<QWidget*, std::weak_ptr<TGadget>> widgetMap;

using TWeakGadget = std::weak_ptr<TGadget>;

// Rejects both a gadget whose last reference is gone and one already Freed but still referenced
// elsewhere; either case yields null.
TGadgetPtr live(const TWeakGadget& w)
{
    auto g = w.lock();
    return g && !g->impl->freed ? g : nullptr;
}

// Data, position, extra object and modifiers pass unchanged into TEvent::Create, whose argument
// order puts modifiers before the position.
void emitFrom(const TWeakGadget& w, int id, int data = 0, int x = 0, int y = 0, TGuiObjectPtr extra = nullptr,
              int mods = 0)
{
    if (auto g = live(w)) EmitEvent(TEvent::Create(id, g, data, mods, x, y, std::move(extra)));
}

// A mouse button's press or release (button b: 1 left, 2 right, 3 middle),
// with the time the window system stamped on it.
void emitButton(const TWeakGadget& w, int id, int b, const QMouseEvent* e)
{
    auto g = live(w);
    // Button 0 (any button other than left, right or middle) and dead gadgets emit nothing.
    if (!g || !b) return;
    auto event = TEvent::Create(id, g, b, ModifiersOf(e->modifiers()), int(e->position().x()), int(e->position().y()));
    event->time = InputTime(*e);
    EmitEvent(event);
}

// The classes whose text is displayed by applyCaption; RetranslateGadgets reapplies captions only
// for these.
bool isCaptionClass(int cls)
{
    return cls == GADGET_WINDOW || cls == GADGET_BUTTON || cls == GADGET_LABEL || cls == GADGET_HYPERLINK ||
           cls == GADGET_PANEL;
}

QSize clientSizeOf(const TGadget& g);

// ---- widgets ----------------------------------------------------------------

class QvClient : public QWidget {
public:
    // The area of a window below its menu bar, where the window's child gadgets are placed.
    explicit QvClient(QWidget* parent) : QWidget(parent) {}
    // Weak, so the widget never keeps its gadget alive; every use goes through live.
    TWeakGadget owner;

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        auto g = live(owner);
        if (!g) return;
        // Children are laid out again on every resize, from the shapes SetShape recorded.
        RelayoutChildren(g.get());
        // Only a window's client reports size changes, and only once the window is visible, so the
        // sizing CreateWindow does before the first show sends no event.
        if (g->impl->cls == GADGET_WINDOW && window()->isVisible()) emitFrom(owner, EVENT_WINDOWSIZE);
    }
};

class QvWindow : public QWidget {
public:
    QvWindow(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
    {
        // The client is laid out below the menu bar by doLayout; the bar itself is made only on
        // demand by menuBar.
        client = new QvClient(this);
    }
    TWeakGadget owner;
    QvClient* client;
    QMenuBar* bar = nullptr;
    // Disabled by the program: the client area and menu bar take no input and
    // the close box does nothing, while the windows this one owns (its child
    // windows) stay usable, as a dialog above a blocked main window must.
    bool blocked = false;
    // What had the keyboard in the window when it was blocked: disabling the
    // client takes the focus from it, and it gets it back when the window is
    // usable again (unless something else of the window took it meanwhile).
    QPointer<QWidget> focusBeforeBlock;

    void setBlocked(bool on)
    {
        // The focus is saved only on the change into the blocked state, and only if it lies inside
        // this window, so a second block call cannot overwrite the saved widget with nothing.
        if (on && !blocked) {
            QWidget* f = focusWidget();
            focusBeforeBlock = f && isAncestorOf(f) ? f : nullptr;
        }
        blocked = on;
        client->setEnabled(!on);
        if (bar) bar->setEnabled(!on);
        if (on) return;
        QWidget* now = focusWidget();
        // Focus goes back only if nothing else in the window took it meanwhile (no focus, or the
        // window itself) and the saved widget can still take it.
        if (focusBeforeBlock && (!now || now == this) && focusBeforeBlock->isEnabled() && focusBeforeBlock->isVisible())
            focusBeforeBlock->setFocus(Qt::OtherFocusReason);
        // Cleared so a later unblock cannot restore a stale widget.
        focusBeforeBlock = nullptr;
    }

    // Zero without a bar, so callers can add it to client heights unconditionally.
    int barHeight() const { return bar ? bar->sizeHint().height() : 0; }
    void doLayout()
    {
        int bh = barHeight();
        if (bar) bar->setGeometry(0, 0, width(), bh);
        // Clamped so a window shorter than its bar gets a client of height 0 rather than a
        // negative one.
        client->setGeometry(0, bh, width(), std::max(0, height() - bh));
    }
    QMenuBar* menuBar()
    {
        if (!bar) {
            bar = new QMenuBar(this);
            // Kept inside the window instead of a global system menu bar, so it takes space in the
            // window as doLayout assumes.
            bar->setNativeMenuBar(false);
            // Follows the current blocked state, so a bar made while the window is disabled is
            // disabled too.
            bar->setEnabled(!blocked);
            bar->show();
            // The window grows by the bar's height so the client keeps its size; a 400x300 window
            // with a 24-pixel bar becomes 400x324 and the client stays 400x300.
            resize(width(), height() + barHeight());
            doLayout();
        }
        return bar;
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        doLayout();
    }
    void moveEvent(QMoveEvent* e) override
    {
        QWidget::moveEvent(e);
        // Moves made while hidden, such as the initial placement in CreateWindow, emit nothing.
        if (isVisible()) emitFrom(owner, EVENT_WINDOWMOVE);
    }
    void closeEvent(QCloseEvent* e) override
    {
        e->ignore();   // the program decides
        // A blocked window drops the close request without telling the program.
        if (!blocked) emitFrom(owner, EVENT_WINDOWCLOSE);
    }
    void changeEvent(QEvent* e) override
    {
        QWidget::changeEvent(e);
        // Only gaining activation emits; losing it does not.
        if (e->type() == QEvent::ActivationChange && isActiveWindow()) emitFrom(owner, EVENT_WINDOWACTIVATE);
    }
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        // A drag is accepted only when it carries URLs and the window is not blocked; otherwise it
        // is refused and no drop follows.
        if (!blocked && e->mimeData()->hasUrls()) e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override
    {
        // Each local file of the drop becomes its own event carrying the path as a text object;
        // URLs that are not local files are skipped.
        for (const QUrl& u : e->mimeData()->urls()) {
            if (u.isLocalFile()) emitFrom(owner, EVENT_WINDOWACCEPT, 0, 0, 0, TTextObject::Create(FromQString(u.toLocalFile())));
        }
        e->acceptProposedAction();
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (blocked) return;
        // Return or Enter seeks a button of style BUTTON_OK, Escape one of BUTTON_CANCEL; any
        // other key goes to the default handling.
        int want = -1;
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) want = BUTTON_OK;
        if (e->key() == Qt::Key_Escape) want = BUTTON_CANCEL;
        auto g = live(owner);
        if (want < 0 || !g) return QWidget::keyPressEvent(e);
        // Depth-first through the children in order, skipping child windows so their buttons never
        // answer keys typed in this window; the first enabled, visible button of the wanted style
        // wins.
        std::function<TGadgetPtr(const TGadgetPtr&)> find = [&](const TGadgetPtr& p) -> TGadgetPtr {
            for (const auto& c : p->impl->children) {
                if (c->impl->cls == GADGET_WINDOW) continue;
                if (c->impl->cls == GADGET_BUTTON && c->impl->style == want && c->Enabled() && !c->Hidden()) return c;
                if (auto r = find(c)) return r;
            }
            return nullptr;
        };
        if (auto b = find(g)) {
            // Sent directly as the button's action event, with data 0, just as a click on a push
            // button reports.
            EmitEvent(TEvent::Create(EVENT_GADGETACTION, b));
            e->accept();
            return;
        }
        // No matching button, so the key goes on to the default handling.
        QWidget::keyPressEvent(e);
    }
};

class QvPanel : public QFrame {
public:
    // Used for plain and framed panels; the frame widget is also the client its children go in.
    explicit QvPanel(QWidget* parent) : QFrame(parent) {}
    TWeakGadget owner;
    // Set from PANEL_ACTIVE; only an active panel reports mouse presses and releases, others
    // behave as ordinary frames.
    bool active = false;

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QFrame::resizeEvent(e);
        if (auto g = live(owner)) RelayoutChildren(g.get());
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (!active) return QFrame::mousePressEvent(e);
        // 1 left, 2 right, 3 middle, 0 for any other, which emitButton drops.
        int b = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::RightButton ? 2 : e->button() == Qt::MiddleButton ? 3 : 0;
        emitButton(owner, EVENT_MOUSEDOWN, b, e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (!active) return QFrame::mouseReleaseEvent(e);
        int b = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::RightButton ? 2 : e->button() == Qt::MiddleButton ? 3 : 0;
        emitButton(owner, EVENT_MOUSEUP, b, e);
    }
};

// A panel framed with a title; its children live in the area inside the frame.
class QvGroup : public QGroupBox {
public:
    explicit QvGroup(QWidget* parent) : QGroupBox(parent)
    {
        // The client area: children are placed here, so they never overlap the frame or the title.
        inner = new QWidget(this);
    }
    TWeakGadget owner;
    QWidget* inner;

    // Places the inner area inside the frame and below the title; called at
    // once when the program sets the shape or title, so the client size is
    // right before the panel is ever shown.
    void doLayout()
    {
        QStyleOptionGroupBox opt;
        initStyleOption(&opt);
        QRect r = style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxContents, this);
        // A contents rectangle with no width or height leaves an empty inner area instead of a
        // negative one.
        inner->setGeometry(r.isValid() ? r : QRect(0, 0, 0, 0));
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QGroupBox::resizeEvent(e);
        doLayout();
        // The inner area is placed first because RelayoutChildren reads its size.
        if (auto g = live(owner)) RelayoutChildren(g.get());
    }
    void changeEvent(QEvent* e) override
    {
        QGroupBox::changeEvent(e);
        // A font or style change alters the title's height and the frame, so the inner area is
        // recomputed.
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) doLayout();
    }
};

class QvLineEdit : public QLineEdit {
public:
    explicit QvLineEdit(QWidget* parent) : QLineEdit(parent) {}
    TWeakGadget owner;

protected:
    // Reports the loss of focus after Qt's own handling of it.
    void focusOutEvent(QFocusEvent* e) override
    {
        QLineEdit::focusOutEvent(e);
        emitFrom(owner, EVENT_GADGETLOSTFOCUS);
    }
};

class QvTextEdit : public QTextEdit {
public:
    explicit QvTextEdit(QWidget* parent) : QTextEdit(parent) {}
    TWeakGadget owner;

protected:
    void focusOutEvent(QFocusEvent* e) override
    {
        QTextEdit::focusOutEvent(e);
        emitFrom(owner, EVENT_GADGETLOSTFOCUS);
    }
};

class QvLink : public QLabel {
public:
    // Shows a pointing hand over the link.
    explicit QvLink(QWidget* parent) : QLabel(parent) { setCursor(Qt::PointingHandCursor); }
    TWeakGadget owner;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        QLabel::mouseReleaseEvent(e);
        auto g = live(owner);
        // Only a left-button release inside the label counts, so pressing and then dragging off
        // the link cancels it.
        if (!g || e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint())) return;
        // Opens the URL stored at creation, then reports the action.
        OpenURL(g->impl->url);
        emitFrom(owner, EVENT_GADGETACTION);
    }
};

// Same mapping as the panel's: 1 left, 2 right, 3 middle, 0 for any other.
int buttonOf(Qt::MouseButton b)
{
    return b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : b == Qt::MiddleButton ? 3 : 0;
}

class QvCanvas : public QWidget {
public:
    explicit QvCanvas(QWidget* parent) : QWidget(parent)
    {
        // Strong focus lets clicks and Tab give the canvas the keyboard; mouse tracking reports
        // moves with no button held; opaque painting is possible because paintEvent covers the
        // whole area.
        setFocusPolicy(Qt::StrongFocus);
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    TWeakGadget owner;

protected:
    bool event(QEvent* e) override
    {
        // Tab belongs to the canvas, not to the focus chain.
        if (e->type() == QEvent::KeyPress) {
            // Caught here before QWidget::event, which would otherwise use Tab and Backtab to move
            // the focus, and passed straight to keyPressEvent.
            auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
                keyPressEvent(k);
                return true;
            }
        }
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent*) override
    {
        auto g = live(owner);
        QPainter p(this);
        if (!g) return;
        auto& im = *g->impl;
        // Black fills any part the image does not cover; a 300x200 image in a 400x300 canvas
        // leaves black strips on the right and bottom.
        if (im.front.isNull() || im.front.width() < width() || im.front.height() < height()) p.fillRect(rect(), Qt::black);
        if (!im.front.isNull()) p.drawImage(0, 0, im.front);
        // A paint caused by Redraw (flipping) or one with a request already pending asks for
        // nothing more.
        if (im.flipping || im.exposePending) return;
        // An expose the program did not cause: ask it to draw, outside of this paint.
        im.exposePending = true;
        // A zero-delay timer runs the program's paint handling after this paint returns, not
        // inside it; capturing the weak owner skips a gadget freed in between.
        QTimer::singleShot(0, this, [w = owner] {
            auto gg = live(w);
            if (!gg) return;
            // Cleared first so a later expose can schedule a new request.
            gg->impl->exposePending = false;
            // Like the system's paint message: one waiting paint event is enough.
            if (!EventQueued(EVENT_GADGETPAINT, gg)) EmitEvent(TEvent::Create(EVENT_GADGETPAINT, gg));
        });
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        auto g = live(owner);
        if (!g) return;
        // VirtualKeyOf gives 0 for keys it does not know; those send no down or up events but may
        // still send characters.
        int vk = VirtualKeyOf(e->key(), e->modifiers() & Qt::KeypadModifier, e->nativeScanCode());
        int mods = ModifiersOf(e->modifiers());
        auto& held = g->impl->heldKeys;
        if (vk) {
            // A repeat counts only if the key is already recorded as held; an auto-repeat whose
            // first press was not seen here is reported as a key-down.
            bool repeat = e->isAutoRepeat() && held.count(vk);
            emitFrom(owner, repeat ? EVENT_KEYREPEAT : EVENT_KEYDOWN, vk, 0, 0, nullptr, mods);
            held.insert(vk);
        }
        // Backspace, Tab, Return and Escape give control characters regardless of the key's text.
        int c = 0;
        switch (e->key()) {
        case Qt::Key_Backspace: c = CHAR_BACKSPACE; break;
        case Qt::Key_Tab: case Qt::Key_Backtab: c = CHAR_TAB; break;
        case Qt::Key_Return: case Qt::Key_Enter: c = CHAR_RETURN; break;
        case Qt::Key_Escape: c = CHAR_ESCAPE; break;
        default: break;
        }
        // Ctrl with a letter, without Alt, gives the matching control character counted from
        // CHAR_CTRL_A; Ctrl+C gives CHAR_CTRL_A + 2.
        if (!c && (e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & Qt::AltModifier) &&
            e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
            c = CHAR_CTRL_A + (e->key() - Qt::Key_A);
        if (c) {
            emitFrom(owner, EVENT_KEYCHAR, c, 0, 0, nullptr, mods);
        } else if (!(e->modifiers() & Qt::ControlModifier) || (e->modifiers() & Qt::AltModifier)) {
            for (char32_t cp : Utf8ToCodepoints(FromQString(e->text()))) {
                // Each code point of the key's text is its own event; codes below
                // CHAR_FIRST_PRINTABLE and CHAR_DELETE are dropped.
                if (cp >= CHAR_FIRST_PRINTABLE && cp != CHAR_DELETE)
                    emitFrom(owner, EVENT_KEYCHAR, int(cp), 0, 0, nullptr, mods);
            }
        }
        e->accept();
    }
    void keyReleaseEvent(QKeyEvent* e) override
    {
        auto g = live(owner);
        if (!g) return;
        // Ignoring auto-repeat releases keeps the key in the held set, so the next repeat press is
        // reported as EVENT_KEYREPEAT.
        if (e->isAutoRepeat()) return;   // the release half of a repeat
        int vk = VirtualKeyOf(e->key(), e->modifiers() & Qt::KeypadModifier, e->nativeScanCode());
        if (!vk) return;
        g->impl->heldKeys.erase(vk);
        emitFrom(owner, EVENT_KEYUP, vk, 0, 0, nullptr, ModifiersOf(e->modifiers()));
        e->accept();
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        QWidget::focusOutEvent(e);
        auto g = live(owner);
        if (!g) return;
        // Keys held while the focus leaves never see their release here.
        std::set<int> held;
        // Swapping empties the held set before emitting, so after focus returns the next press of
        // any key is a fresh key-down.
        held.swap(g->impl->heldKeys);
        // These synthetic releases carry no modifiers or position.
        for (int vk : held) emitFrom(owner, EVENT_KEYUP, vk);
        emitFrom(owner, EVENT_GADGETLOSTFOCUS);
    }
    void focusInEvent(QFocusEvent* e) override
    {
        QWidget::focusInEvent(e);
        emitFrom(owner, EVENT_GADGETGOTFOCUS);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        int b = buttonOf(e->button());
        emitButton(owner, EVENT_MOUSEDOWN, b, e);
    }
    // A double click is reported as a second press, so the program sees down, up, down, up.
    void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        int b = buttonOf(e->button());
        emitButton(owner, EVENT_MOUSEUP, b, e);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        emitFrom(owner, EVENT_MOUSEMOVE, 0, int(e->position().x()), int(e->position().y()), nullptr, ModifiersOf(e->modifiers()));
    }
    void wheelEvent(QWheelEvent* e) override
    {
        auto g = live(owner);
        if (!g) return;
        // Vertical motion is used; horizontal only when there is no vertical motion.
        int delta = e->angleDelta().y();
        if (delta == 0) delta = e->angleDelta().x();
        // The remainder carries over between events so small high-resolution deltas add up to
        // whole notches of 120: deltas 50, 50, 50 leave 50, then 100, then 150, which emits 1
        // notch and keeps 30. Division truncates toward zero, so -150 emits -1 and keeps -30.
        int& rest = g->impl->wheelRest;
        rest += delta;
        int notches = rest / 120;
        rest -= notches * 120;
        if (notches) emitFrom(owner, EVENT_MOUSEWHEEL, notches, int(e->position().x()), int(e->position().y()), nullptr, ModifiersOf(e->modifiers()));
        e->accept();
    }
    void enterEvent(QEnterEvent* e) override
    {
        // Entry reports the position; leaving reports none.
        emitFrom(owner, EVENT_MOUSEENTER, 0, int(e->position().x()), int(e->position().y()));
    }
    void leaveEvent(QEvent*) override { emitFrom(owner, EVENT_MOUSELEAVE); }
};

// ---- creation ---------------------------------------------------------------

TGadgetPtr newGadget(int cls, int style, const TGadgetPtr& parent)
{
    // The parent keeps each child alive through its children vector; the child keeps only a weak
    // link back.
    auto g = std::make_shared<TGadget>();
    g->impl->cls = cls;
    g->impl->style = style;
    if (parent) {
        g->impl->parent = parent;
        parent->impl->children.push_back(g);
    }
    allGadgets.push_back(g);
    // Once over 64 entries, expired weak entries are removed every 64th creation (at sizes 128,
    // 192 and so on), so the list does not grow without bound.
    if (allGadgets.size() > 64 && allGadgets.size() % 64 == 0) {
        allGadgets.erase(std::remove_if(allGadgets.begin(), allGadgets.end(), [](const TWeakGadget& w) { return w.expired(); }),
                         allGadgets.end());
    }
    return g;
}

// Leaf gadgets get no client, so GadgetClient returns null for them and prepareChild refuses them
// as parents. Only the main widget is mapped here; callers with a separate client widget map it
// themselves.
void attach(const TGadgetPtr& g, QWidget* widget, QWidget* client = nullptr)
{
    g->impl->widget = widget;
    g->impl->client = client;
    widgetMap[widget] = g;
}

// A child gadget: parent's client area, geometry, visible.
bool prepareChild(const TGadgetPtr& parent, const char* what)
{
    // The parent must exist, not be freed, and have a client area to hold the new widget.
    if (!parent || parent->impl->freed || !GadgetClient(parent)) {
        DebugLog(std::string("Cannot create ") + what + ": no parent");
        return false;
    }
    return true;
}

TGadgetPtr finishChild(const TGadgetPtr& g, int x, int y, int w, int h)
{
    // The shape is applied, and recorded for relayout, before the widget is first shown.
    g->SetShape(x, y, w, h);
    g->impl->widget->show();
    return g;
}

QSize clientSizeOf(const TGadget& g)
{
    // Containers report their client area's size, leaves their widget's; without any widget the
    // result is an invalid QSize.
    QWidget* c = g.impl->client ? g.impl->client.data() : g.impl->widget.data();
    return c ? c->size() : QSize();
}

void applyCaption(TGadget& g)
{
    QWidget* w = g.impl->widget;
    if (!w) return;
    // The stored text is converted by Shown each time, so RetranslateGadgets can reapply it.
    QString t = Shown(g.impl->text);
    switch (g.impl->cls) {
    case GADGET_WINDOW: w->setWindowTitle(t); break;
    case GADGET_BUTTON: static_cast<QAbstractButton*>(w)->setText(t); break;
    case GADGET_LABEL: case GADGET_HYPERLINK: static_cast<QLabel*>(w)->setText(t); break;
    case GADGET_PANEL:
        // Only group panels display a title; a plain panel ignores its caption. The title change
        // moves the contents area, so the inner area is placed again at once.
        if (auto* group = dynamic_cast<QvGroup*>(w)) {
            group->setTitle(t);
            group->doLayout();
        }
        break;
    default: break;
    }
}

void applyTooltip(TGadget& g)
{
    QWidget* w = g.impl->widget;
    if (!w) return;
    QString t = Shown(g.impl->tip);
    if (g.impl->cls == GADGET_SPLITTER) {
        auto* s = static_cast<QSplitter*>(w);
        // A two-pane splitter's visible handle is the one at index 1, between the panes, so it
        // gets the tooltip as well.
        if (s->count() > 1 && s->handle(1)) s->handle(1)->setToolTip(t);
    }
    w->setToolTip(t);
}

} // namespace

QIcon iconOf(const TGadget& g, int index)
{
    // A missing strip or an index out of range, such as -1, gives an empty icon, that is no icon.
    if (!g.impl->strip || index < 0 || index >= int(g.impl->strip->impl->icons.size())) return QIcon();
    return QIcon(g.impl->strip->impl->icons[size_t(index)]);
}

void applyItem(TGadget& g, int i)
{
    // The index must be valid for items; literal items are shown as they are, the others go
    // through Shown.
    const TGadgetItem& it = g.impl->items[size_t(i)];
    QWidget* w = g.impl->widget;
    if (!w) return;
    QString text = it.literal ? ToQString(it.text) : Shown(it.text);
    QString tip = it.literal ? ToQString(it.tip) : Shown(it.tip);
    // Only combo boxes and list boxes show items; other classes are left unchanged.
    if (g.impl->cls == GADGET_COMBOBOX) {
        auto* c = static_cast<QComboBox*>(w);
        c->setItemText(i, text);
        c->setItemIcon(i, iconOf(g, it.icon));
        c->setItemData(i, tip, Qt::ToolTipRole);
    } else if (g.impl->cls == GADGET_LISTBOX) {
        auto* l = static_cast<QListWidget*>(w);
        QListWidgetItem* li = l->item(i);
        // A row the list widget does not have yet is skipped.
        if (!li) return;
        li->setText(text);
        li->setIcon(iconOf(g, it.icon));
        li->setToolTip(tip);
    }
}

// ---- access -----------------------------------------------------------------

QWidget* GadgetWidget(const TGadgetPtr& g) { return g && g->impl ? g->impl->widget.data() : nullptr; }

QWidget* GadgetClient(const TGadgetPtr& g)
{
    if (!g || !g->impl) return nullptr;
    // Null for leaf gadgets, which were attached without a client.
    return g->impl->client ? g->impl->client.data() : nullptr;
}

TGadgetPtr GadgetOfWidget(QWidget* widget)
{
    auto it = widgetMap.find(widget);
    // Passing through live makes a stale entry for a freed gadget yield null.
    return it == widgetMap.end() ? nullptr : live(it->second);
}

void RetranslateGadgets()
{
    for (const auto& w : allGadgets) {
        auto g = live(w);
        if (!g) continue;
        // Each live gadget gets its caption (for caption classes), tooltip and items reapplied;
        // the items are set inside a TProgrammatic guard, as SetText does.
        if (isCaptionClass(g->impl->cls)) applyCaption(*g);
        applyTooltip(*g);
        TProgrammatic guard(*g);
        for (int i = 0; i < int(g->impl->items.size()); ++i) applyItem(*g, i);
    }
}

void RelayoutChildren(TGadget* g)
{
    if (!g || !g->impl) return;
    // Each managed child moves by the difference between this size and the parent size recorded
    // with its shape. Stretching uses both edges, right moves, neither centers by half: with a
    // recorded parent width of 400 and now 500, a child at x=10, w=100 anchored left and right
    // becomes w=200, anchored right moves to x=110, and with neither edge moves to x=60.
    QSize now = clientSizeOf(*g);
    for (const auto& c : g->impl->children) {
        auto& im = *c->impl;
        // Windows and unmanaged gadgets (such as splitter panes, which the splitter sizes) are not
        // placed here.
        if (!im.managed || im.freed || !im.widget || im.cls == GADGET_WINDOW) continue;
        int dw = now.width() - im.rpw, dh = now.height() - im.rph;
        // Every pass starts from the recorded shape, not the current geometry, so repeated resizes
        // do not accumulate rounding from the halving.
        int x = im.rx, w = im.rw, y = im.ry, h = im.rh;
        bool l = im.layout & LAYOUT_LEFT, r = im.layout & LAYOUT_RIGHT;
        bool t = im.layout & LAYOUT_TOP, b = im.layout & LAYOUT_BOTTOM;
        if (l && r) w += dw;
        else if (r) x += dw;
        else if (!l) x += dw / 2;
        if (t && b) h += dh;
        else if (b) y += dh;
        else if (!t) y += dh / 2;
        // Negative results, from shrinking below the recorded size, are clamped to zero.
        im.widget->setGeometry(x, y, std::max(0, w), std::max(0, h));
    }
}

std::vector<TGadgetPtr> OpenWindows()
{
    std::vector<TGadgetPtr> out;
    // Only windows not yet freed; the copies keep them alive for the caller.
    for (const auto& w : topWindows) if (!w->impl->freed) out.push_back(w);
    return out;
}

TGadgetPtr FocusedGadget()
{
    // Walks up from the focused widget to the first one mapped to a gadget, so focus on an inner
    // widget of a composite widget reports the gadget that owns it.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto g = GadgetOfWidget(w)) return g;
    }
    return nullptr;
}

// ---- create -----------------------------------------------------------------

TGadgetPtr CreateWindow(const std::string& title, int x, int y, int w, int h, const TGadgetPtr& parent, int style)
{
    InitGui();
    // WINDOW_TOOL replaces the normal window type; without WINDOW_TITLEBAR the window has no
    // frame.
    Qt::WindowFlags flags = Qt::Window;
    if (style & WINDOW_TOOL) flags = Qt::Tool;
    if (!(style & WINDOW_TITLEBAR)) flags |= Qt::FramelessWindowHint;
    QWidget* parentWidget = parent && !parent->impl->freed ? parent->impl->widget.data() : nullptr;
    // Any gadget may be given as parent; the new window is owned by the top-level window
    // containing its widget.
    if (parentWidget) parentWidget = parentWidget->window();
    auto* win = new QvWindow(parentWidget, flags);
    // The parent link is kept only when a live parent widget was found, otherwise the window is
    // parentless.
    auto g = newGadget(GADGET_WINDOW, style, parent && parentWidget ? parent : nullptr);
    // Not managed, so a parent's RelayoutChildren never places it.
    g->impl->managed = false;
    win->owner = g;
    win->client->owner = g;
    attach(g, win, win->client);
    // The client is mapped too, so FocusedGadget walking up through the client finds the window.
    widgetMap[win->client] = g;
    if (style & WINDOW_ACCEPTFILES) win->setAcceptDrops(true);
    if (style & WINDOW_MENU) win->menuBar();
    g->impl->text = title;
    applyCaption(*g);
    // The size is set before centering, so centering uses the final size.
    g->SetShape(x, y, w, h);
    if (style & WINDOW_CENTER) {
        QRect area;
        if (parentWidget) area = parentWidget->frameGeometry();
        else if (auto* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
        // Centers over the parent window's frame, or over the primary screen's free area when
        // there is no parent.
        win->move(area.center().x() - win->width() / 2, area.center().y() - win->height() / 2);
    }
    // This entry is the strong reference that keeps the window alive.
    topWindows.push_back(g);
    if (!(style & WINDOW_HIDDEN)) win->show();
    return g;
}

TGadgetPtr CreatePanel(int x, int y, int w, int h, const TGadgetPtr& parent, int style)
{
    if (!prepareChild(parent, "panel")) return nullptr;
    auto* p = new QvPanel(GadgetClient(parent));
    auto g = newGadget(GADGET_PANEL, style, parent);
    p->owner = g;
    p->active = style & PANEL_ACTIVE;
    if (style & PANEL_BORDER) p->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // When both flags are given, raised replaces sunken.
    if (style & PANEL_RAISED) p->setFrameStyle(QFrame::Panel | QFrame::Raised);
    attach(g, p, p);
    return finishChild(g, x, y, w, h);
}

TGadgetPtr CreateGroupPanel(const std::string& title, int x, int y, int w, int h, const TGadgetPtr& parent)
{
    if (!prepareChild(parent, "group panel")) return nullptr;
    auto* p = new QvGroup(GadgetClient(parent));
    auto g = newGadget(GADGET_PANEL, 0, parent);
    p->owner = g;
    attach(g, p, p->inner);
    // The inner area is mapped too, so focus inside it resolves to the group panel.
    widgetMap[p->inner] = g;
    // Sets the title and places the inner area before the first shape is set.
    g->SetText(title);
    return finishChild(g, x, y, w, h);
}

TGadgetPtr CreateButton(const std::string& text, int x, int y, int w, int h, const TGadgetPtr& parent, int style)
{
    if (!prepareChild(parent, "button")) return nullptr;
    QWidget* client = GadgetClient(parent);
    QAbstractButton* b;
    // The style is compared as a single value, not as flags; any other value gives a push button.
    if (style == BUTTON_CHECKBOX) b = new QCheckBox(client);
    else if (style == BUTTON_RADIO) b = new QRadioButton(client);
    else b = new QPushButton(client);
    // An OK-style button is the dialog's default push button.
    if (style == BUTTON_OK) static_cast<QPushButton*>(b)->setDefault(true);
    auto g = newGadget(GADGET_BUTTON, style, parent);
    attach(g, b);
    TWeakGadget wg = g;
    // Checkable buttons report 1 when checked and 0 when not; push buttons report 0.
    QObject::connect(b, &QAbstractButton::clicked, [wg, b](bool checked) {
        emitFrom(wg, EVENT_GADGETACTION, b->isCheckable() ? (checked ? 1 : 0) : 0);
    });
    g->SetText(text);
    return finishChild(g, x, y, w, h);
}

TGadgetPtr CreateLabel(const std::string& text, int x, int y, int w, int h, const TGadgetPtr& parent, int style)
{
    if (!prepareChild(parent, "label")) return nullptr;
    auto* l = new QLabel(GadgetClient(parent));
    l->setTextFormat(Qt::PlainText);
    Qt::Alignment a = Qt::AlignVCenter | Qt::AlignLeft;
    if (style & LABEL_RIGHT) a = Qt::AlignVCenter | Qt::AlignRight;
    // When both are given, center replaces right alignment.
    if (style & LABEL_CENTER) a = Qt::AlignCenter;
    l->setAlignment(a);
    l->setWordWrap(true);
    if (style & LABEL_FRAME) l->setFrameStyle(QFrame::Box | QFrame::Plain);
    // When both are given, the sunken frame replaces the plain one.
    if (style & LABEL_SUNKENFRAME) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto g = newGadget(GADGET_LABEL, style, parent);
    attach(g, l);
    g->SetText(text);
    return finishChild(g, x, y, w, h);
}

TGadgetPtr CreateTextField(int x, int y, int w, int h, const TGadgetPtr& parent, int style)
{
    if (!prepareChild(parent, "text field")) return nullptr;
    auto* f = new QvLineEdit(GadgetClient(parent));
    if (style & TEXTFIELD_PASSWORD) f->setEchoMode(QLineEdit::Password);
    auto g = newGadget(GADGET_TEXTFIELD, style, parent);
    f->owner = g;
    attach(g, f);
    TWeakGadget wg = g;
    // textEdited fires only on user edits, not on setText, so programmatic changes need no guard
    // here.
    QObject::connect(f, &QLineEdit::textEdited, [wg](const QString&) { emitFrom(wg, EVENT_GADGETACTION); });
    return finishChild(g, x, y, w, h);
}

TGadgetPtr CreateTextArea(int x, int y, int w, int h, const TGadgetPtr& parent, int style)
{
    if (!prepareChild(parent, "text area")) return nullptr;
    auto* t = new QvTextEdit(GadgetClient(parent));
    t->setAcceptRichText(false);
    t->setLineWrapMode((style & TEXTAREA_WORDWRAP) ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
    t->setReadOnly(style & TEXTAREA_READONLY);
    auto g = newGadget(GADGET_TEXTAREA, style, parent);
    t->owner = g;
    attach(g, t);
    TWeakGadget wg = g;
    // textChanged fires on programmatic changes too, so those are filtered out by the
    // programmaticChange flag.
    QObject::connect(t, &QTextEdit::textChanged, [wg] {
        auto gg = live(wg);
        if (gg && !gg->impl->programmaticChange) emitFrom(wg, EVENT_GADGETACTION);
    });
    return finishChild(g, x, y, w, h);
}

TGadgetPtr CreateComboBox(int x, int y, int w, int h, const TGadgetPtr& parent, int style)
{
    if (!prepareChild(parent, "combo box")) return nullptr;
    auto* c = new QComboBox(GadgetClient(parent));
    c->setEditable(style & COMBOBOX_EDITABLE);
    auto g = newGadget(GADGET_COMBOBOX, style, parent);
    attach(g, c);
    TWeakGadget wg = g;
    // activated fires only on a user choice and carries the chosen index.
    QObject::connect(c, &QComboBox::activated, [wg](int index) { emitFrom(wg, EVENT_GADGETACTION, index); });
    return finishChild(g, x, y, w, h);
}

TGadgetPtr CreateListBox(int x, int y, int w, int h, const TGadgetPtr& parent, int style)
{
    if (!prepareChild(parent, "list box")) return nullptr;
    auto* l = new QListWidget(GadgetClient(parent));
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    auto g = newGadget(GADGET_LISTBOX, style, parent);
    attach(g, l);
    TWeakGadget wg = g;
    // currentRowChanged fires on programmatic changes too, hence the flag check; the row is -1
    // when nothing is current.
    QObject::connect(l, &QListWidget::currentRowChanged, [wg](int row) {
        auto gg = live(wg);
        if (gg && !gg->impl->programmaticChange) emitFrom(wg, EVENT_GADGETSELECT, row);
    });
    // Activation reports the activated item's row as the action's data.
    QObject::connect(l, &QListWidget::itemActivated, [wg, l](QListWidgetItem* item) {
        emitFrom(wg, EVENT_GADGETACTION, l->row(item));
    });
    return finishChild(g, x, y, w, h);
}

TGadgetPtr CreateSlider(int x, int y, int w, int h, const TGadgetPtr& parent, int style)
{
    if (!prepareChild(parent, "slider")) return nullptr;
    Qt::Orientation o = (style & SLIDER_VERTICAL) ? Qt::Vertical : Qt::Horizontal;
    QAbstractSlider* s;
    // A trackbar is a slider with a tick at every step; otherwise a scroll bar is used.
    if (style & SLIDER_TRACKBAR) {
        auto* t = new QSlider(o, GadgetClient(parent));
        t->setTickPosition(QSlider::TicksBelow);
        t->setTickInterval(1);
        s = t;
    } else {
        s = new QScrollBar(o, GadgetClient(parent));
    }
    auto g = newGadget(GADGET_SLIDER, style, parent);
    attach(g, s);
    TWeakGadget wg = g;
    // valueChanged fires on programmatic changes too, hence the flag check.
    QObject::connect(s, &QAbstractSlider::valueChanged, [wg](int value) {
        auto gg = live(wg);
        if (gg && !gg->impl->programmaticChange) emitFrom(wg, EVENT_GADGETACTION, value);
    });
    return finishChild(g, x, y, w, h);
}

TGadgetPtr CreateProgBar(int x, int y, int w, int h, const TGadgetPtr& parent, int style)
{
    if (!prepareChild(parent, "progress bar")) return nullptr;
    auto* p = new QProgressBar(GadgetClient(parent));
    // A fixed range of 0 to 1000 with no text shown.
    p->setRange(0, 1000);
    p->setValue(0);
    p->setTextVisible(false);
    auto g = newGadget(GADGET_PROGBAR, style, parent);
    attach(g, p);
    return finishChild(g, x, y, w, h);
}

TGadgetPtr CreateHyperlink(const std::string& url, int x, int y, int w, int h, const TGadgetPtr& parent, int style,
                           const std::string& text)
{
    if (!prepareChild(parent, "hyperlink")) return nullptr;
    auto* l = new QvLink(GadgetClient(parent));
    l->setTextFormat(Qt::PlainText);
    l->setAlignment((style & LABEL_CENTER) ? Qt::AlignCenter : (style & LABEL_RIGHT) ? (Qt::AlignRight | Qt::AlignVCenter)
                                                                                   : (Qt::AlignLeft | Qt::AlignVCenter));
    QFont f = l->font();
    f.setUnderline(true);
    l->setFont(f);
    auto g = newGadget(GADGET_HYPERLINK, style, parent);
    l->owner = g;
    attach(g, l);
    g->impl->url = url;
    // With no text given, the URL itself is shown.
    g->SetText(text.empty() ? url : text);
    return finishChild(g, x, y, w, h);
}

TGadgetPtr CreateSplitter(int x, int y, int w, int h, const TGadgetPtr& parent, int style)
{
    if (!prepareChild(parent, "splitter")) return nullptr;
    // SPLIT_HORIZONTAL gives Qt::Vertical, placing the two panes one above the other; any other
    // style places them side by side.
    auto* s = new QSplitter(style == SPLIT_HORIZONTAL ? Qt::Vertical : Qt::Horizontal, GadgetClient(parent));
    // Neither pane can be dragged down to nothing.
    s->setChildrenCollapsible(false);
    auto g = newGadget(GADGET_SPLITTER, style, parent);
    attach(g, s);
    // Exactly two panes, children of the splitter gadget and unmanaged because the splitter sizes
    // them; splitPanels keeps them in order.
    for (int i = 0; i < 2; ++i) {
        auto* p = new QvPanel(s);
        auto pg = newGadget(GADGET_PANEL, 0, g);
        pg->impl->managed = false;
        p->owner = pg;
        attach(pg, p, p);
        s->addWidget(p);
        g->impl->splitPanels.push_back(pg);
    }
    return finishChild(g, x, y, w, h);
}

TGadgetPtr CreateHTMLView(int x, int y, int w, int h, const TGadgetPtr& parent, int style)
{
    if (!prepareChild(parent, "HTML view")) return nullptr;
    auto* b = new QTextBrowser(GadgetClient(parent));
    // Clicked links open outside the program.
    b->setOpenExternalLinks(true);
    auto g = newGadget(GADGET_HTMLVIEW, style, parent);
    attach(g, b);
    return finishChild(g, x, y, w, h);
}

TGadgetPtr CreateCanvas(int x, int y, int w, int h, const TGadgetPtr& parent, int style)
{
    if (!prepareChild(parent, "canvas")) return nullptr;
    auto* c = new QvCanvas(GadgetClient(parent));
    auto g = newGadget(GADGET_CANVAS, style, parent);
    c->owner = g;
    attach(g, c);
    return finishChild(g, x, y, w, h);
}

// ---- common -----------------------------------------------------------------

TGadget::TGadget() : impl(std::make_unique<Impl>()) { impl->self = this; }

// Runs when the last strong reference goes.
TGadget::~TGadget()
{
    if (!impl) return;
    if (impl->widget) widgetMap.erase(impl->widget.data());
    if (impl->client) widgetMap.erase(impl->client.data());
    // A gadget never freed and without a live parent (whose widget would otherwise own this one as
    // a Qt child) has its widget hidden and queued for deletion, but only while the application
    // object still exists.
    if (!impl->freed && impl->widget && QCoreApplication::instance() && !impl->parent.lock()) {
        impl->widget->hide();
        impl->widget->deleteLater();
    }
}

int TGadget::GadgetClass() const { return impl->cls; }
TGadgetPtr TGadget::Parent() const { return impl->parent.lock(); }
std::vector<TGadgetPtr> TGadget::Children() const { return impl->children; }
bool TGadget::Freed() const { return impl->freed; }

void TGadget::Free()
{
    // Freeing twice does nothing.
    if (impl->freed) return;
    impl->freed = true;
    // Held to find this gadget in the parent's children and in topWindows, and to keep it alive
    // while those removals may drop its last other references.
    auto self = std::static_pointer_cast<TGadget>(shared_from_this());
    // Iterates a copy because the children are freed here and the vector is cleared next.
    auto children = impl->children;
    for (const auto& c : children) c->Free();
    impl->children.clear();
    impl->splitPanels.clear();
    impl->windowMenu.reset();
    if (auto p = impl->parent.lock()) {
        auto& pc = p->impl->children;
        pc.erase(std::remove(pc.begin(), pc.end(), self), pc.end());
    }
    topWindows.erase(std::remove(topWindows.begin(), topWindows.end(), self), topWindows.end());
    if (impl->widget) {
        widgetMap.erase(impl->widget.data());
        if (impl->client) widgetMap.erase(impl->client.data());
        impl->widget->hide();
        // Deletion is deferred, so Free may be called from within a handler of this very widget.
        impl->widget->deleteLater();
    }
}

void TGadget::SetShape(int x, int y, int w, int h)
{
    QWidget* wd = impl->widget;
    if (!wd) return;
    if (impl->cls == GADGET_WINDOW) {
        auto* win = static_cast<QvWindow*>(wd);
        // With WINDOW_CLIENTCOORDS the height is the client's, and the bar is added: 300 with a
        // 24-pixel bar gives 324. A window not resizable gets a fixed size.
        int ch = (impl->style & WINDOW_CLIENTCOORDS) ? h + win->barHeight() : h;
        if (!(impl->style & WINDOW_RESIZABLE)) win->setFixedSize(w, ch);
        else win->resize(w, ch);
        win->move(x, y);
        win->doLayout();
        return;
    }
    // Negative sizes are clamped for the widget, but the shape is recorded as given, together with
    // the parent's current client size, as RelayoutChildren's reference.
    wd->setGeometry(x, y, std::max(0, w), std::max(0, h));
    if (auto* group = dynamic_cast<QvGroup*>(wd)) group->doLayout();
    impl->rx = x;
    impl->ry = y;
    impl->rw = w;
    impl->rh = h;
    if (auto p = impl->parent.lock()) {
        QSize ps = clientSizeOf(*p);
        impl->rpw = ps.width();
        impl->rph = ps.height();
    }
}

// A window's x() is its frame position on screen; a child's geometry is relative to its parent's
// client.
int TGadget::X() const { return impl->widget ? (impl->cls == GADGET_WINDOW ? impl->widget->x() : impl->widget->geometry().x()) : 0; }
int TGadget::Y() const { return impl->widget ? (impl->cls == GADGET_WINDOW ? impl->widget->y() : impl->widget->geometry().y()) : 0; }
int TGadget::Width() const { return impl->widget ? impl->widget->width() : 0; }
int TGadget::Height() const { return impl->widget ? impl->widget->height() : 0; }
int TGadget::ClientWidth() const { return clientSizeOf(*this).width(); }
int TGadget::ClientHeight() const { return clientSizeOf(*this).height(); }

void TGadget::SetLayout(int edges)
{
    impl->layout = edges;
    if (impl->widget && impl->cls != GADGET_WINDOW) {
        QRect r = impl->widget->geometry();
        // Records the current geometry again as the reference, so the new edges apply from the
        // present size on.
        SetShape(r.x(), r.y(), r.width(), r.height());
    }
}

void TGadget::Show()
{
    if (!impl->widget) return;
    impl->widget->show();
}

void TGadget::Hide()
{
    if (impl->widget) impl->widget->hide();
}

bool TGadget::Hidden() const { return !impl->widget || !impl->widget->isVisible(); }

void TGadget::Enable() { SetEnabled(true); }
void TGadget::Disable() { SetEnabled(false); }

void TGadget::SetEnabled(bool on)
{
    // Recorded even without a widget, and returned by Enabled regardless of what Qt reports.
    impl->enabled = on;
    if (!impl->widget) return;
    // Qt's own disabling of a window would reach the windows it owns too.
    if (impl->cls == GADGET_WINDOW) static_cast<QvWindow*>(impl->widget.data())->setBlocked(!on);
    else impl->widget->setEnabled(on);
}

bool TGadget::Enabled() const { return impl->enabled; }

void TGadget::Activate()
{
    QWidget* w = impl->widget;
    if (!w) return;
    if (impl->cls == GADGET_WINDOW) {
        // A hidden window is shown, raised and activated; any other gadget just takes the keyboard
        // focus.
        if (!w->isVisible()) w->show();
        w->raise();
        w->activateWindow();
    } else {
        w->setFocus(Qt::OtherFocusReason);
    }
}

bool TGadget::HasFocus() const { return impl->widget && impl->widget->hasFocus(); }

void TGadget::Redraw()
{
    QWidget* w = impl->widget;
    if (!w) return;
    if (impl->cls == GADGET_CANVAS) {
        // A canvas repaints at once with flipping set, so its paintEvent does not schedule a paint
        // request back to the program; other gadgets repaint later.
        impl->flipping = true;
        w->repaint();
        impl->flipping = false;
    } else {
        w->update();
    }
}

void TGadget::SetText(const std::string& text)
{
    QWidget* w = impl->widget;
    if (!w) return;
    // Widget signals caused by these changes are marked programmatic for the whole call.
    TProgrammatic guard(*this);
    switch (impl->cls) {
    case GADGET_TEXTFIELD: static_cast<QLineEdit*>(w)->setText(ToQString(text)); return;
    case GADGET_TEXTAREA: static_cast<QTextEdit*>(w)->setPlainText(ToQString(text)); return;
    case GADGET_COMBOBOX: {
        auto* c = static_cast<QComboBox*>(w);
        // A non-editable combo box ignores the text.
        if (c->isEditable()) c->setEditText(ToQString(text));
        return;
    }
    case GADGET_HTMLVIEW: static_cast<QTextBrowser*>(w)->setHtml(ToQString(text)); return;
    default: break;
    }
    // Other classes store the text as their caption and display it; the content classes above do
    // not store it.
    impl->text = text;
    applyCaption(*this);
}

std::string TGadget::Text() const
{
    QWidget* w = impl->widget;
    if (!w) return impl->text;
    // Text fields, text areas and combo boxes are read live from the widget; the rest return the
    // stored text.
    switch (impl->cls) {
    case GADGET_TEXTFIELD: return FromQString(static_cast<QLineEdit*>(w)->text());
    case GADGET_TEXTAREA: return FromQString(static_cast<QTextEdit*>(w)->toPlainText());
    case GADGET_COMBOBOX: return FromQString(static_cast<QComboBox*>(w)->currentText());
    default: return impl->text;
    }
}

void TGadget::SetTooltip(const std::string& text)
{
    impl->tip = text;
    applyTooltip(*this);
}

std::string TGadget::Tooltip() const { return impl->tip; }

void TGadget::SetFont(int sizePt, int style, bool monospaced)
{
    QWidget* w = impl->widget;
    if (!w) return;
    // Monospaced text starts from the system's fixed font, others from the widget's own; the size
    // changes only when positive.
    QFont f = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : w->font();
    if (sizePt > 0) f.setPointSize(sizePt);
    f.setBold(style & FONT_BOLD);
    f.setItalic(style & FONT_ITALIC);
    // Hyperlinks stay underlined whatever the style.
    f.setUnderline((style & FONT_UNDERLINE) || impl->cls == GADGET_HYPERLINK);
    f.setStrikeOut(style & FONT_STRIKETHROUGH);
    w->setFont(f);
}

void TGadget::SetTextColor(int r, int g, int b)
{
    QWidget* w = impl->widget;
    if (!w) return;
    QPalette p = w->palette();
    QColor c(r, g, b);
    // Setting three roles colors the text of labels, editors and buttons alike.
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    w->setPalette(p);
}

void TGadget::SetColor(int r, int g, int b)
{
    // Containers are colored through their client; the fill flag makes plain widgets paint the
    // background, and a text edit's viewport needs it too.
    QWidget* w = impl->client ? impl->client.data() : impl->widget.data();
    if (!w) return;
    QPalette p = w->palette();
    QColor c(r, g, b);
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
    if (auto* t = qobject_cast<QTextEdit*>(w)) t->viewport()->setAutoFillBackground(true);
}

void TGadget::SetPointer(int shape)
{
    QWidget* w = impl->widget;
    if (!w) return;
    if (shape == POINTER_DEFAULT) w->unsetCursor();
    else w->setCursor(CursorShapeOf(shape));
}

void TGadget::SetAlpha(float alpha)
{
    // Only windows have an opacity; the value is clamped to 0 through 1.
    if (impl->widget && impl->cls == GADGET_WINDOW) impl->widget->setWindowOpacity(std::clamp(alpha, 0.0f, 1.0f));
}

void TGadget::SetButtonState(bool checked)
{
    if (impl->cls != GADGET_BUTTON || !impl->widget) return;
    auto* b = static_cast<QAbstractButton*>(impl->widget.data());
    // Buttons that are not checkable ignore the call.
    if (b->isCheckable()) b->setChecked(checked);
}

bool TGadget::ButtonState() const
{
    if (impl->cls != GADGET_BUTTON || !impl->widget) return false;
    return static_cast<QAbstractButton*>(impl->widget.data())->isChecked();
}

// ---- windows ----------------------------------------------------------------

void TGadget::SetMinSize(int clientW, int clientH)
{
    if (impl->cls != GADGET_WINDOW || !impl->widget) return;
    auto* win = static_cast<QvWindow*>(impl->widget.data());
    // The minimum is given for the client, so the menu bar's height is added to it.
    win->setMinimumSize(clientW, clientH + win->barHeight());
}

void TGadget::Maximize()
{
    if (impl->cls != GADGET_WINDOW || !impl->widget) return;
    // Maximizing clears the minimized state; restoring clears both.
    impl->widget->setWindowState((impl->widget->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void TGadget::Minimize()
{
    if (impl->cls != GADGET_WINDOW || !impl->widget) return;
    impl->widget->setWindowState(impl->widget->windowState() | Qt::WindowMinimized);
}

void TGadget::Restore()
{
    if (impl->cls != GADGET_WINDOW || !impl->widget) return;
    impl->widget->setWindowState(impl->widget->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
}

bool TGadget::Maximized() const { return impl->widget && (impl->widget->windowState() & Qt::WindowMaximized); }
bool TGadget::Minimized() const { return impl->widget && (impl->widget->windowState() & Qt::WindowMinimized); }

void TGadget::SetIcon(const uint8_t* rgba, int width, int height)
{
    if (impl->cls != GADGET_WINDOW || !impl->widget || !rgba || width <= 0 || height <= 0) return;
    // The buffer must hold width*height*4 bytes; the image only wraps it, so a copy is made before
    // the caller's buffer can go away.
    QImage img(rgba, width, height, width * 4, QImage::Format_RGBA8888);
    impl->widget->setWindowIcon(QIcon(QPixmap::fromImage(img.copy())));
}

int TGadget::IconWidth() const
{
    if (impl->cls != GADGET_WINDOW || !impl->widget) return 0;
    const QIcon icon = impl->widget->windowIcon();
    const auto sizes = icon.availableSizes();
    // The width of the first available size of the icon, or 0 without one.
    return sizes.isEmpty() ? 0 : sizes.first().width();
}

// ---- shutdown -----------------------------------------------------------------

void ShutdownGui()
{
    // Iterates a copy because Free removes each window from topWindows.
    auto windows = topWindows;
    for (const auto& w : windows) w->Free();
    // Runs the queued widget deletions now, before the application goes away.
    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
