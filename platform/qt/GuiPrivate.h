// Inside view of the Qt GUI layer: shared by its .cpp files, and by tests
// that drive the widgets with Qt's own test events. Not for program code.
#pragma once
#include "platform/qt/Gui.h"

#include <QIcon>
#include <QImage>
#include <QInputEvent>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <set>

QString ToQString(const std::string& utf8);
std::string FromQString(const QString& text);
// The text as shown: keys resolved in the current language.
QString Shown(const std::string& raw);

// The widget behind a gadget (the window itself for windows), or null.
QWidget* GadgetWidget(const TGadgetPtr& gadget);
// The widget children are placed in (a window's client area, a panel).
QWidget* GadgetClient(const TGadgetPtr& gadget);
// The gadget a widget belongs to, or null.
TGadgetPtr GadgetOfWidget(QWidget* widget);
QAction* MenuItemAction(const TMenuItemPtr& item);
QMenu* MenuItemMenu(const TMenuItemPtr& item);

Qt::CursorShape CursorShapeOf(int shape);
// Modifier flags (MODIFIER_*) of Qt keyboard modifiers.
int ModifiersOf(Qt::KeyboardModifiers mods);
// When the window system says a key or button event happened, on the
// MilliSecs() clock (one TInputClock for all input); 0 when it is not stamped.
int64_t InputTime(const QInputEvent& e);
// The time of the key whose combination is triggering this action now (0
// when the action is not being triggered by its key combination); taking it
// clears it.
int64_t TakeShortcutTime(const QAction* action);

struct TIconStrip::Impl {
    std::vector<QPixmap> icons;
    int size = 0;
};

struct TGadgetItem {
    std::string text, tip;
    int icon = -1;
    TGuiObjectPtr extra;
    bool literal = false;   // shown as written (GADGETITEM_LITERAL)
};

struct TGadget::Impl {
    TGadget* self = nullptr;
    int cls = 0;
    int style = 0;
    QPointer<QWidget> widget;
    QPointer<QWidget> client;
    std::weak_ptr<TGadget> parent;
    std::vector<TGadgetPtr> children;
    bool freed = false;
    bool enabled = true;
    bool managed = true;   // placed by our layout (not inside a splitter, not a window)
    std::string text, tip;
    int layout = LAYOUT_LEFT | LAYOUT_TOP;
    int rx = 0, ry = 0, rw = 0, rh = 0, rpw = 0, rph = 0;   // shape and parent size when it was set
    std::vector<TGadgetItem> items;
    TIconStripPtr strip;
    std::string url;
    TMenuItemPtr windowMenu;
    std::vector<TGadgetPtr> splitPanels;
    // canvas
    QImage front;
    int flips = 0;
    bool flipping = false;
    bool exposePending = false;
    std::set<int> heldKeys;
    int wheelRest = 0;
    // window
    bool maximizedState = false;
    int programmaticChange = 0;   // >0 while the program changes a gadget (no action events)
};

struct TMenuItem::Impl {
    TMenuItem* self = nullptr;
    QPointer<QAction> action;
    QPointer<QMenu> menu;           // its submenu (or the pop-up root's menu)
    QWidget* bar = nullptr;         // the menu bar when this is a window's root
    std::weak_ptr<TMenuItem> parent;
    std::vector<TMenuItemPtr> children;
    std::string text;
    bool checked = false, checkable = false, enabled = true, separator = false, root = false;
};

// ---- shared by the gadget files --------------------------------------------------

// The icon at index of the gadget's icon strip; an empty icon without one.
QIcon iconOf(const TGadget& g, int index);
// Shows item i of a combo box or list box as stored (text, icon, tip).
void applyItem(TGadget& g, int i);
// Marks a change the program makes to a gadget while alive: no action events.
struct TProgrammatic {
    explicit TProgrammatic(TGadget& g) : g_(g) { ++g_.impl->programmaticChange; }
    ~TProgrammatic() { --g_.impl->programmaticChange; }
    TGadget& g_;
};

// Re-resolves the texts of every open gadget and menu item.
void RetranslateGadgets();
void RetranslateMenus();
// Applies the anchors of every managed child of a gadget after its client resized.
void RelayoutChildren(TGadget* gadget);
// Set while a pop-up menu runs: triggered actions are reported after it closes.
extern bool popupRunning;
