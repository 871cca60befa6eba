// The program's settings in cfg.ini: read once at start (every missing key is
// created with its default), kept as keys in memory while the program runs,
// written (Save) whenever a setting is chosen (a dialog confirmed, a menu
// switch flipped, a colour or picture style picked, the language set) and at
// exit. The application object owns
// one TSettings; its fields carry the names the rest of the program uses.
#pragma once
#include "platform/INIFile.h"
#include "platform/Proxy.h"

#include <cstdint>
#include <string>

class TSettings {
public:
    // readIniFile: creates iniSettings for path, reads it, creates the
    // missing keys and derives the values in use. firstStart is set when the
    // file did not exist.
    void readIniFile(const std::string& path = "cfg.ini");
    // Writes the file (with a blank line after each group) through the atomic
    // write (a temporary file renamed over it), readable by its owner only
    // since it holds the proxy password. 1 on success; a failure is logged,
    // not shown to the user.
    int Save();

    // Samples the main window's placement, at most every 100 ms, not while
    // minimised; a maximised window keeps the last restored placement.
    void collectWindowData(bool minimized, bool maximized, int x, int y, int width, int height);
    // Writes the sampled placement into the Window keys.
    void _saveWindowData();

    // The folder file requesters start in (the "last path" key, "" at
    // first), and storing the folder of a chosen file there ("" keeps it).
    std::string lastFolder() const;
    void rememberFolder(const std::string& chosen);

    TProxyPtr getCurrentProxy() const;
    void setCurrentProxy(const TProxy& proxy);

    // True when the key's value, lower-cased, is exactly "true".
    static bool IsTrue(const TINIKeyPtr& key);
    // Writes a flag as "true"/"false" ("True"/"False" when capitalised, as
    // the two oldest General keys are written); nothing without a key.
    static void StoreFlag(const TINIKeyPtr& key, int on, bool capitalised = false);
    // "r,g,b": false (and r, g, b untouched) with fewer than three parts or a
    // part outside 0..255.
    // A Window key: "default" (or a value outside -100000..100000) gives current.
    static int WindowValue(const TINIKeyPtr& key, int current);
    static bool ParseColor(const std::string& value, int& r, int& g, int& b);

    TINIFilePtr iniSettings;
    int firstStart = 0;

    TINIKeyPtr iniKeyLanguage, iniKeyShowToolbar, iniKeyUseAlpha, iniKeyLastPath;
    TINIKeyPtr iniKeyWinX, iniKeyWinY, iniKeyWinWidth, iniKeyWinHeight, iniKeyWinState;
    TINIKeyPtr iniKeyBGColor, iniKeyNetColor, iniKeySimSpeed, iniKeyInfTimer, iniKeyShowNet, iniKeyShowGrid,
        iniKeyShowBorder;
    TINIKeyPtr iniKeyShowFPS, iniKeyTabsAtTop, iniKeyDebugOn, iniKeyLogoOn, iniKeyBrightness, iniKeyRectWire,
        iniKeyIntelliWire, iniKeySkin, iniKeyTargetFPS, iniKeyEnergyColor, iniKeyUIColor, iniKeyToolHint,
        iniKeyToolHintBlinking, iniKeyGamepadSupport;
    TINIKeyPtr iniKeyProxyAdress, iniKeyProxyPort, iniKeyProxyTyp, iniKeyProxyName, iniKeyProxyPW;
    TINIKeyPtr iniKeyServerHost, iniKeyServerPort, iniKeyComPort;

    // Values derived at start-up.
    int bShowToolbar = 1, bAlphaOn = 0, tabberAtTop = 1, bLogoOn = 1;
    double simSpeed = 1.0;
    int infTimer = 1;
    int showFPS = 1, debugOn = 1, rectWireOn = 1, intelliWireOn = 1, toolHintOn = 1, toolHintBlinkingOn = 1;
    int gamepadSupportOn = 0;
    double brightness = 1.0;
    int currentSkin = 1, targetFPS = 60;
    int uiColR = 255, uiColG = 255, uiColB = 255;
    int defaultComPort = 0;

    // Window placement sampled by collectWindowData.
    int windowX = 0, windowY = 0, windowWidth = 0, windowHeight = 0, windowState = 0;
    int64_t lastWindowDataCollect = -1000000;
};
