// Where the update server is and what every program asks it: the base
// address, the operating-system code and the version question of the update
// check. The scripts on the server live under <base>updater/.
#pragma once
#include "platform/Proxy.h"

#include <string>

// The code of this platform as the server numbers them: 0 MacOS, 1 Windows,
// 2 Linux. Both programs send it as the form field o.
constexpr int updateOSCode = 2;

// The base address of the update server, ending with "/": the environment
// variable QUORVEX_UPDATE_BASE when it is set to an http or https address,
// else the address this build was made with (QV_UPDATE_BASE). A value of
// the variable that is no such address is logged and ignored.
std::string UpdateBaseAddress();
// The base address given as text (a "/" is added when missing); "" for a
// text that is no http or https address.
std::string NormalizeBaseAddress(const std::string& text);

// The updater starts the main program again with this switch and the reason
// as the next argument when the update failed; the main program then says so.
constexpr const char* updateFailedSwitch = "--update-failed";

// Time limits of the version question: connecting (name lookup included)
// and the whole request.
constexpr long versionConnectMs = 200, versionTotalMs = 10000;

// Asks the server at url (POST, form body "o=" + os) for its newest build
// through the proxy (null: none configured) and returns the number its
// reply starts with; 0 when no handle can be made, the transfer fails or
// takes longer than totalMs, or the reply holds no number.
int GetOnlineVersion(int os, const TProxy* proxy, const std::string& url, long totalMs = versionTotalMs);
// The address of the version question: base + "updater/getver.php".
std::string OnlineVersionAddress(const std::string& base = UpdateBaseAddress());
