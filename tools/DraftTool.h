// The window and gadgets and the row objects of the device chooser
// (TDraftTool, declared in circuit/Draft.h, implemented in
// tools/DraftTool.cpp).
//
// A row of a category list carries its entry as the row's extra object: a
// TDraftRow for a single device type, a TAlternative for a group of variants
// whose variant is picked in the chooser's combo box. A row of the category
// list (kindBox) carries the category's item list itself, and each item list
// keeps its category icon as decimal text (a TTextObject) in its own extra slot.
#pragma once

#include "circuit/Draft.h"
#include "platform/Events.h"
#include "platform/qt/Gui.h"

#include <memory>
#include <string>
#include <vector>

// One chooser entry with variants.
class TAlternative : public TGuiObject {
public:
    // Display name of each variant: a localisation text that may hold "%dat%".
    std::vector<std::string> arrNames;
    // The device type of each variant, as many as arrNames.
    std::vector<TDraftPtr> arrObjs;
    // Per-variant text that replaces "%dat%" in the name; may be shorter than
    // arrNames (a missing text counts as "") or empty.
    std::vector<std::string> arrDat;
    // The variant chosen last (the default variant until one is chosen).
    int lastSelected = 0;

    // The shown name of variant i: its localised name with "%dat%" replaced.
    std::string variantText(int i) const;
};

// A row that stands for one device type.
class TDraftRow : public TGuiObject {
public:
    explicit TDraftRow(TDraftPtr d) : draft(std::move(d)) {}
    static std::shared_ptr<TDraftRow> Create(const TDraftPtr& d) { return std::make_shared<TDraftRow>(d); }
    TDraftPtr draft;
};

// The device type a row stands for: a TDraftRow's type, else null.
TDraftPtr RowDraft(const TGuiObjectPtr& row);

// Whether a type belongs to the built-in catalogue (a TFeatureDraft kind)
// rather than to a user IC or a script. An identifier that maps to a built-in
// type can only ever be mapped again to another built-in type.
bool IsBuiltInDraft(const TDraftPtr& draft);

// The chooser's window and gadgets, owned by the chooser (TDraftTool::gadgets).
// All are null before generate and after Destroy.
struct TDraftToolGadgets {
    using GadgetPtr = TDraftTool::GadgetPtr;

    GadgetPtr Parent;                    // the window the chooser belongs to
    GadgetPtr Window, splitter;          // the tool window and its two panes
    std::shared_ptr<TIconStrip> katIcons;
    GadgetPtr kindBox;                   // categories; a row carries its item list
    GadgetPtr currentBox;                // the item list shown (a category's or boxSearch)
    GadgetPtr itemAll;                   // the item list of "All"
    GadgetPtr cmdUse;
    int hotkey = 0;                      // key code of the registered hot key (0: none)
    GadgetPtr lblCombo, combo;           // the variant box and its label
    GadgetPtr boxSearch, ttfSearch, cmdSearchClear;
    // Events until the search field takes the focus after opening (0: done).
    int activateTool = 0;
};
