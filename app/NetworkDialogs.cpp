// The network dialog (create a server or connect to one), the serial-port
// dialog, the network's upkeep in every frame, and the proxy dialog's
// command. The two dialogs run loops of their own that hand every event not
// theirs to the dispatcher, so the boards keep running behind them.
#include "app/NetworkDialogs.h"
#include "app/App.h"
#include "app/ProxyTool.h"

#include "circuit/ComPort.h"
#include "circuit/WirelessChannels.h"
#include "platform/DebugLog.h"
#include "platform/Localization.h"
#include "platform/SerialPort.h"
#include "platform/TextHelpers.h"

#include <algorithm>

// Test hooks, called with the dialog's gadgets after the session has shown it and before the loop
// waits.
std::function<void(const TNetworkDialog&)> onNetworkDialog;
std::function<void(const TComDialog&)> onComDialog;

namespace {

// The port number a row of the serial-port list stands for.
class TPortItem : public TGuiObject {
public:
    explicit TPortItem(int n) : port(n) {}
    int port;
};

int portOfRow(const TGadgetPtr& list, int row)
{
    // Yields 0 for a row without a port object; the "none" row also carries port 0.
    auto item = std::dynamic_pointer_cast<TPortItem>(list->ItemExtra(row));
    return item ? item->port : 0;
}

bool isOneOf(const TGuiObjectPtr& source, std::initializer_list<TGadgetPtr> gadgets)
{
    // A null source never matches, and null entries in the list (the mode gadgets when connecting)
    // never match a real source.
    return source && std::any_of(gadgets.begin(), gadgets.end(), [&](const TGadgetPtr& g) { return g == source; });
}

void errorNotice(const std::string& text) { ::Notify(text, true); }

// A dialog window: titled, hidden, centred on the main window; null (logged)
// when it cannot be made.
TGadgetPtr dialogWindow(const std::string& title, int w, int h, const TGadgetPtr& parent, const char* what)
{
    // The titles are the menu's texts, shown without their access-key marks.
    TGadgetPtr window = CreateWindow(LocalizePlain(title), 0, 0, w, h, parent,
                                     WINDOW_TITLEBAR | WINDOW_HIDDEN | WINDOW_CENTER | WINDOW_CLIENTCOORDS);
    if (!window) DebugLog(std::string("Cannot create the ") + what + "!");
    return window;
}

// While a dialog's loop runs: the dialog is shown, the main window blocked
// and the application knows a dialog is open; afterwards all that is undone
// and the dialog freed.
class TDialogSession {
public:
    // Built after the gadgets exist and before the hook runs. Its destructor undoes everything on
    // each exit path of the loop, including an early return. Copying is deleted so that the undo
    // runs only once.
    TDialogSession(TApp& app, TGadgetPtr window) : app_(app), window_(std::move(window))
    {
        app_.networkDialogRunning = 1;
        window_->Show();
        if (app_.Window) app_.Window->Disable();
    }
    ~TDialogSession()
    {
        // The main window is enabled again only if it still exists.
        if (app_.Window && !app_.Window->Freed()) app_.Window->Enable();
        window_->Free();
        app_.networkDialogRunning = 0;
    }
    TDialogSession(const TDialogSession&) = delete;
    TDialogSession& operator=(const TDialogSession&) = delete;

private:
    TApp& app_;
    TGadgetPtr window_;
};

} // namespace

// Maps the mode combo's rows, which are added in the order read-write, read-only, write-only.
// Index 1 gives {1,0}, index 2 gives {0,1}, and any other index, including -1 for no selection,
// gives {1,1}.
std::pair<int, int> ServerModeFlags(int index)
{
    if (index == 1) return {1, 0};
    if (index == 2) return {0, 1};
    return {1, 1};
}

int NetworkPortOf(const std::string& text)
{
    const long long v = LeadingInteger(text);
    // Values outside 0 to 65535 become 0. For example, "70000" and "-5" both give 0, which callers
    // then reject as below 1.
    return v < 0 || v > 65535 ? 0 : int(v);
}

std::vector<std::pair<int, std::string>> ComPortRows()
{
    // Row 0 always exists, so the list is never empty even when no port is available.
    std::vector<std::pair<int, std::string>> rows = {{0, "{{net_comnone}}"}};
    // The number must show even where the language lacks the text.
    std::string name = LocalizeString("{{net_comport}}");
    // Example: with the fallback name and port 3 the row reads "COM3" followed by the device path
    // in parentheses.
    if (name.find("%dat%") == std::string::npos) name = "COM%dat%";
    for (int n = 1; n <= 32; ++n) {
        if (!TComm::PortAvailable(n)) continue;
        // Ports 1 to 32 are probed, and only available ones get a row.
        rows.emplace_back(n, ReplacePlaceholder(name, "dat", std::to_string(n)) + " (" + SerialDevicePath(n) + ")");
    }
    return rows;
}

// ---- network ------------------------------------------------------------------------------

int TApp::updateNetwork()
{
    // Run once per frame. The lost flag is cleared here, so each loss is reported only once.
    TWireless::updateNetwork();
    TWirelessNetwork& net = WirelessNetwork();
    if (net.WirelessConnectionLost) {
        net.WirelessConnectionLost = 0;
        DebugLog("The connection to the wireless server was lost");
        errorNotice("{{net_disconnect}}");
        resetNetworkMenu();
        updateWindowTitle();
    }
    return 0;
}

int TApp::resetNetworkMenu()
{
    if (menuCreateServer) {
        menuCreateServer->SetText("{{net_createserver}}");
        menuCreateServer->Enable();
    }
    if (menuConnectServer) {
        menuConnectServer->SetText("{{net_connectserver}}");
        menuConnectServer->Enable();
    }
    if (Window) Window->UpdateWindowMenu();
    return 0;
}

// The same menu command toggles: if a network exists it is closed and no dialog opens. Devices are
// muted first in both cases.
int TApp::menCreateServer(int connect)
{
    if (board) board->muteDevices();
    TWirelessNetwork& net = WirelessNetwork();
    if (net.networkExists()) {
        const bool server = net.WirelessIsServer != 0;
        net.closeNetwork();
        DebugLog(LocalizeString(server ? "{{net_closedserver}}" : "{{net_disconnectedserver}}"));
        resetNetworkMenu();
        updateWindowTitle();
        return 0;
    }
    // The flag is set by the dialog session, which keeps a second network or serial-port dialog
    // from opening.
    if (networkDialogRunning) return 0;

    TNetworkDialog d;
    d.connect = connect;
    // Creating a server adds a 28-pixel mode row, which moves the buttons down by the same amount.
    const int dy = connect ? 0 : 28;
    d.window = dialogWindow(connect ? "{{net_connectserver}}" : "{{net_createserver}}", 400, 90 + dy, Window,
                            "network dialog");
    if (!d.window) return 0;
    const int W = d.window->ClientWidth();
    d.lblHost = CreateLabel("{{net_host}}", 2, 2, 80, 18, d.window);
    d.tftHost = CreateTextField(82, 2, W - 84, 26, d.window);
    d.tftHost->SetText(settings.iniKeyServerHost ? settings.iniKeyServerHost->getValue() : "");
    d.lblPort = CreateLabel("{{net_port}}", 2, 32, 80, 18, d.window);
    d.tftPort = CreateTextField(82, 32, W - 84, 26, d.window);
    d.tftPort->SetText(settings.iniKeyServerPort ? settings.iniKeyServerPort->getValue() : "43624");
    if (!connect) {
        d.lblMode = CreateLabel("{{net_modi}}", 2, 62, 80, 18, d.window);
        d.cbMode = CreateComboBox(82, 62, W - 84, 26, d.window);
        d.cbMode->AddItem("{{net_readwriteable}}");
        d.cbMode->AddItem("{{net_readonly}}");
        d.cbMode->AddItem("{{net_writeonly}}");
        d.cbMode->SelectItem(0);
        // The host field is disabled when creating a server, since a server only needs a port.
        d.lblHost->Disable();
        d.tftHost->Disable();
    }
    d.cmdOk = CreateButton(connect ? "{{net_cmdconnect}}" : "{{net_cmdcreate}}", 2, dy + 62, 120, 26, d.window,
                           BUTTON_OK);
    d.cmdCancel = CreateButton("{{net_cmdcancel}}", 124, dy + 62, 100, 26, d.window, BUTTON_CANCEL);

    TDialogSession session(*this, d.window);
    if (onNetworkDialog) onNetworkDialog(d);
    TModalLoop loop;
    // The loop also stops once the application is no longer valid.
    while (valid) {
        TEventPtr e = WaitModalEvent(loop);
        if (!e) break;
        const TGuiObjectPtr& source = e->source;
        if (e->id == EVENT_GADGETACTION && source == d.cmdOk) {
            const int port = NetworkPortOf(d.tftPort->Text());
            // An invalid port keeps the dialog open and stores nothing.
            if (port < 1) {
                // Nothing is stored for a port no server can have.
                DebugLog("No valid port: '" + d.tftPort->Text() + "'");
                errorNotice(connect ? "{{net_connectionfailed}}" : "{{net_creationfailed}}");
                continue;
            }
            // The port, and the host when connecting, are saved before the attempt, so they are
            // kept even when it fails.
            if (settings.iniKeyServerPort) settings.iniKeyServerPort->SetValue(std::to_string(port));
            const std::string host = d.tftHost->Text();
            if (connect && settings.iniKeyServerHost) settings.iniKeyServerHost->SetValue(host);
            settings.Save();
            if (connect) {
                if (TWireless::ConnectServer(host, port)) {
                    DebugLog("Connected to " + host + ":" + std::to_string(port));
                    if (menuCreateServer) menuCreateServer->Disable();
                    if (menuConnectServer) menuConnectServer->SetText("{{net_disconnectserver}}");
                    if (Window) Window->UpdateWindowMenu();
                    updateWindowTitle();
                    break;
                }
                errorNotice("{{net_connectionfailed}}");
            } else {
                // The mode combo exists only when creating, which is the only branch that reads
                // it.
                const auto flags = ServerModeFlags(d.cbMode->SelectedItem());
                if (TWireless::CreateServer(port, flags.first, flags.second)) {
                    DebugLog("Server created on port " + std::to_string(port) + " (mode " +
                             std::to_string(flags.first) + std::to_string(flags.second) + ")");
                    if (menuCreateServer) menuCreateServer->SetText("{{net_closeserver}}");
                    if (menuConnectServer) menuConnectServer->Disable();
                    if (Window) Window->UpdateWindowMenu();
                    updateWindowTitle();
                    break;
                }
                errorNotice("{{net_creationfailed}}");
            }
        } else if (e->id == EVENT_GADGETACTION && source == d.cmdCancel) {
            break;
        } else if (source && source == d.window) {
            if (e->id == EVENT_WINDOWCLOSE) break;
        } else if (!isOneOf(source, {d.lblHost, d.tftHost, d.lblPort, d.tftPort, d.lblMode, d.cbMode})) {
            OnEvent(e);   // timer ticks keep the boards running
        }
        // The dialog may be freed by something the dispatcher did, which ends the loop.
        if (d.window->Freed()) break;
    }
    return 0;
}

// ---- serial port -----------------------------------------------------------------------------

int TApp::menComSetup()
{
    if (networkDialogRunning) return 0;
    if (board) board->muteDevices();
    TComDialog d;
    d.window = dialogWindow("{{net_comsetup}}", 400, 290, Window, "serial-port dialog");
    if (!d.window) return 0;
    const int W = d.window->ClientWidth();
    d.label = CreateLabel("{{net_comlbl}}", 2, 2, 398, 18, d.window);
    d.list = CreateListBox(2, 22, W - 4, 236, d.window);
    d.cmdOk = CreateButton("{{net_comok}}", 2, 262, 100, 26, d.window, BUTTON_OK);
    d.cmdCancel = CreateButton("{{net_comcancel}}", 104, 262, 100, 26, d.window, BUTTON_CANCEL);
    d.cmdRefresh = CreateButton("{{net_comrefresh}}", 206, 262, 100, 26, d.window);

    // Rebuilds the list and selects the row of the current primary port, or row 0 when that port
    // is no longer listed.
    const auto fill = [&d]() {
        d.list->ClearItems();
        int selected = 0;
        for (const auto& [n, text] : ComPortRows()) {
            d.list->AddItem(text, n == 0 ? GADGETITEM_NORMAL : GADGETITEM_LITERAL, -1, "",
                            std::make_shared<TPortItem>(n));
            // CountItems() - 1 is the row just added.
            if (n == TComm::primaryPort()) selected = d.list->CountItems() - 1;
        }
        d.list->SelectItem(selected);
    };
    // The probes need the backend. They open each port on a handle of their
    // own, so a port the boards are using stays open.
    if (!TComm::bound()) TComm::LoadFunctions();
    fill();
    int lastSelection = d.list->SelectedItem();

    TDialogSession session(*this, d.window);
    if (onComDialog) onComDialog(d);
    TModalLoop loop;
    while (valid) {
        TEventPtr e = WaitModalEvent(loop);
        if (!e) break;
        const TGuiObjectPtr& source = e->source;
        if (e->id == EVENT_GADGETACTION && (source == d.cmdOk || source == d.list)) {
            // A double click in the list names its row.
            const int row = source == d.list ? e->data : d.list->SelectedItem();
            if (row < 0 || row >= d.list->CountItems()) continue;
            const int n = portOfRow(d.list, row);
            // The serial backend is shut down before the primary port changes.
            TComm::Deinit();
            TComm::setPrimaryPort(n);
            // The port is kept in the running settings and also written to the ini key.
            settings.defaultComPort = n;
            if (settings.iniKeyComPort) settings.iniKeyComPort->SetValue(std::to_string(n));
            settings.Save();
            DebugLog("Now use COM" + std::to_string(n) + " as primary COM-Port.");
            break;
        }
        if (e->id == EVENT_GADGETACTION && source == d.cmdCancel) break;
        if (source && source == d.window) {
            if (e->id == EVENT_WINDOWCLOSE) break;
        } else if (e->id == EVENT_GADGETACTION && source == d.cmdRefresh) {
            fill();
        } else if (!isOneOf(source, {d.label, d.list})) {
            OnEvent(e);
        }
        if (d.window->Freed()) break;
        // Keeps a row selected at all times: a cleared selection is put back to the row that was
        // selected before.
        if (d.list->SelectedItem() < 0) d.list->SelectItem(lastSelection);
        lastSelection = d.list->SelectedItem();
    }
    return 0;
}

// ---- proxy -----------------------------------------------------------------------------------

int TApp::menEditProxy()
{
    TProxyTool tool;
    // Nothing is stored unless the tool returns a proxy record.
    if (TProxyPtr p = tool.run(settings.getCurrentProxy(), Window)) {
        // The record holds the password: only the fact goes to the log.
        DebugLog("Use new proxy config...");
        settings.setCurrentProxy(*p);
        settings.Save();
    }
    return 0;
}
