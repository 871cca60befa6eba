// The network and serial-port dialogs (TApp::menCreateServer, menComSetup):
// their gadgets, handed to a test once a dialog is shown and before it waits
// for events, and the pieces of their logic that need no window.
#pragma once
#include "platform/qt/Gui.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

// The network dialog: connect (1) or create a server (0).
struct TNetworkDialog {
    int connect = 0;
    TGadgetPtr window, lblHost, tftHost, lblPort, tftPort, lblMode, cbMode, cmdOk, cmdCancel;
};
extern std::function<void(const TNetworkDialog&)> onNetworkDialog;

// The serial-port dialog.
struct TComDialog {
    TGadgetPtr window, label, list, cmdOk, cmdCancel, cmdRefresh;
};
extern std::function<void(const TComDialog&)> onComDialog;

// The server flags (send, take) of the mode combo box's item: 0 "11",
// 1 "10", 2 "01"; anything else counts as the first.
std::pair<int, int> ServerModeFlags(int index);
// The port of the port field: its leading number, 0 for a text without one
// (letters) or a number beyond 65535; valid ports are 1..65535.
int NetworkPortOf(const std::string& text);
// The rows of the serial-port list: port 0 ("no port") first, then every
// port 1..32 the bridge can open, with its text ("COMn (device)").
std::vector<std::pair<int, std::string>> ComPortRows();
