// The objects a menu item carries for the command it posts: a board (the
// tab menu), a device, a script tab's text area or a device type (the device
// context menu). The dispatcher reads them from the chosen item.
#pragma once

#include "platform/Events.h"

#include <memory>
#include <utility>

class TBoardEngine;
class TDevice;
class TDraft;
class TTextArea;

// A board carried by a menu item (the tab menu's save and close items).
class TBoardObject : public TGuiObject {
public:
    explicit TBoardObject(std::shared_ptr<TBoardEngine> b) : board(std::move(b)) {}
    std::shared_ptr<TBoardEngine> board;
};
// A device carried by a menu item (the device context menu).
class TDeviceItem : public TGuiObject {
public:
    explicit TDeviceItem(std::shared_ptr<TDevice> d) : device(std::move(d)) {}
    std::shared_ptr<TDevice> device;
};
// The text area of a script tab carried by a menu item (its commands in the
// device context menu); not owning: a closed tab's area is gone.
class TTextAreaItem : public TGuiObject {
public:
    explicit TTextAreaItem(const std::shared_ptr<TTextArea>& a) : area(a) {}
    std::weak_ptr<TTextArea> area;
};
// A device type carried by a menu item (the variants of the device context menu).
class TDraftItem : public TGuiObject {
public:
    explicit TDraftItem(std::shared_ptr<TDraft> d) : draft(std::move(d)) {}
    std::shared_ptr<TDraft> draft;
};
