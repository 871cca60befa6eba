// Resolving localisation keys. Texts carry keys between double braces
// ("{{key}}"); the language module installs the lookup. A key that has no
// text (or any key while no lookup is installed) shows as the key itself.
#pragma once

#include <functional>
#include <string>

// Returns true and sets text when the language has a text for key.
using TLocalizeLookup = std::function<bool(const std::string& key, std::string& text)>;

// Installs the lookup; an empty function removes it.
void SetLocalizeLookup(TLocalizeLookup lookup);
// text with every "{{key}}" replaced by its localised text (or the bare key).
std::string Localize(const std::string& text);
