/*
 * Finds the language files, picks the one to use at start, switches languages later and runs the
 * two first-start dialogs. prepareLanguage builds the list that askForStartLanguage offers, and
 * changeLanguageCore applies a later choice to the menus and settings. Both dialogs disable their
 * parent and run their own modal loop. They hold back an application-terminate event and emit it
 * again after their window is freed. The three function objects below are shared hooks: two
 * observe the dialogs' gadgets and one ends the process.
 */
#include "app/Language.h"

#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "platform/TextHelpers.h"

#include <cstdio>
#include <cstdlib>

// Called with the dialog's gadgets once it is shown and before its loop waits; while empty,
// nothing is called.
std::function<void(const TStartLanguageDialog&)> onStartLanguageDialog;
std::function<void(const TAgreementDialog&)> onAgreementDialog;
// askForAgreement ends the program through this object, so a replacement can record the exit code
// without the process ending.
std::function<void(int)> exitProcess = [](int code) { std::exit(code); };

namespace {

// cfg.ini holds one byte per character: compare the way the ID comes back.
std::string asStored(const std::string& id) { return Latin1ToUtf8(Utf8ToLatin1(id)); }

} // namespace

// Choice order: the configured ID, else the last file marked as default, else the first loaded.
// Example: a.lng and b.lng are both marked "True" and c.lng matches configuredId, so the result is
// c; with an empty configuredId it is b.
TLanguageList prepareLanguage(TLanguagePtr& language, const std::string& configuredId, const std::string& folder)
{
    // Switched on before anything is loaded, so it is on even when the list stays empty.
    SetLocalizationMode(true);
    TLanguageList list;
    for (const std::string& name : ListDir(folder)) {
        std::string path = folder + "/" + name;
        // A directory whose name ends in ".lng" is skipped, as is any name without that extension.
        if (!EndsWith(name, ".lng") || !FileExists(path) || DirExists(path)) continue;
        if (auto lang = TLanguage::Load(path)) list.push_back(lang);
    }
    bool haveDefault = false;
    for (const auto& l : list) haveDefault |= l->LanguageUse == "True";
    if (!haveDefault) {
        // The embedded files are tried only when no folder file is marked as default, and they are
        // appended after the folder's files.
        for (const char* embedded : {"lang/german.lng", "lang/english.lng"}) {
            if (auto lang = TLanguage::Load(std::string(incbinPrefix) + embedded)) list.push_back(lang);
        }
    }
    TLanguagePtr candidate, configured;
    for (const auto& l : list) {
        // Later defaults overwrite earlier ones, so the last marked file in list order wins.
        if (l->LanguageUse == "True") candidate = l;
        // An empty configuredId never matches, even an empty LanguageID.
        if (!configuredId.empty() && asStored(l->LanguageID) == configuredId) configured = l;
    }
    if (configured) candidate = configured;
    if (!candidate && !list.empty()) candidate = list.front();
    language = candidate;
    // With an empty list the active localisation language is left untouched and language becomes
    // null.
    if (language) SetLocalizationLanguage(language);
    return list;
}

void StopWithoutLanguage()
{
    std::fputs("Da ich keine Sprachdatei auffinden konnte, kann ich mich dir leider nicht in einer dir "
               "verst\xC3\xA4ndlichen Form mitteilen. Aus diesem Grund zwinge ich dich nun, mich zu t\xC3\xB6ten.\n",
               stderr);
    // The message is flushed by hand because _Exit does not run exit handlers, and whether it
    // flushes open streams is implementation-defined.
    std::fflush(stderr);
    std::_Exit(255);
}

void changeLanguageCore(const TLanguagePtr& language, TSettings* settings, bool mainWindowExists,
                        const std::vector<TMenuItemPtr>& langMenus)
{
    // A null language changes nothing at all.
    if (!language) return;
    SetLocalizationLanguage(language);
    // Before the main window exists only the localisation engine is switched; menus and settings
    // are left alone.
    if (!mainWindowExists) return;
    for (const auto& item : langMenus) {
        if (!item) continue;
        // Items are matched by pointer identity of their context, so exactly the item built for
        // this language object is ticked.
        if (item->context == language) item->Check();
        else item->Uncheck();
    }
    // Without settings or a language key, the menus are updated but nothing is stored.
    if (settings && settings->iniKeyLanguage) {
        settings->iniKeyLanguage->SetValue(language->LanguageID);
        settings->Save();
    }
}

TLanguagePtr askForStartLanguage(const TLanguagePtr& language, const TGadgetPtr& parent, const TLanguageList& languages)
{
    TLanguagePtr chosen = language;
    // Activated first so that the dialog's own texts appear in the current language.
    if (chosen) SetLocalizationLanguage(chosen);
    TStartLanguageDialog d;
    d.window = CreateWindow("{{sl_title}}", 0, 0, 300, 60, parent,
                            WINDOW_TITLEBAR | WINDOW_CLIENTCOORDS | WINDOW_HIDDEN | WINDOW_CENTER);
    d.combo = CreateComboBox(0, 0, d.window->ClientWidth(), 30, d.window);
    d.combo->SetFont(12, 0, true);
    for (const auto& l : languages) {
        // Each entry carries its language as extra data, which the loop reads back. The current
        // language is marked as the default entry.
        d.combo->AddItem(l->LanguageID, l == chosen ? GADGETITEM_DEFAULT : 0, -1, "", l);
    }
    // The button fills the client area to the right of x 200 and below y 30, which is 100 by 30 in
    // a 300 by 60 client area.
    d.button = CreateButton("{{sl_ok}}", 200, 30, d.window->ClientWidth() - 200, d.window->ClientHeight() - 30,
                            d.window, BUTTON_OK);
    if (parent) parent->Disable();
    d.window->Show();
    d.window->Activate();
    if (onStartLanguageDialog) onStartLanguageDialog(d);

    TEventPtr terminate;
    TModalLoop loop;
    for (;;) {
        TEventPtr e = WaitModalEvent(loop);
        if (!e) break;
        if (e->id == EVENT_GADGETACTION && e->source == d.combo) {
            // An entry without a language, such as a missing selection, is ignored.
            if (auto l = std::dynamic_pointer_cast<TLanguage>(d.combo->ItemExtra(d.combo->SelectedItem()))) {
                chosen = l;
                SetLocalizationLanguage(chosen);
            }
        } else if ((e->id == EVENT_GADGETACTION && e->source == d.button) ||
                   (e->id == EVENT_WINDOWCLOSE && e->source == d.window)) {
            break;
        } else if (e->id == EVENT_APPTERMINATE) {
            terminate = e;   // answered after the question is gone
            break;
        }
        // Anything else belongs to nobody while the question is open.
    }
    // The parent is enabled before the dialog is freed. The held terminate event is emitted only
    // after that, so the normal event handling sees it.
    if (parent) {
        parent->Enable();
        parent->Activate();
    }
    d.window->Free();
    if (terminate) EmitEvent(terminate);
    return chosen;
}

void _addTextToTextArea(const TGadgetPtr& area, const std::string& text, int r, int g, int b, int style, bool newLine)
{
    // A null area is silently ignored.
    if (area) area->AddStyledText(text, r, g, b, style, newLine);
}

namespace {

// Writes a bold, underlined heading and a blank line, then three title-and-text sections, each
// followed by a blank line.
void fillTerms(const TGadgetPtr& area)
{
    // In the active language, so that the terms read like everything else.
    auto text = [](const char* key) { return LocalizeString(key); };
    _addTextToTextArea(area, text("{{am_heading}}"), 0, 0, 0, FONT_BOLD | FONT_UNDERLINE, true);
    _addTextToTextArea(area, "", 0, 0, 0, 0, true);
    const char* sections[3][2] = {{"{{am_liability_title}}", "{{am_liability}}"},
                                  {"{{am_distribution_title}}", "{{am_distribution}}"},
                                  {"{{am_privacy_title}}", "{{am_privacy}}"}};
    for (const auto& section : sections) {
        _addTextToTextArea(area, text(section[0]), 0, 0, 0, FONT_BOLD, true);
        _addTextToTextArea(area, text(section[1]), 0, 0, 0, 0, true);
        _addTextToTextArea(area, "", 0, 0, 0, 0, true);
    }
}

} // namespace

int askForAgreement(const TGadgetPtr& parent, bool forced, const std::string& settingsPath)
{
    TAgreementDialog d;
    d.window = CreateWindow("{{am_title}}", 0, 0, 500, 300, parent,
                            WINDOW_TITLEBAR | WINDOW_CLIENTCOORDS | WINDOW_HIDDEN | WINDOW_CENTER);
    d.text = CreateTextArea(2, 2, 496, 268, d.window, TEXTAREA_WORDWRAP | TEXTAREA_READONLY);
    fillTerms(d.text);
    d.cmdCancel = CreateButton("{{am_cancel}}", 136, 272, 120, 26, d.window);
    d.cmdAccept = CreateButton("{{am_accept}}", 258, 272, 240, 26, d.window);
    // When not forced, the cancel button is disabled and closing the window is ignored, so only
    // accepting ends the dialog.
    if (!forced) d.cmdCancel->Disable();
    if (parent) parent->Disable();
    d.window->Show();
    d.window->Activate();
    if (onAgreementDialog) onAgreementDialog(d);

    bool accepted = false;
    TEventPtr terminate;
    TModalLoop loop;
    for (;;) {
        TEventPtr e = WaitModalEvent(loop);
        if (!e) {
            // The program is to end (or nothing can arrive any more): terms
            // shown for information just close; terms never accepted stay so.
            accepted = !forced;
            break;
        }
        if (e->id == EVENT_GADGETACTION && e->source == d.cmdAccept) {
            accepted = true;
            break;
        }
        bool declineRequest = (e->id == EVENT_GADGETACTION && e->source == d.cmdCancel) ||
                              (e->id == EVENT_WINDOWCLOSE && e->source == d.window);
        // When not forced, a decline request falls through and is dropped.
        if (declineRequest && forced) break;
        if (e->id == EVENT_APPTERMINATE) {
            terminate = e;
            accepted = !forced;   // informational terms: just close them
            break;
        }
        // Anything else is dropped while the terms are shown.
    }
    d.window->Free();
    // On refusal the parent stays disabled and the settings file is deleted before exiting. The
    // return of 0 is reached only if exitProcess returns.
    if (!accepted) {
        DeleteFile(settingsPath);
        exitProcess(0);
        return 0;
    }
    if (parent) {
        parent->Enable();
        parent->Activate();
    }
    // Emitted again after the window is gone and the parent is enabled again.
    if (terminate) EmitEvent(terminate);
    return 1;
}
