// The proxy record used by the update check and by the updater, stored in the
// Proxy group of cfg.ini. The password is stored masked (not encrypted: the
// updater must be able to undo the mask without asking the user); the file
// itself is written readable by its owner only.
#pragma once
#include "platform/INIFile.h"

#include <memory>
#include <string>

class TProxy {
public:
    static std::shared_ptr<TProxy> Create(const std::string& host, const std::string& port, int typ,
                                          const std::string& name, const std::string& pw);
    std::string host;
    std::string port;   // decimal text
    int typ = 0;        // 0 HTTP, 4 SOCKS4, 5 SOCKS5
    std::string Name;
    std::string pw;
};
using TProxyPtr = std::shared_ptr<TProxy>;

// The stored form of a password: "" stays "", anything else becomes "~" and
// hex digits, so the value is safe in an INI line whatever it holds.
std::string MaskProxyPassword(const std::string& plain);
// Undoes MaskProxyPassword; a value without the mask's form is taken as plain text.
std::string UnmaskProxyPassword(const std::string& stored);

// The leading number of a text the way strtod reads it, but independent of
// the locale ("1.5x" -> 1.5, "abc" -> 0).
double LeadingNumber(const std::string& text);

// The proxy record from the Proxy group of an INI file (missing keys read as
// their defaults): port as the decimal text of its leading number, 0..65535
// (else "8080"); typ 0, 4 or 5 (else 0); the password unmasked.
TProxyPtr ProxyFromIni(const TINIFilePtr& ini);
// Writes a record into the Proxy group (in memory): host, port, typ as
// decimal text, name and the masked password.
void ProxyToIni(const TINIFilePtr& ini, const TProxy& proxy);
