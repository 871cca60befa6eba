/*
 * Builds menu trees of TMenuItem objects over Qt QAction and QMenu objects. A root is either a
 * pop-up with its own parentless QMenu or a window's menu bar; every other item gets a QAction in
 * its parent's host widget, and a parent's submenu is made the first time it gets a child. A
 * triggered action becomes an EVENT_MENUACTION event, except while a pop-up runs: then
 * PopupWindowMenu reports the chosen item after exec returns. Each item is also listed weakly so
 * that RetranslateMenus can re-resolve all texts, and Free tears down a subtree and schedules its
 * Qt objects for deletion.
 */
#include "platform/qt/GuiPrivate.h"
#include "platform/EndSignals.h"

#include <QAction>
#include <QCursor>
#include <QKeySequence>
#include <QMenuBar>

#include <algorithm>
#include <functional>

bool popupRunning = false;

namespace {

// Weak pointers, so the list never keeps an item alive; RetranslateMenus reads it, and newItem
// prunes expired entries from it.
std::vector<std::weak_ptr<TMenuItem>> allItems;

TMenuItemPtr newItem()
{
    auto m = std::make_shared<TMenuItem>();
    allItems.push_back(m);
    // Prunes only at sizes 512, 768 and so on. If 300 of 512 entries have expired, the list
    // shrinks to 212, and the next prune waits until it grows back to 512.
    if (allItems.size() > 256 && allItems.size() % 256 == 0) {
        allItems.erase(std::remove_if(allItems.begin(), allItems.end(), [](const auto& w) { return w.expired(); }),
                       allItems.end());
    }
    return m;
}

void applyText(TMenuItem& m)
{
    // Separators keep no text; the submenu title is kept equal to the item's text.
    if (m.impl->action && !m.impl->separator) m.impl->action->setText(Shown(m.impl->text));
    if (m.impl->menu) m.impl->menu->setTitle(Shown(m.impl->text));
}

// The QMenu an item's children go into, made on first use.
QMenu* childMenuOf(const TMenuItemPtr& parent)
{
    // An item with neither menu nor action (a window root) gets null. The new QMenu is a Qt child
    // of the widget that holds the item's action, so it is deleted along with that widget.
    auto& im = *parent->impl;
    if (im.menu) return im.menu;
    if (!im.action) return nullptr;
    QWidget* host = qobject_cast<QWidget*>(im.action->parent());
    auto* m = new QMenu(host);
    m->setTitle(Shown(im.text));
    QObject::connect(m, &QMenu::aboutToShow, [] { RunIdleHook(); });
    im.action->setMenu(m);
    im.menu = m;
    return m;
}

// Depth-first search by pointer identity; null when the action is not under root.
TMenuItemPtr findByAction(const TMenuItemPtr& root, QAction* a)
{
    for (const auto& c : root->impl->children) {
        if (c->impl->action == a) return c;
        if (auto r = findByAction(c, a)) return r;
    }
    return nullptr;
}

} // namespace

QAction* MenuItemAction(const TMenuItemPtr& item) { return item ? item->impl->action.data() : nullptr; }
QMenu* MenuItemMenu(const TMenuItemPtr& item) { return item ? item->impl->menu.data() : nullptr; }

void RetranslateMenus()
{
    // Items already destroyed fail to lock and are skipped.
    for (const auto& w : allItems) {
        if (auto m = w.lock()) applyText(*m);
    }
}

TMenuItemPtr TGadget::WindowMenu()
{
    // Only windows made with the WINDOW_MENU style that still have a widget.
    if (impl->cls != GADGET_WINDOW || !impl->widget || !(impl->style & WINDOW_MENU)) return nullptr;
    if (!impl->windowMenu) {
        // Made once and cached in windowMenu. If the window has no QMenuBar child, bar stays null,
        // and since this root has no menu either, CreateMenu under it returns null.
        auto root = newItem();
        root->impl->root = true;
        // The window's menu bar is the first QMenuBar child of the window.
        root->impl->bar = impl->widget->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
        impl->windowMenu = root;
    }
    return impl->windowMenu;
}

void TGadget::UpdateWindowMenu()
{
    if (!impl->windowMenu) return;
    // A std::function, so the lambda can call itself for each child.
    std::function<void(const TMenuItemPtr&)> walk = [&](const TMenuItemPtr& m) {
        applyText(*m);
        for (const auto& c : m->impl->children) walk(c);
    };
    walk(impl->windowMenu);
}

TMenuItem::TMenuItem() : impl(std::make_unique<Impl>()) { impl->self = this; }

TMenuItem::~TMenuItem()
{
    // Only a pop-up root owns a parentless QMenu; window roots and other items have menus held by
    // Qt parents. After Free the menu pointer is null, so nothing is deleted twice.
    if (impl && impl->root && !impl->bar && impl->menu) impl->menu->deleteLater();
}

TMenuItemPtr CreateMenu(const std::string& text, int tag, const TMenuItemPtr& parent, int hotKey, int mods)
{
    InitGui();
    auto m = newItem();
    m->tag = tag;
    m->impl->text = text;
    // With no parent, the item is a pop-up root: a free QMenu, no action, and no place in any
    // tree.
    if (!parent) {
        m->impl->root = true;
        m->impl->menu = new QMenu();
        return m;
    }
    QWidget* host = nullptr;
    // Window root: the bar; pop-up root: its own menu; any other item: its submenu, made now if
    // needed.
    if (parent->impl->bar) host = parent->impl->bar;
    else if (parent->impl->root) host = parent->impl->menu;
    else host = childMenuOf(parent);
    // If no host exists, the item is dropped, and its entry in allItems expires.
    if (!host) return nullptr;
    auto* a = new QAction(host);
    m->impl->action = a;
    m->impl->parent = parent;
    parent->impl->children.push_back(m);
    // Empty text makes the item a separator.
    if (text.empty()) {
        a->setSeparator(true);
        m->impl->separator = true;
    }
    applyText(*m);
    host->addAction(a);
    if (auto* bar = qobject_cast<QMenuBar*>(host)) {
        // A menu of the bar: it opens its own QMenu even before it has items.
        childMenuOf(m);
        (void)bar;
    }
    // Captured weakly, so the connection neither keeps the item alive nor touches a freed one.
    std::weak_ptr<TMenuItem> wm = m;
    QObject::connect(a, &QAction::triggered, [wm, a] {
        // Taken before the lock, so the stamp is cleared even when the item is already gone.
        const int64_t keyTime = TakeShortcutTime(a);
        auto item = wm.lock();
        if (!item) return;
        // Qt toggles a checkable action when it fires; this puts back the state last set by Check
        // or Uncheck.
        if (item->impl->checkable) item->impl->action->setChecked(item->impl->checked);   // the program decides
        // During a pop-up, PopupWindowMenu reports the choice instead; items with a submenu never
        // report.
        if (popupRunning || item->impl->menu) return;
        TEventPtr action = TEvent::Create(EVENT_MENUACTION, item, item->tag);
        action->time = keyTime;
        EmitEvent(action);
    });
    if (hotKey) m->SetHotKey(hotKey, mods);
    return m;
}

TMenuItemPtr PopupWindowMenu(const TGadgetPtr& window, const TMenuItemPtr& menu, int x, int y)
{
    // Needs a QMenu, so it takes a pop-up root or an item that has children.
    if (!menu || !menu->impl->menu || EndSignalCaught()) return nullptr;
    TModalLoop loop;
    RunIdleHook();
    QPoint at = QCursor::pos();
    // Negative coordinates open the menu at the cursor; otherwise they are relative to the
    // window's client area.
    if (x >= 0 && y >= 0) {
        if (QWidget* client = GadgetClient(window)) at = client->mapToGlobal(QPoint(x, y));
    }
    popupRunning = true;
    // exec blocks until the menu closes and returns the chosen action, or null when nothing was
    // chosen.
    QAction* chosen = menu->impl->menu->exec(at);
    popupRunning = false;
    if (!chosen || EndSignalCaught()) return nullptr;
    TMenuItemPtr item = findByAction(menu, chosen);
    // Disabled items and separators are not reported.
    if (!item || !item->impl->enabled || item->impl->separator) return nullptr;
    EmitEvent(TEvent::Create(EVENT_MENUACTION, item, item->tag));
    return item;
}

void TMenuItem::SetText(const std::string& text)
{
    impl->text = text;
    applyText(*this);
}

std::string TMenuItem::Text() const { return impl->text; }

// Makes the action checkable even if it was not before; without an action, only the stored flags
// change.
void TMenuItem::Check()
{
    impl->checked = true;
    impl->checkable = true;
    if (impl->action) {
        impl->action->setCheckable(true);
        impl->action->setChecked(true);
    }
}

void TMenuItem::Uncheck()
{
    impl->checked = false;
    impl->checkable = true;
    if (impl->action) {
        impl->action->setCheckable(true);
        impl->action->setChecked(false);
    }
}

bool TMenuItem::Checked() const { return impl->checked; }

void TMenuItem::Enable()
{
    impl->enabled = true;
    if (impl->action) impl->action->setEnabled(true);
}

void TMenuItem::Disable()
{
    impl->enabled = false;
    if (impl->action) impl->action->setEnabled(false);
}

bool TMenuItem::Enabled() const { return impl->enabled; }

// Does nothing for roots or unmapped keys. MODIFIER_OPTION maps to Alt and MODIFIER_SYSTEM to
// Meta, so CONTROL|SHIFT gives the key plus Ctrl and Shift. A new shortcut replaces the old one.
void TMenuItem::SetHotKey(int key, int mods)
{
    if (!impl->action) return;
    int qk = QtKeyOfVirtualKey(key);
    if (!qk) return;
    int combo = qk;
    if (mods & MODIFIER_SHIFT) combo |= Qt::SHIFT;
    if (mods & MODIFIER_CONTROL) combo |= Qt::CTRL;
    if (mods & MODIFIER_OPTION) combo |= Qt::ALT;
    if (mods & MODIFIER_SYSTEM) combo |= Qt::META;
    impl->action->setShortcut(QKeySequence(combo));
    // The shortcut works while the item's window is active.
    impl->action->setShortcutContext(Qt::WindowShortcut);
}

std::string TMenuItem::HotKeyText() const
{
    // PortableText gives English key names such as "Ctrl+S" on every platform.
    return impl->action ? FromQString(impl->action->shortcut().toString(QKeySequence::PortableText)) : std::string();
}

void TMenuItem::SetIcon(const TIconStripPtr& strip, int index)
{
    if (!impl->action) return;
    // A null strip or an out-of-range index clears the icon.
    if (!strip || index < 0 || index >= strip->Count()) {
        impl->action->setIcon(QIcon());
        return;
    }
    impl->action->setIcon(QIcon(strip->impl->icons[size_t(index)]));
}

bool TMenuItem::HasIcon() const { return impl->action && !impl->action->icon().isNull(); }

TMenuItemPtr TMenuItem::Parent() const { return impl->parent.lock(); }
// Returns a copy, so callers may Free the items while they loop over them.
std::vector<TMenuItemPtr> TMenuItem::Children() const { return impl->children; }
bool TMenuItem::IsSeparator() const { return impl->separator; }

void TMenuItem::Free()
{
    // Iterates over a copy, because each child's Free erases that child from this vector.
    auto children = impl->children;
    for (const auto& c : children) c->Free();
    impl->children.clear();
    if (auto p = impl->parent.lock()) {
        auto& pc = p->impl->children;
        // shared_from_this needs the item to be owned by a shared_ptr, as every item from newItem
        // is.
        auto self = std::static_pointer_cast<TMenuItem>(shared_from_this());
        pc.erase(std::remove(pc.begin(), pc.end(), self), pc.end());
    }
    impl->parent.reset();
    // A submenu and the action go through deleteLater. A pop-up root's free QMenu is deleted too,
    // but a window's bar is left alone. Afterwards the setters only update stored fields.
    if (impl->menu && !impl->root) impl->menu->deleteLater();
    if (impl->action) impl->action->deleteLater();
    if (impl->root && !impl->bar && impl->menu) impl->menu->deleteLater();
    impl->menu = nullptr;
    impl->action = nullptr;
}
