// The localisation engine: language files and the resolution of "{{key}}"
// texts. Every text the GUI layer shows passes through LocalizeString, so
// gadgets and menus written with keys follow the current language; listeners
// re-translate open windows when the language changes.
#pragma once
#include "platform/Events.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

// A language is a GUI object so that menu items can carry it.
class TLanguage : public TGuiObject {
public:
    // A language file on disk or embedded ("incbin::lang/german.lng"). Null
    // when it cannot be read or is no language file (no "[LanguageDefinition]"
    // line, no LanguageID, or a LanguageID with control characters).
    static std::shared_ptr<TLanguage> Load(const std::string& path);
    // The same from the file's bytes (UTF-16 with byte-order mark, UTF-8, or Latin-1).
    static std::shared_ptr<TLanguage> FromBytes(const std::string& bytes);

    std::string LanguageID, LanguageVersion, LanguageAuthor, LanguageUse;
    std::string path;
    // Lower-cased key -> text (escapes replaced).
    std::map<std::string, std::string> entries;

    // The text of a key (any case); "" when the language lacks it.
    std::string Text(const std::string& key) const;
};
using TLanguagePtr = std::shared_ptr<TLanguage>;

// Decodes a text file's bytes: a byte-order mark decides (UTF-16 LE/BE,
// UTF-8); without one, valid UTF-8 is taken as such, anything else as Latin-1.
std::string DecodeTextFile(const std::string& bytes);

// Resolution is off until switched on (keys are then shown as written).
void SetLocalizationMode(bool on);
bool LocalizationMode();
// The active language; listeners run after every change.
void SetLocalizationLanguage(const TLanguagePtr& language);
TLanguagePtr LocalizationLanguage();
int AddLocalizationListener(std::function<void()> listener);
void RemoveLocalizationListener(int id);

// Replaces every "{{key}}" by the key's text in the active language; a key
// the language lacks, or whose text is empty, shows as the key itself.
std::string LocalizeString(const std::string& text);
// The same with an explicit language (null: every key shows as itself).
std::string LocalizeWith(const TLanguage* language, const std::string& text);
// LocalizeString without the "&" that marks a menu text's access key, for
// the same text shown elsewhere (a window title, a tooltip, a link).
std::string LocalizePlain(const std::string& text);

// Replaces every occurrence of "%" + name + "%" by value.
std::string ReplacePlaceholder(const std::string& text, const std::string& name, const std::string& value);
