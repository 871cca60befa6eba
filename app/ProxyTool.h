// The proxy dialog: edits the proxy record (platform/Proxy.h) that the update
// check and the updater use. It runs its own event loop and hands nothing
// on, so the boards stand still while it is open. The password is shown
// masked in its field and never written to the log.
#pragma once
#include "platform/Events.h"
#include "platform/Proxy.h"
#include "platform/qt/Gui.h"

#include <functional>
#include <memory>

class TProxyTool {
public:
    static constexpr int typeHTTP = 0, typeSocks4 = 4, typeSocks5 = 5;
    // The row of the type list for a stored type (any unknown type is HTTP's
    // row) and the stored type of a row.
    static int typeRow(int typ);
    static int rowType(int row);

    TGadgetPtr parentWindow, Window, tftAdress, tftPort, cbExt, lblName, tftName, lblPW, tftPW, cbType, cmdOk,
        cmdCancel;
    TProxyPtr Result;
    int closeMe = 0;

    TProxyTool() = default;
    virtual ~TProxyTool() = default;
    // Shows the dialog over parent with the record's values until it is
    // confirmed (the new record) or cancelled (null).
    virtual TProxyPtr run(const TProxyPtr& proxy, const TGadgetPtr& parent);
    virtual void onStart();
    virtual void onClose();
    virtual void OnEvent(const TEventPtr& event);
    virtual void Close() { closeMe = 1; }

private:
    void enableIdentification(bool on);
};

// Handed the dialog once it is shown, before it waits for events (tests).
extern std::function<void(TProxyTool&)> onProxyTool;
