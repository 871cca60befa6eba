/*
 * Reads the settings file into shared key objects, derives the in-memory values from them, and
 * writes them back on request. readIniFile fetches each key, creating it with its default when
 * missing, then turns the keys into flags and numbers. The number helpers fall back to the default
 * for any value outside its range. The key pointers stay shared with the file object, so later
 * SetValue calls (StoreFlag, _saveWindowData, rememberFolder) change what Save writes.
 * collectWindowData only samples the placement into fields; _saveWindowData copies those fields
 * into the Window keys, and Save then writes them.
 */
#include "app/Settings.h"

#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/TextCase.h"
#include "platform/TextHelpers.h"

#include <cmath>
#include <vector>

namespace {

// Splits at every comma and keeps empty parts: "1,,2" gives "1", "", "2", and "" gives one empty
// part, so the result always holds at least one element.
std::vector<std::string> splitComma(const std::string& s)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t c = s.find(',', start);
        parts.push_back(s.substr(start, c == std::string::npos ? std::string::npos : c - start));
        if (c == std::string::npos) break;
        start = c + 1;
    }
    return parts;
}

// An integer setting: its leading number, or the default when that lies
// outside the range (a setting the user edited into nonsense must not
// reach the program as a huge or negative count).
int intSetting(const TINIKeyPtr& key, int def, int low, int high)
{
    // The range is checked on the long long before narrowing, so a value beyond int cannot wrap
    // into range. Example: skin "7" with range 0..2 gives the default 1.
    long long v = LeadingInteger(key->getValue());
    return v < low || v > high ? def : int(v);
}

double floatSetting(const TINIKeyPtr& key, double def, double low, double high)
{
    // NaN and infinities give the default, as does any value out of range: simulation speed "-1"
    // gives 1.0.
    double v = LeadingNumber(key->getValue());
    return std::isfinite(v) && v >= low && v <= high ? v : def;
}

} // namespace

// A null key counts as false, and the lower-casing lets the capitalised "True" that StoreFlag can
// write read back as true.
bool TSettings::IsTrue(const TINIKeyPtr& key) { return key && LowerCase(key->getValue()) == "true"; }

void TSettings::StoreFlag(const TINIKeyPtr& key, int on, bool capitalised)
{
    if (!key) return;
    if (capitalised) key->SetValue(on ? "True" : "False");
    else key->SetValue(on ? "true" : "false");
}

// Parts past the third are ignored and each part counts by its leading integer: "255,128,0,9"
// gives 255, 128, 0. The outputs are written only after all three parts pass, which readIniFile
// relies on when it presets white.
bool TSettings::ParseColor(const std::string& value, int& r, int& g, int& b)
{
    auto parts = splitComma(value);
    if (parts.size() < 3) return false;
    long long c[3];
    for (int i = 0; i < 3; ++i) {
        c[i] = LeadingInteger(parts[size_t(i)]);
        if (c[i] < 0 || c[i] > 255) return false;
    }
    r = int(c[0]);
    g = int(c[1]);
    b = int(c[2]);
    return true;
}

int TSettings::WindowValue(const TINIKeyPtr& key, int current)
{
    if (!key || key->getValue() == "default") return current;
    // Reached for any value except "default", which is the default readIniFile gives the Window
    // keys.
    long long v = LeadingInteger(key->getValue());
    return v < -100000 || v > 100000 ? current : int(v);
}

void TSettings::readIniFile(const std::string& path)
{
    iniSettings = TINIFile::Create(path);
    // Tested on disk before ReadIn, so a missing file marks a first start even though Save will
    // later create it.
    firstStart = FileExists(path) ? 0 : 1;
    iniSettings->ReadIn();
    // Set after ReadIn; it only matters for the later Save.
    iniSettings->fileMode = 0600;

    // Both true arguments make the group and the key if they are absent, the key taking def as its
    // value.
    auto key = [&](const char* group, const char* name, const char* def) {
        return iniSettings->getGroup(group, true)->getKey(name, def, true);
    };
    iniKeyLanguage = key("General", "language", "");
    iniKeyShowToolbar = key("General", "show toolbar", "true");
    iniKeyUseAlpha = key("General", "windows with alpha", "False");
    iniKeyLastPath = key("General", "last path", "");
    iniKeyWinX = key("Window", "pos-x", "default");
    iniKeyWinY = key("Window", "pos-y", "default");
    iniKeyWinWidth = key("Window", "size-width", "default");
    iniKeyWinHeight = key("Window", "size-height", "default");
    iniKeyWinState = key("Window", "state", "restored");
    iniKeyBGColor = key("Board", "background color", "");
    iniKeyNetColor = key("Board", "net color", "");
    iniKeySimSpeed = key("Board", "simulation speed", "1.0");
    iniKeyInfTimer = key("Board", "simulation speed timer influence", "true");
    iniKeyShowNet = key("Board", "show net", "false");
    iniKeyShowGrid = key("Board", "show dots", "true");
    iniKeyShowBorder = key("Board", "show border", "true");
    iniKeyShowFPS = key("General", "show fps", "true");
    iniKeyTabsAtTop = key("General", "tabber at top", "true");
    iniKeyDebugOn = key("General", "debug on", "true");
    iniKeyLogoOn = key("Board", "show logo", "true");
    iniKeyBrightness = key("General", "brightness", "100");
    iniKeyRectWire = key("Board", "rectwire", "true");
    iniKeyIntelliWire = key("Board", "intelliwire", "true");
    iniKeySkin = key("Board", "skin", "1");
    iniKeyTargetFPS = key("General", "targetfps", "60");
    iniKeyEnergyColor = key("General", "energy color", "");
    iniKeyUIColor = key("General", "ui color", "255,255,255");
    iniKeyToolHint = key("General", "tool hint", "true");
    iniKeyToolHintBlinking = key("General", "tool hint blinking", "true");
    iniKeyGamepadSupport = key("General", "gamepad support", "false");
    iniKeyProxyAdress = key("Proxy", "host", "");
    iniKeyProxyPort = key("Proxy", "port", "8080");
    iniKeyProxyTyp = key("Proxy", "typ", "0");
    iniKeyProxyName = key("Proxy", "name", "");
    iniKeyProxyPW = key("Proxy", "pw", "");
    iniKeyServerHost = key("Network", "host", "");
    iniKeyServerPort = key("Network", "port", "43624");
    iniKeyComPort = key("Network", "default com port", "0");

    bShowToolbar = IsTrue(iniKeyShowToolbar);
    bAlphaOn = IsTrue(iniKeyUseAlpha);
    tabberAtTop = IsTrue(iniKeyTabsAtTop);
    bLogoOn = IsTrue(iniKeyLogoOn);
    simSpeed = floatSetting(iniKeySimSpeed, 1.0, 0.0, 1024.0);
    infTimer = IsTrue(iniKeyInfTimer);
    showFPS = IsTrue(iniKeyShowFPS);
    debugOn = IsTrue(iniKeyDebugOn);
    // Stored as a percentage: "150" becomes 1.5, and anything outside 0..200 becomes 1.0.
    brightness = floatSetting(iniKeyBrightness, 100.0, 0.0, 200.0) / 100.0;   // above 200 the light blend is white already
    rectWireOn = IsTrue(iniKeyRectWire);
    intelliWireOn = IsTrue(iniKeyIntelliWire);
    currentSkin = intSetting(iniKeySkin, 1, 0, 2);
    targetFPS = intSetting(iniKeyTargetFPS, 60, 1, 1000);
    // White preset: a malformed "ui color" leaves 255, 255, 255 because ParseColor then writes
    // nothing.
    uiColR = uiColG = uiColB = 255;
    ParseColor(iniKeyUIColor->getValue(), uiColR, uiColG, uiColB);
    toolHintOn = IsTrue(iniKeyToolHint);
    toolHintBlinkingOn = IsTrue(iniKeyToolHintBlinking);
    gamepadSupportOn = IsTrue(iniKeyGamepadSupport);
    defaultComPort = intSetting(iniKeyComPort, 0, 0, 255);
}

int TSettings::Save()
{
    // Before readIniFile there is no file object: 0 is returned without a log entry.
    if (!iniSettings) return 0;
    iniSettings->fileMode = 0600;
    const int ok = iniSettings->Save(true);
    if (!ok) DebugLog("Cannot write the settings file '" + iniSettings->GetFilename() + "'");
    return ok;
}

void TSettings::collectWindowData(bool minimized, bool maximized, int x, int y, int width, int height)
{
    int64_t now = MilliSecs();
    // lastWindowDataCollect starts far in the past, so the first call always samples. A call
    // within 100 ms of the last sample is dropped entirely, the state included.
    if (minimized || now - lastWindowDataCollect < 100) return;
    windowState = maximized ? 1 : 0;
    // While maximised the geometry is kept, so the stored size is the one a restore returns to.
    if (!maximized) {
        windowX = x;
        windowY = y;
        windowWidth = width;
        windowHeight = height;
    }
    lastWindowDataCollect = now;
}

void TSettings::_saveWindowData()
{
    DebugLog("Save window data");
    if (!iniSettings) return;
    iniKeyWinX->SetValue(std::to_string(windowX));
    iniKeyWinY->SetValue(std::to_string(windowY));
    iniKeyWinWidth->SetValue(std::to_string(windowWidth));
    iniKeyWinHeight->SetValue(std::to_string(windowHeight));
    // Only state 1 is written as "maximized"; any other value is written as "restored".
    iniKeyWinState->SetValue(windowState == 1 ? "maximized" : "restored");
}

std::string TSettings::lastFolder() const
{
    return iniKeyLastPath ? iniKeyLastPath->getValue() : "";
}

void TSettings::rememberFolder(const std::string& chosen)
{
    // An empty path, as from a cancelled requester, keeps the stored folder; otherwise the folder
    // gets a trailing "/".
    if (!chosen.empty() && iniKeyLastPath) iniKeyLastPath->SetValue(ExtractDir(chosen) + "/");
}

TProxyPtr TSettings::getCurrentProxy() const { return ProxyFromIni(iniSettings); }

void TSettings::setCurrentProxy(const TProxy& proxy) { ProxyToIni(iniSettings, proxy); }
