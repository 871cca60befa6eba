/*
 * Builds the update server's addresses and asks it for the newest version number. An environment
 * override of the base address is checked through NormalizeBaseAddress before it is used.
 */
#include "update/UpdateServer.h"

#include "platform/DebugLog.h"
#include "platform/TextHelpers.h"
#include "update/HttpClient.h"

#include <cstdlib>

#ifndef QV_UPDATE_BASE
#define QV_UPDATE_BASE "https://update.quorvex.invalid/"
#endif

std::string NormalizeBaseAddress(const std::string& text)
{
    // rfind from position 0 tests only the prefix; any space, tab or line break anywhere rejects
    // the text, and a matching prefix makes back() safe to call.
    const bool web = text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
    if (!web || text.find_first_of(" \t\r\n") != std::string::npos) return "";
    return text.back() == '/' ? text : text + "/";
}

std::string UpdateBaseAddress()
{
    // An empty variable counts as unset.
    if (const char* env = std::getenv("QUORVEX_UPDATE_BASE"); env && *env) {
        std::string base = NormalizeBaseAddress(env);
        if (!base.empty()) return base;
        DebugLog("Ignoring the update server address '" + std::string(env) + "' (no http or https address)");
    }
    return NormalizeBaseAddress(QV_UPDATE_BASE);
}

std::string OnlineVersionAddress(const std::string& base) { return base + "updater/getver.php"; }

int GetOnlineVersion(int os, const TProxy* proxy, const std::string& url, long totalMs)
{
    // This question follows no redirects, and its reply is read up to 4096 bytes.
    auto client = THttpClient::Create(false);
    if (!client) return 0;
    client->setLimits(versionConnectMs, totalMs, 0);
    client->setProxy(proxy);
    std::string reply;
    if (!client->PostText(url, "o=" + std::to_string(os), reply, 4096)) {
        DebugLog("Update server not reached: " + client->lastError());
        return 0;
    }
    return int(LeadingInteger(reply));
}
