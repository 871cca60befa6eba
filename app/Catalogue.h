// The built-in part of the device catalogue as data: one entry per chooser
// row, in registration order. generateDraftElements (Catalogue.cpp) registers
// them with the chooser; the table is kept separate so that it can be checked
// without a chooser window.
#pragma once

#include "circuit/Draft.h"

#include <string>
#include <vector>

// Folders of the user ICs and of the device scripts, relative to the program folder.
constexpr const char* icsFolder = "ics";
constexpr const char* scriptsFolder = "scripts";

// Index of a category in TApp::katTable().
enum TKatIndex {
    katIdxEmitter = 0,
    katIdxFeedback,
    katIdxSoundFeedback,
    katIdxLogic,
    katIdxAdder,
    katIdxRam,
    katIdxDecoder,
    katIdxCounter,
    katIdxIO,
    katIdxUDIC,
    katIdxExIC,
    katCount
};

// One category: name key, tip key, icon in kats.png.
struct TKatInfo {
    const char* name;
    const char* tip;
    int icon;
};
// The eleven categories in creation order (indexed by TKatIndex).
extern const TKatInfo kKatInfo[katCount];

struct TCatalogueEntry {
    std::string name;        // localisation key of the row
    int category = 0;        // TKatIndex
    int icon = -2;           // -2: the category's icon
    int force = 0;
    TDraftPtr single;        // set for an entry without variants
    std::vector<std::string> variantNames;
    std::vector<TDraftPtr> variantTypes;
    std::vector<std::string> dataTexts;   // empty, or one per variant
    int defaultVariant = 0;
};

// Builds the built-in entries (new type objects each call). The note names
// use the language active at the call.
std::vector<TCatalogueEntry> BuiltInCatalogue();
