/*
 * Turns the proxy record into the Proxy group of an INI file and back. ProxyToIni writes each
 * field as text and masks the password. ProxyFromIni reads the keys with defaults, clamps port and
 * typ to accepted values and unmasks the password, so reading back a record that was written
 * restores its fields.
 */
#include "platform/Proxy.h"

#include "platform/TextHelpers.h"

#include <charconv>
#include <cstdint>

namespace {

// A fixed key stream: this hides the password from a casual look into the
// file, nothing more.
uint8_t maskByte(size_t i)
{
    static const char key[] = "quorvex-proxy-mask:5e1a9c27";
    // The byte for position i mixes a key character, cycling over the key, with a value that
    // changes with i, so equal characters at different positions mask differently.
    return uint8_t(key[i % (sizeof key - 1)] ^ uint8_t(0x5A + 31 * i));
}

const char* hexDigits = "0123456789abcdef";

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    // Only lower-case digits count, as the mask writes them; any other character makes the whole
    // stored value read as plain text.
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string keyValue(const TINIFilePtr& ini, const char* key, const char* def)
{
    auto g = ini ? ini->getGroup("Proxy") : nullptr;
    auto k = g ? g->getKey(key) : nullptr;
    // A null INI, a missing group or a missing key all give def.
    return k ? k->getValue() : def;
}

} // namespace

TProxyPtr TProxy::Create(const std::string& host, const std::string& port, int typ, const std::string& name,
                         const std::string& pw)
{
    auto p = std::make_shared<TProxy>();
    p->host = host;
    p->port = port;
    p->typ = typ;
    p->Name = name;
    p->pw = pw;
    return p;
}

std::string MaskProxyPassword(const std::string& plain)
{
    if (plain.empty()) return "";
    std::string out = "~";
    for (size_t i = 0; i < plain.size(); ++i) {
        uint8_t b = uint8_t(plain[i]) ^ maskByte(i);
        out.push_back(hexDigits[b >> 4]);
        out.push_back(hexDigits[b & 15]);
    }
    return out;
}

std::string UnmaskProxyPassword(const std::string& stored)
{
    // Only "~" followed by a nonempty, even count of hex digits is a masked value: "~" alone or
    // "~abc" come back unchanged.
    if (stored.size() < 3 || stored[0] != '~' || (stored.size() - 1) % 2 != 0) return stored;
    std::string out;
    for (size_t i = 1; i + 1 < stored.size(); i += 2) {
        int hi = hexValue(stored[i]), lo = hexValue(stored[i + 1]);
        if (hi < 0 || lo < 0) return stored;
        // out.size() is the position of the byte being restored, the same i the mask used for it.
        out.push_back(char(uint8_t(hi << 4 | lo) ^ maskByte(out.size())));
    }
    return out;
}

double LeadingNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && text[i] == '+') ++i;
    double v = 0;
    auto r = std::from_chars(text.data() + i, text.data() + text.size(), v, std::chars_format::general);
    if (r.ec != std::errc()) return 0;
    return v;
}

TProxyPtr ProxyFromIni(const TINIFilePtr& ini)
{
    long long port = LeadingInteger(keyValue(ini, "port", "8080"));
    if (port < 0 || port > 65535) port = 8080;
    long long typ = LeadingInteger(keyValue(ini, "typ", "0"));
    if (typ != 0 && typ != 4 && typ != 5) typ = 0;
    return TProxy::Create(keyValue(ini, "host", ""), std::to_string(port), int(typ), keyValue(ini, "name", ""),
                          UnmaskProxyPassword(keyValue(ini, "pw", "")));
}

void ProxyToIni(const TINIFilePtr& ini, const TProxy& proxy)
{
    if (!ini) return;
    auto g = ini->getGroup("Proxy", true);
    g->AddKey("host", proxy.host);
    g->AddKey("port", proxy.port);
    g->AddKey("typ", std::to_string(proxy.typ));
    g->AddKey("name", proxy.Name);
    g->AddKey("pw", MaskProxyPassword(proxy.pw));
}
