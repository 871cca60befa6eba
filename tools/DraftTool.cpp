// The device chooser: its window, the category lists with their rows, the
// search, the variant combo box, and the write side of the device-type
// registry (addDraft, removeDraft). The lookups are in circuit/Draft.cpp.
#include "tools/DraftTool.h"

#include "circuit/BoardEngine.h"
#include "circuit/Device.h"
#include "platform/Assert.h"
#include "platform/DebugLog.h"
#include "platform/KeyCodes.h"
#include "platform/Localization.h"
#include "platform/TextCase.h"
#include "platform/TextHelpers.h"
#include "platform/qt/Gui.h"
#include "tools/ToolHost.h"

#include <algorithm>

// ---- row objects -------------------------------------------------------------

std::string TAlternative::variantText(int i) const
{
    // An index outside the names gives "". With data texts present, the "dat" placeholder of the
    // localized name takes the index's data text, or "" when there are fewer data texts than
    // names.
    if (i < 0 || i >= int(arrNames.size())) return std::string();
    std::string text = LocalizeString(arrNames[size_t(i)]);
    if (!arrDat.empty()) {
        const std::string dat = i < int(arrDat.size()) ? arrDat[size_t(i)] : std::string();
        text = ReplacePlaceholder(text, "dat", dat);
    }
    return text;
}

// Null for any entry that is not a single-type row, a group of variants included.
TDraftPtr RowDraft(const TGuiObjectPtr& row)
{
    auto r = std::dynamic_pointer_cast<TDraftRow>(row);
    return r ? r->draft : nullptr;
}

// Only TFeatureDraft types count as built in; every other device type is treated as coming from
// outside.
bool IsBuiltInDraft(const TDraftPtr& draft) { return std::dynamic_pointer_cast<TFeatureDraft>(draft) != nullptr; }

namespace {

using GadgetPtr = TDraftTool::GadgetPtr;

// One row of a list, as it is copied when a list is rebuilt.
struct TRow {
    // The row's entry (extra) is copied along with it, so a rebuilt list keeps pointing at the
    // same device types and groups.
    std::string text, tip;
    int icon = -1;
    int flags = 0;
    TGuiObjectPtr extra;
};

// Every item is copied in list order; a null list gives no rows.
std::vector<TRow> rowsOf(const GadgetPtr& list)
{
    std::vector<TRow> rows;
    if (!list) return rows;
    for (int i = 0; i < list->CountItems(); ++i) {
        rows.push_back(
            TRow{list->ItemText(i), list->ItemTip(i), list->ItemIcon(i), list->ItemFlags(i), list->ItemExtra(i)});
    }
    return rows;
}

// Fills a list with rows again, selecting the row whose entry was selected before.
void refill(const GadgetPtr& list, const std::vector<TRow>& rows, const TGuiObjectPtr& selected)
{
    // The selection follows the entry, not the position, so a selected row stays selected after
    // the rows are reordered. A selected entry that is no longer among the rows selects nothing
    // here.
    list->ClearItems();
    for (const auto& r : rows) {
        list->AddItem(r.text, r.flags, r.icon, r.tip, r.extra);
        if (selected && r.extra == selected) list->SelectItem(list->CountItems() - 1);
    }
}

// The category icon kept as decimal text in a category list's own slot.
int listIcon(const GadgetPtr& list) { return list ? WholeInteger(ObjectText(list->extra)).value_or(0) : 0; }

// Null for an object that is not a gadget, for example an empty slot.
GadgetPtr asGadget(const TGuiObjectPtr& object) { return std::dynamic_pointer_cast<TGadget>(object); }

// Only text is lowered: the search must be lower case already.
bool containsLower(const std::string& text, const std::string& lowerSearch)
{
    return LowerCase(text).find(lowerSearch) != std::string::npos;
}

// Whether a row's entry comes from outside the program (a user IC or a script):
// its name and tip are then shown as written.
bool foreignEntry(const TGuiObjectPtr& entry)
{
    // A group counts as foreign as soon as one of its non-null variants is not built in.
    if (auto alt = std::dynamic_pointer_cast<TAlternative>(entry)) {
        for (const auto& d : alt->arrObjs)
            if (d && !IsBuiltInDraft(d)) return true;
        return false;
    }
    TDraftPtr d = RowDraft(entry);
    return d && !IsBuiltInDraft(d);
}

} // namespace

// ---- window ------------------------------------------------------------------

TDraftTool::TDraftTool() : gui(std::make_unique<TDraftToolGadgets>()) {}

TDraftTool::~TDraftTool() = default;

std::shared_ptr<TDraftTool> TDraftTool::Create(const GadgetPtr& parent, TToolHost* app,
                                               const std::string& resourceFolder)
{
    auto tool = std::make_shared<TDraftTool>();
    if (!tool->generate(parent, app, resourceFolder)) return nullptr;
    return tool;
}

// The splitter and kindBox must exist before addKind, and "All" is added first, so it is row 0 of
// kindBox, which the SelectItem(0) at the end relies on. Returns 0 only when the window cannot be
// made.
int TDraftTool::generate(const GadgetPtr& parent, TToolHost* host, const std::string& resourceFolder)
{
    gui->Parent = parent;
    app = host;
    gui->Window = CreateWindow("{{dt_windowname}}", 0, 0, 440, 500, parent,
                          WINDOW_TITLEBAR | WINDOW_RESIZABLE | WINDOW_TOOL | WINDOW_CLIENTCOORDS | WINDOW_HIDDEN |
                              WINDOW_CENTER);
    if (!gui->Window) {
        DebugLog("Device chooser: cannot create its window");
        return 0;
    }
    gui->Window->SetMinSize(300, 250);
    // A strip that fails to load is only logged; the lists are then given a null strip.
    gui->katIcons = TIconStrip::Load(resourceFolder + "/" + "kats.png");
    if (!gui->katIcons) DebugLog("Device chooser: cannot load the category icons " + resourceFolder + "/kats.png");

    const int cw = gui->Window->ClientWidth(), ch = gui->Window->ClientHeight();
    // The splitter fills the window below the 30-pixel search row.
    gui->splitter = CreateSplitter(0, 30, cw, ch - 30, gui->Window, SPLIT_VERTICAL);
    gui->splitter->SetLayout(LAYOUT_ALL);
    gui->splitter->SetSplitterHandleWidth(10);
    // The category names are short; the device names, the variant box and the
    // use button get the wider pane.
    gui->splitter->SetSplitterPosition(int(0.45 * cw));
    GadgetPtr pane0 = gui->splitter->SplitterPanel(0);

    gui->kindBox = CreateListBox(2, 2, pane0->ClientWidth() - 4, pane0->ClientHeight() - 4, pane0);
    gui->kindBox->SetLayout(LAYOUT_ALL);
    gui->kindBox->SetIconStrip(gui->katIcons);

    gui->itemAll = addKind("{{kat_all}}", "{{kat_all_dsc}}", 0);

    auto lblSearch = CreateLabel("{{dt_search}}", 2, 2, 100, 22, gui->Window);
    lblSearch->SetLayout(LAYOUT_LEFT | LAYOUT_TOP);
    gui->ttfSearch = CreateTextField(102, 2, cw - 132, 22, gui->Window);
    gui->ttfSearch->SetLayout(LAYOUT_LEFT | LAYOUT_RIGHT | LAYOUT_TOP);
    gui->cmdSearchClear = CreateButton("{{dt_searchclear}}", cw - 28, 2, 26, 22, gui->Window);
    gui->cmdSearchClear->SetLayout(LAYOUT_RIGHT | LAYOUT_TOP);
    gui->cmdSearchClear->Disable();

    GadgetPtr pane1 = gui->splitter->SplitterPanel(1);
    const int pw = pane1->ClientWidth(), ph = pane1->ClientHeight();
    // The search list has the same place and size as each category list made in addKind, so it can
    // stand in for the category shown; only one of them is visible at a time.
    gui->boxSearch = CreateListBox(2, 2, pw - 4, ph - 59, pane1);
    gui->boxSearch->SetLayout(LAYOUT_ALL);
    gui->boxSearch->Hide();
    gui->boxSearch->SetIconStrip(gui->katIcons);
    const int labelWidth = 64;   // "Variant:" and its translations
    gui->lblCombo = CreateLabel("{{dt_setting}}", 2, ph - 50, labelWidth, 18, pane1);
    gui->lblCombo->SetLayout(LAYOUT_LEFT | LAYOUT_BOTTOM);
    gui->combo = CreateComboBox(labelWidth + 2, ph - 55, pw - labelWidth - 6, 25, pane1);
    gui->combo->SetLayout(LAYOUT_LEFT | LAYOUT_RIGHT | LAYOUT_BOTTOM);
    gui->cmdUse = CreateButton("{{dt_use}}", 2, ph - 28, pw - 4, 26, pane1);
    gui->cmdUse->SetLayout(LAYOUT_LEFT | LAYOUT_RIGHT | LAYOUT_BOTTOM);
    // All three stay disabled until a row of variants is chosen or an entry is available;
    // prepareComboBox and OnEvent enable them.
    gui->lblCombo->Disable();
    gui->combo->Disable();
    gui->cmdUse->Disable();

    // Enter turns the placement preview while the chooser has the focus: it
    // reaches the application as a key of the canvas. Only while the chooser is
    // the active window, so text fields of other windows keep their Enter.
    GadgetPtr canvas = app ? app->hostCanvas() : nullptr;
    if (canvas) {
        // The key is remembered only once it is registered, so Destroy removes only a hot key that
        // exists.
        SetWindowHotKeyEvent(KEY_RETURN, 0, gui->Window, TEvent::Create(EVENT_KEYDOWN, canvas, KEY_RETURN));
        gui->hotkey = KEY_RETURN;
    }
    updateForLanguage();
    SelectItem(0);   // "All" is shown until another category is chosen
    return 1;
}

// rebuild sorts "All" again by the shown names, which may change with the language. Each category
// row is then rewritten from kindNames and kindTips, keeping its list and the icon stored in the
// list.
int TDraftTool::updateForLanguage()
{
    if (gui->splitter) gui->splitter->SetTooltip("{{dt_splitter}}");
    rebuild();
    if (gui->kindBox) {
        for (int i = 0; i < gui->kindBox->CountItems() && i < int(kindNames.size()); ++i) {
            GadgetPtr list = asGadget(gui->kindBox->ItemExtra(i));
            gui->kindBox->ModifyItem(i, kindNames[size_t(i)], gui->kindBox->ItemFlags(i), listIcon(list),
                                i < int(kindTips.size()) ? kindTips[size_t(i)] : std::string(), list);
        }
    }
    // The variant rows hold texts resolved when they were filled: fill them again.
    if (gui->combo) gui->combo->extra = nullptr;
    prepareComboBox();
    return 0;
}

int TDraftTool::Destroy()
{
    // The hot key is removed while the window still exists, since it is bound to that window.
    if (gui->Window && gui->hotkey) RemoveWindowHotKey(gui->hotkey, 0, gui->Window);
    gui->hotkey = 0;
    if (gui->Window) gui->Window->Free();
    open = 0;
    // Every gadget is cleared, so later calls stop at their null checks instead of using freed
    // gadgets.
    gui->Window = gui->splitter = gui->kindBox = gui->currentBox = gui->itemAll = gui->cmdUse = nullptr;
    gui->lblCombo = gui->combo = gui->boxSearch = gui->ttfSearch = gui->cmdSearchClear = nullptr;
    return 0;
}

// ---- categories and registration -------------------------------------------

GadgetPtr TDraftTool::addKind(const std::string& name, const std::string& tip, int icon)
{
    // Needs generate to have made the window.
    if (!gui->splitter || !gui->kindBox) {
        DebugLog("Device chooser: no window for the category " + name);
        return nullptr;
    }
    GadgetPtr pane = gui->splitter->SplitterPanel(1);
    // Same geometry as the search list, so a category list and the search list take each other's
    // place.
    GadgetPtr list = CreateListBox(2, 2, pane->ClientWidth() - 4, pane->ClientHeight() - 59, pane);
    if (!list) return nullptr;
    list->SetLayout(LAYOUT_ALL);
    list->Hide();
    list->SetIconStrip(gui->katIcons);
    // The icon is kept as decimal text in the list's slot, where listIcon reads it back; addDraft
    // uses it when asked for icon -2.
    list->extra = TTextObject::Create(std::to_string(icon));
    // kindNames and kindTips grow together with kindBox, so their index is the category's row,
    // which updateForLanguage relies on.
    kindNames.push_back(name);
    kindTips.push_back(tip);
    gui->kindBox->AddItem(name, 0, icon, tip, list);
    return list;
}

TDraftPtr TDraftTool::addDraft(const std::string& name, const std::string& tip, int icon, const GadgetPtr& category,
                               const TDraftPtr& entry, int rebuildFlag, const std::vector<std::string>& variantNames,
                               const std::vector<TDraftPtr>& variantTypes, int force,
                               const std::vector<std::string>& dataTexts, int defaultVariant)
{
    if (!category || !gui->itemAll) {
        DebugLog("Draft error@" + name + ", no category");
        return nullptr;
    }
    // -2 stands for the category's own icon.
    if (icon == -2) icon = listIcon(category);

    // An entry without an ID is listed but never registered. A known ID is taken again only with
    // force, and even then a built-in type cannot be replaced by a type from outside.
    if (entry && !entry->getID().empty()) {
        const std::string id = entry->getID();
        auto it = draftRegistry.find(id);
        if (it != draftRegistry.end()) {
            if (!force) {
                DebugLog("Draft '" + id + "' already registered, " + name + " not added");
                return nullptr;
            }
            if (IsBuiltInDraft(it->second) && !IsBuiltInDraft(entry)) {
                DebugLog("Draft '" + id + "' is a built-in device, " + name + " not added");
                return nullptr;
            }
        }
        if (!registerDraft(entry)) return nullptr;
        entry->dmName = name;
    }

    TGuiObjectPtr rowObject;
    // Variant names and types must match in count; otherwise a single row is made from entry,
    // after an error log when names were given.
    if (!variantNames.empty() && variantNames.size() == variantTypes.size()) {
        auto alt = std::make_shared<TAlternative>();
        int selected = 0;
        for (size_t i = 0; i < variantTypes.size(); ++i) {
            const TDraftPtr& d = variantTypes[i];
            if (!d) {
                DebugLog("Draft error@" + name + ", variant " + std::to_string(i) + " has no device type");
                continue;
            }
            const std::string id = d->getID();
            if (!id.empty()) {
                auto it = draftRegistry.find(id);
                // A variant whose ID belongs to a different built-in type is skipped when the
                // variant itself is not built in; unlike entry, a variant needs no force.
                if (it != draftRegistry.end() && it->second != d && IsBuiltInDraft(it->second) &&
                    !IsBuiltInDraft(d)) {
                    DebugLog("Draft '" + id + "' is a built-in device, variant of " + name + " not added");
                    continue;
                }
                if (!registerDraft(d)) continue;
                d->dmName = variantNames[i];
                d->dmNameExtra = name;
                // The data text is appended to the registered name after "%datSpace%", or nothing
                // when the index has no data text.
                if (!dataTexts.empty()) d->dmName += "%datSpace%" + (i < dataTexts.size() ? dataTexts[i] : "");
            }
            // selected is counted among the variants kept, not the ones given. With variants 0, 1
            // and 2, where 1 is skipped and the default is 2, selected becomes 1. A skipped
            // default leaves it at 0.
            if (int(i) == defaultVariant) selected = int(alt->arrObjs.size());
            alt->arrNames.push_back(variantNames[i]);
            alt->arrObjs.push_back(d);
            // When data texts are given, arrDat grows with arrNames, so variantText finds the
            // right data text by the same index.
            if (!dataTexts.empty()) alt->arrDat.push_back(i < dataTexts.size() ? dataTexts[i] : "");
        }
        // Variants are alike only among those that made it into the group.
        for (const auto& d : alt->arrObjs) {
            QV_ASSERT(d);   // null variants were left out above
            // Each registered variant is linked to the kept variants only, so skipped ones never
            // appear as alternatives.
            if (!d->getID().empty()) d->connectDrafts(alt->arrObjs);
        }
        if (alt->arrObjs.empty()) {
            DebugLog("Draft error@" + name + ", no variant left");
            return nullptr;
        }
        alt->lastSelected = selected;
        rowObject = alt;
    } else {
        if (!variantNames.empty()) {
            DebugLog("Draft error@" + name + ", wrong number of elements (" + std::to_string(variantNames.size()) +
                     "," + std::to_string(variantTypes.size()) + "," + std::to_string(dataTexts.size()) + ")!");
        }
        if (!entry) {
            DebugLog("Draft error@" + name + ", no device type");
            return nullptr;
        }
        rowObject = TDraftRow::Create(entry);
    }

    // Rows from outside get their names and tips shown as written, without being translated.
    const int flags = foreignEntry(rowObject) ? GADGETITEM_LITERAL : 0;
    category->AddItem(name, flags, icon, tip, rowObject);
    // The row also goes to the top of "All" unless the category is "All" itself; rebuild later
    // puts it in order.
    if (category != gui->itemAll) gui->itemAll->InsertItem(0, name, flags, icon, tip, rowObject);
    // Adding a row switches the chooser back to the "All" category.
    SelectItem(0);
    // Without rebuildFlag, "All" stays unsorted until a later rebuild, so many types can be added
    // with one sort at the end.
    if (rebuildFlag) rebuild();
    return nullptr;
}

// Only acts when the registry maps the type's ID to this very object. Rows are matched with
// RowDraft, so single-type rows are removed from every category list, "All" included, while rows
// of variants stay.
int TDraftTool::removeDraft(const TDraftPtr& draft)
{
    if (!draft) return 0;
    auto it = draftRegistry.find(draft->getID());
    if (it == draftRegistry.end() || it->second != draft) return 0;
    draftRegistry.erase(it);
    if (lastSelection == draft) lastSelection = nullptr;
    if (gui->kindBox) {
        for (int i = 0; i < gui->kindBox->CountItems(); ++i)
            _removeDraftFromKat(asGadget(gui->kindBox->ItemExtra(i)), draft);
    }
    // Search results are copies of rows: search again without the type.
    if (!getSearchText().empty()) SelectItem(-1);
    prepareComboBox();
    if (gui->cmdUse) gui->cmdUse->SetEnabled(getCurrentObject() != nullptr);
    return 0;
}

// The selected entry is remembered before the rows go; if the removed row was selected, the list
// ends without a selection.
int TDraftTool::_removeDraftFromKat(const GadgetPtr& list, const TDraftPtr& draft)
{
    if (!list || !draft) return 0;
    std::vector<TRow> rows = rowsOf(list);
    auto gone = [&](const TRow& r) { return RowDraft(r.extra) == draft; };
    if (std::none_of(rows.begin(), rows.end(), gone)) return 0;
    const TGuiObjectPtr selected = list->ItemExtra(list->SelectedItem());
    rows.erase(std::remove_if(rows.begin(), rows.end(), gone), rows.end());
    refill(list, rows, selected);
    return 0;
}

// Only "All" is sorted, by the text as shown. The sort is stable, so equal names keep their order
// of adding; the other categories keep their order of adding.
int TDraftTool::rebuild()
{
    if (!gui->itemAll) return 0;
    std::vector<TRow> rows = rowsOf(gui->itemAll);
    std::vector<std::pair<std::string, size_t>> keys;
    for (size_t i = 0; i < rows.size(); ++i) keys.emplace_back(gui->itemAll->ItemShownText(int(i)), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return _compare(a.first, b.first) < 0; });
    std::vector<TRow> sorted;
    for (const auto& k : keys) sorted.push_back(rows[k.second]);
    refill(gui->itemAll, sorted, gui->itemAll->ItemExtra(gui->itemAll->SelectedItem()));
    return 0;
}

// A byte-wise comparison cut down to -1, 0 or 1, so upper-case names come before lower-case ones:
// "Zener" before "and".
int TDraftTool::_compare(const std::string& a, const std::string& b)
{
    int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// ---- selection and search ------------------------------------------------------

int TDraftTool::SelectItem(int index)
{
    // -1 leaves the category as it is and only shows its list again, or its search results.
    if (!gui->kindBox) return 0;
    if (index != -1) gui->kindBox->SelectItem(index);
    showDraftBox(asGadget(gui->kindBox->ItemExtra(gui->kindBox->SelectedItem())));
    return 0;
}

// With no search text the category's list is shown and the others are hidden. With search text,
// the search list is filled with copies of the category's matching rows, entries included, and
// stands in for it.
int TDraftTool::showDraftBox(const GadgetPtr& list)
{
    if (!gui->kindBox || !gui->boxSearch) return 0;
    auto hideCategories = [&](const GadgetPtr& except) {
        for (int i = 0; i < gui->kindBox->CountItems(); ++i) {
            GadgetPtr l = asGadget(gui->kindBox->ItemExtra(i));
            if (l && l != except) l->Hide();
        }
    };
    const std::string search = getSearchText();
    if (search.empty()) {
        hideCategories(list);
        if (list) list->Show();
        gui->currentBox = list;
        gui->boxSearch->Hide();
        return 0;
    }
    gui->boxSearch->ClearItems();
    // With no category list to search, the search is cleared; the call comes back here with empty
    // search text and shows nothing.
    if (!list) {
        onSearchClear();
        return 0;
    }
    const std::string lower = LowerCase(search);
    for (int i = 0; i < list->CountItems(); ++i) {
        const std::string text = list->ItemText(i);
        const int flags = list->ItemFlags(i);
        // A name shown as written is matched as written.
        bool fits = (flags & GADGETITEM_LITERAL) ? containsLower(text, lower) : fitSeachText(text, search);
        if (fits) gui->boxSearch->AddItem(text, flags, list->ItemIcon(i), list->ItemTip(i), list->ItemExtra(i));
    }
    hideCategories(nullptr);
    gui->boxSearch->Show();
    gui->currentBox = gui->boxSearch;
    return 0;
}

// True when the search, in any letter case, is part of the text as stored or as localized.
bool TDraftTool::fitSeachText(const std::string& text, const std::string& search)
{
    const std::string lower = LowerCase(search);
    return containsLower(text, lower) || containsLower(LocalizeString(text), lower);
}

std::string TDraftTool::getSearchText() { return gui->ttfSearch ? gui->ttfSearch->Text() : std::string(); }

// SelectItem comes first, so the combo box and the placed type follow the new selection.
int TDraftTool::onSearchChange()
{
    SelectItem(-1);
    prepareComboBox();
    useCurrentDraft();
    if (gui->cmdSearchClear) gui->cmdSearchClear->SetEnabled(!getSearchText().empty());
    return 0;
}

int TDraftTool::onSearchClear()
{
    if (gui->ttfSearch) gui->ttfSearch->SetText("");
    return onSearchChange();
}

// A single row gives its type. For a row of variants, the combo box's choice counts only once the
// box is filled for that group, and that choice is kept as the group's lastSelected. No choice in
// the box gives null.
TDraftPtr TDraftTool::getCurrentObject()
{
    if (!gui->currentBox) return nullptr;
    TGuiObjectPtr entry = gui->currentBox->ItemExtra(gui->currentBox->SelectedItem());
    auto alt = std::dynamic_pointer_cast<TAlternative>(entry);
    if (!alt) return RowDraft(entry);
    // The combo box shows the variants of the alternative it was last filled
    // for; until it is filled for this one, the alternative's last choice holds.
    if (!gui->combo || gui->combo->extra != alt) {
        const int i = alt->lastSelected;
        return i >= 0 && i < int(alt->arrObjs.size()) ? alt->arrObjs[size_t(i)] : nullptr;
    }
    const int i = gui->combo->SelectedItem();
    if (i < 0) return nullptr;
    alt->lastSelected = i;
    return RowDraft(gui->combo->ItemExtra(i));
}

// A selection without variants empties and disables the combo box and its label.
int TDraftTool::prepareComboBox()
{
    if (!gui->combo || !gui->lblCombo) return 0;
    TGuiObjectPtr entry = gui->currentBox ? gui->currentBox->ItemExtra(gui->currentBox->SelectedItem()) : nullptr;
    auto alt = std::dynamic_pointer_cast<TAlternative>(entry);
    if (!alt) {
        gui->combo->ClearItems();
        gui->combo->extra = nullptr;
        gui->lblCombo->Disable();
        gui->combo->Disable();
        return 0;
    }
    gui->lblCombo->Enable();
    gui->combo->Enable();
    // Already showing this group: left as it is, so a variant the user has just
    // picked (its event still queued) is not taken back.
    if (gui->combo->extra == alt && gui->combo->CountItems() == int(alt->arrNames.size())) return 0;
    gui->combo->ClearItems();
    // The variant names are resolved here (the data text goes into the
    // resolved name), so the rows are shown as written.
    for (int i = 0; i < int(alt->arrNames.size()); ++i) {
        TDraftPtr d = i < int(alt->arrObjs.size()) ? alt->arrObjs[size_t(i)] : nullptr;
        // Each row carries its variant wrapped as a single-type row, which getCurrentObject
        // unwraps with RowDraft.
        gui->combo->AddItem(alt->variantText(i), GADGETITEM_LITERAL, -1, "", TDraftRow::Create(d));
    }
    gui->combo->extra = alt;
    // The group's last choice is shown again, so returning to a group keeps the variant picked
    // before.
    gui->combo->SelectItem(alt->lastSelected);
    return 0;
}

// Without a current type the tool mode is left as it is.
int TDraftTool::useCurrentDraft()
{
    TDraftPtr d = getCurrentObject();
    if (!d) return 0;
    // The creation information always belongs to the type that is placed: its
    // own last answer when it asks for one, else nothing.
    creationInfo = d->useExternalCreationInfo() ? d->lastCreationInfo : std::string();
    if (app) app->selectMode(toolDevice, d, creationInfo);
    return 0;
}

// ---- open and close ------------------------------------------------------------

int TDraftTool::run()
{
    if (!gui->Window) return 0;
    gui->Window->Show();
    open = 1;
    gui->Window->Activate();
    // OnEvent counts this down by one per event and focuses the search field at 1, so the field
    // gets the focus on the third event after run: 3 to 2, 2 to 1, then activation and 0.
    gui->activateTool = 3;
    prepareComboBox();
    useCurrentDraft();
    if (gui->cmdUse) gui->cmdUse->SetEnabled(getCurrentObject() != nullptr);
    return 1;
}

// The focus goes back to the canvas, when there is one, for placing the type.
int TDraftTool::Close()
{
    if (gui->Window) gui->Window->Hide();
    open = 0;
    GadgetPtr canvas = app ? app->hostCanvas() : nullptr;
    if (canvas) canvas->Activate();
    return 0;
}

// ---- events --------------------------------------------------------------------

namespace {
// The board's pending device, or null without a board or device.
TDevice* pendingDevice(TToolHost* app)
{
    // Null without a board, or when the board has no device being built.
    TBoardEnginePtr board = app ? app->hostBoard() : nullptr;
    return board && board->buildDevice ? board->buildDevice.get() : nullptr;
}
} // namespace

// Returns 1 for the events of the chooser's own gadgets, 0 for the rest, and nothing is handled
// while the chooser is closed. The Use button's state is refreshed after every handled event.
int TDraftTool::OnEvent(const std::shared_ptr<TEvent>& event)
{
    if (!open || !event) return 0;
    if (gui->activateTool > 0) {
        if (gui->activateTool == 1 && gui->ttfSearch) gui->ttfSearch->Activate();
        --gui->activateTool;
    }
    const TGuiObjectPtr& source = event->source;
    const int id = event->id;
    if (!source) {
        // Not a gadget's: the application's own events pass on untouched; the
        // chooser only closes when the application is asked to end.
        if (id == EVENT_APPTERMINATE) Close();
        return 0;
    }
    if (source == gui->Window) {
        if (id == EVENT_WINDOWCLOSE) {
            Close();
            return 1;
        }
        if (id == EVENT_WINDOWACTIVATE) {
            prepareComboBox();
            useCurrentDraft();
        }
    } else if (source == gui->kindBox) {
        SelectItem(-1);
        prepareComboBox();
        useCurrentDraft();
    } else if (gui->currentBox && source == gui->currentBox) {
        prepareComboBox();
        useCurrentDraft();
        // An action on a row, not a mere change of selection, also closes the chooser once the
        // type is chosen.
        if (id == EVENT_GADGETACTION) Close();
    } else if (source == gui->combo) {
        if (id == EVENT_GADGETACTION) {
            onVariantPicked();
            useCurrentDraft();
        }
    } else if (source == gui->cmdUse) {
        if (id == EVENT_GADGETACTION) {
            useCurrentDraft();
            Close();
        }
    } else if (source == gui->cmdSearchClear) {
        if (id == EVENT_GADGETACTION) onSearchClear();
    } else if (source == gui->ttfSearch) {
        if (id == EVENT_GADGETACTION) onSearchChange();
    } else {
        if (id == EVENT_APPTERMINATE) Close();
        return 0;
    }
    if (gui->cmdUse) gui->cmdUse->SetEnabled(getCurrentObject() != nullptr);
    return 1;
}

// Asks for creation info only when the picked type differs from the last one. A dialog with no
// answer keeps the type's last answer, which also goes to the device being built. Picking the same
// type again clears the pending device's creation info.
int TDraftTool::onVariantPicked()
{
    TDraftPtr d = getCurrentObject();
    if (d && d != lastSelection) {
        if (!d->useExternalCreationInfo()) {
            creationInfo.clear();
        } else {
            std::string current;
            std::string answer = popupRequestWindow(d, d->lastCreationInfo, current, {});
            if (answer.empty()) answer = d->lastCreationInfo;
            if (TDevice* device = pendingDevice(app)) device->creationInfo = answer;
            d->lastCreationInfo = answer;
            creationInfo = answer;
        }
        lastSelection = d;
    } else if (TDevice* device = pendingDevice(app)) {
        device->creationInfo.clear();
    }
    return 0;
}
