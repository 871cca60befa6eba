// Languages of the program: which language files are offered, which one is
// chosen at start, switching, and the two questions of the first start (the
// language and the terms of use).
#pragma once
#include "app/Settings.h"
#include "platform/Localization.h"
#include "platform/qt/Gui.h"

#include <functional>
#include <string>
#include <vector>

using TLanguageList = std::vector<TLanguagePtr>;

// Loads every "*.lng" file of folder (sorted by name; the extension is
// compared exactly), and the embedded German and English files when none of
// them is marked as the default language ("LanguageUse = True"). Chooses the
// language whose LanguageID equals configuredId, else the (last) default
// one, else the first; switches the localisation engine on and activates it.
// Returns the list in loading order; empty (and language null) when nothing
// could be loaded.
TLanguageList prepareLanguage(TLanguagePtr& language, const std::string& configuredId,
                              const std::string& folder = "lang");
// The fatal stop when no language file exists at all: a fixed German message
// on standard error, exit code 255.
[[noreturn]] void StopWithoutLanguage();

// What switching the language does that does not depend on the
// application's windows: activates it; then, once the main window exists,
// ticks exactly the menu item whose context is this language, stores its
// LanguageID in the language key and writes cfg.ini.
void changeLanguageCore(const TLanguagePtr& language, TSettings* settings, bool mainWindowExists,
                        const std::vector<TMenuItemPtr>& langMenus);

// The gadgets of the first-start dialogs, handed to a test before the dialog
// waits for events.
struct TStartLanguageDialog {
    TGadgetPtr window, combo, button;
};
struct TAgreementDialog {
    TGadgetPtr window, text, cmdCancel, cmdAccept;
};
extern std::function<void(const TStartLanguageDialog&)> onStartLanguageDialog;
extern std::function<void(const TAgreementDialog&)> onAgreementDialog;
// Ends the process (replaced by tests).
extern std::function<void(int code)> exitProcess;

// The language question: one entry per language; choosing an entry
// activates that language at once. Returns the language last chosen (the
// given one when the window is closed without a choice).
TLanguagePtr askForStartLanguage(const TLanguagePtr& language, const TGadgetPtr& parent,
                                 const TLanguageList& languages);
// The terms of use. Forced (first start): "I agree" returns 1; declining or
// closing deletes the settings file and ends the process with exit code 0.
// Not forced: only "I agree" closes it. A terminate request of the system
// ends the dialog (as a decline when forced) and is queued again.
int askForAgreement(const TGadgetPtr& parent, bool forced, const std::string& settingsPath = "cfg.ini");

// Appends text to a text area in a colour and style (1 bold, 2 italic,
// 4 underline, 8 strikethrough), with a line break after it when newLine.
void _addTextToTextArea(const TGadgetPtr& area, const std::string& text, int r, int g, int b, int style,
                        bool newLine);
