// The built-in part of the device catalogue as data: one entry per chooser
// row, in registration order. generateDraftElements (Catalogue.cpp) registers
// them with the chooser; the table is kept separate so that it can be checked
// without a chooser window.
#pragma once

#include "circuit/Draft.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Folders of the user ICs and of the device scripts, relative to the program folder.
constexpr const char* icsFolder = "ics";
constexpr const char* scriptsFolder = "scripts";

class TApp;
class TGadget;
using TGadgetPtr = std::shared_ptr<TGadget>;

// Index of a category in katTable.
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

// The category (TKatIndex) of a script's kind word (exact match), else Unsorted ICs.
int luaKatIndex(const std::string& kind);

// One category: name key, tip key, icon in kats.png.
struct TKatInfo {
    const char* name;
    const char* tip;
    int icon;
};
// The eleven categories in creation order (indexed by TKatIndex).
extern const TKatInfo kKatInfo[katCount];

// The application's eleven category gadgets in table order (katEmitter ... katExIC).
std::array<TGadgetPtr, katCount> katTable(const TApp& app);
// Number of icons in the category icon strip (kats.png, counted once into
// the application's katIcons); 0 when unreadable.
int katIconCount(TApp& app);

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
