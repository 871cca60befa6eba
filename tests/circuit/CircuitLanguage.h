// Installs a small language for tests whose texts carry {{keys}}.
#pragma once

#include "platform/Localization.h"

#include <string>
#include <initializer_list>
#include <utility>

class TTestLanguage {
public:
    TTestLanguage() : TTestLanguage(std::initializer_list<std::pair<const char*, const char*>>{}) {}
    TTestLanguage(std::initializer_list<std::pair<const char*, const char*>> texts)
    {
        // Builds a language file with CRLF lines and one quoted text per key, installs it, and
        // turns localisation on for the object's lifetime.
        std::string file = "[LanguageDefinition]\r\nLanguageID = Test (Test)\r\nLanguageUse = False\r\n";
        for (const auto& [key, text] : texts) file += std::string(key) + " = \"" + text + "\"\r\n";
        SetLocalizationLanguage(TLanguage::FromBytes(file));
        SetLocalizationMode(true);
    }
    TTestLanguage(const TTestLanguage&) = delete;
    TTestLanguage& operator=(const TTestLanguage&) = delete;
    // Undoes the constructor's global settings. Copying is deleted, so this runs only once per
    // install.
    ~TTestLanguage()
    {
        SetLocalizationLanguage(nullptr);
        SetLocalizationMode(false);
    }
};
