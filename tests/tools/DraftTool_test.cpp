// The device chooser: registration into the registry and the lists, removal,
// sorting, search, the variant combo box, opening and closing, and its events.
#include "tools/DraftTool.h"

#include "circuit/BoardEngine.h"
#include "circuit/Device.h"
#include "circuit/ScriptedTypes.h"
#include "platform/DebugLog.h"
#include "platform/KeyCodes.h"
#include "platform/Localization.h"
#include "platform/Resources.h"
#include "platform/qt/Gui.h"
#include "platform/qt/GuiPrivate.h"
#include "tools/CreationInfoDialog.h"
#include "tools/RequestFactory.h"
#include "tools/ToolHost.h"
#include "tests/support/FakeToolHost.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

namespace {

// A built-in kind with a settable identifier and size.
class TChip : public TFeatureDraft {
public:
    // Builds a TFeatureDraft-derived kind with the given identifier, width, Height and external
    // flag. external is what useExternalCreationInfo returns; the creation-info tests set it to 1
    // on the types whose last answer must stay with them.
    static std::shared_ptr<TChip> Create(const std::string& id, int w = 2, int h = 2, int external = 0)
    {
        auto t = std::make_shared<TChip>();
        t->id = id;
        t->width = w;
        t->Height = h;
        t->external = external;
        return t;
    }
    int Update(std::span<const int>, std::span<int>, TDevice*) override { return 0; }
    int clickAble() override { return 0; }
    std::string GetName() override { return id; }
    std::string getID() override { return id; }
    int useExternalCreationInfo() override { return external; }
    // Returns whatever panels a test filled in. A kind with no panels yields an empty list, and
    // the placement-dialog test supplies one TFixedPanel here.
    std::vector<std::shared_ptr<TRequestFactory>> useExternalRequestFactories() override { return panels; }
    std::string id;
    int external = 0;
    std::vector<std::shared_ptr<TRequestFactory>> panels;
};

// A placement-dialog panel with a fixed answer.
class TFixedPanel : public TRequestFactory {
public:
    // answer is what the panel reports as its creation string. preset records the text generate
    // was given, which is how a test sees which earlier answer was offered.
    explicit TFixedPanel(std::string a) : answer(std::move(a)) {}
    int getHeight() override { return 40; }
    std::string GetName() override { return "fixed"; }
    int generate(const TGadgetPtr&, int, int, const std::string& p) override
    {
        preset = p;
        return 1;
    }
    int Update(const TEventPtr&) override { return 0; }
    std::string getCreationString() override { return answer; }
    std::string answer, preset;
};

// A type from outside the program (like a user IC or a script).
class TForeign : public TDraft {
public:
    // Derives from TDraft rather than TFeatureDraft, which is what makes the registry tests treat
    // it as an import. Its size is 3x3, unlike TChip's default 2x2.
    static std::shared_ptr<TForeign> Create(const std::string& id)
    {
        auto t = std::make_shared<TForeign>();
        t->id = id;
        t->width = 3;
        t->Height = 3;
        return t;
    }
    int Update(std::span<const int>, std::span<int>, TDevice*) override { return 0; }
    int clickAble() override { return 0; }
    std::string GetName() override { return id; }
    std::string getID() override { return id; }
    std::string id;
};

// t_timems holds the %dat% placeholder, which is filled in for each variant from its data text, so
// data "5" shows as "5 ms". In this language t_a and t_b resolve to Yankee and Zulu, which sort in
// that order.
const char* testLanguage = "[LanguageDefinition]\r\nLanguageID = Test (Test)\r\n"
                           "t_gate = \"And gate\"\r\n"
                           "t_timems = \"%dat% ms\"\r\n"
                           "t_cat = \"Gates\"\r\n"
                           "kat_all = \"All\"\r\n"
                           "t_b = \"Zulu\"\r\n"
                           "t_a = \"Yankee\"\r\n";
// Has no t_gate and no t_timems. It resolves t_b to Alpha and t_a to Bravo, so a switch to this
// language both renames rows and reverses their order.
const char* otherLanguage = "[LanguageDefinition]\r\nLanguageID = Other (Other)\r\n"
                            "t_cat = \"Gatter\"\r\n"
                            "kat_all = \"Alle\"\r\n"
                            "t_b = \"Alpha\"\r\n"
                            "t_a = \"Bravo\"\r\n";

// Each test gets a hidden main window, a canvas and a board inside a TFakeToolHost, which records
// every placement call in host.calls. It also gets a chooser with two categories next to the
// built-in "All" row.
class DraftToolTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetCurrentLog(&log);
        RegisterEmbeddedResources();
        // draftRegistry is global. It is saved and emptied so identifiers from other tests cannot
        // clash, and TearDown puts it back.
        savedRegistry = draftRegistry;
        draftRegistry.clear();
        host.window = CreateWindow("main", 0, 0, 400, 300, nullptr, WINDOW_TITLEBAR | WINDOW_HIDDEN);
        host.canvas = CreateCanvas(0, 0, 400, 300, host.window);
        host.board = TBoardEngine::Create(NoScriptedTypes());
        tool = TDraftTool::Create(host.window, &host, "incbin::res");
        ASSERT_TRUE(tool);
        // The icons 5 and 6 become the categories' icons. Rows added with icon -2 take their
        // category's icon instead.
        cat = tool->addKind("{{t_cat}}", "", 5);
        other = tool->addKind("Other", "", 6);
        // Drains the events queued by window and gadget creation, so each test sees only its own
        // events.
        while (PollEvent()) {
        }
    }
    void TearDown() override
    {
        // The dialog hook is cleared first, and the tool is destroyed before its parent window is
        // freed. Events left by both are drained before the language and the registry are
        // restored.
        onCreationInfoDialog = nullptr;
        tool->Destroy();
        host.window->Free();
        while (PollEvent()) {
        }
        SetLocalizationLanguage(nullptr);
        SetLocalizationMode(false);
        draftRegistry = savedRegistry;
        SetCurrentLog(nullptr);
    }

    // Only switches the global language. Rows already in the lists keep their text until
    // updateForLanguage runs or the rows are filled again.
    void useLanguage(const char* bytes)
    {
        SetLocalizationMode(true);
        SetLocalizationLanguage(TLanguage::FromBytes(bytes));
    }
    // The user picks a row of a list.
    void pickRow(const TGadgetPtr& list, int row)
    {
        // Sets the list's selection and delivers the matching select event to the tool, as a
        // user's click would produce both.
        list->SelectItem(row);
        tool->OnEvent(TEvent::Create(EVENT_GADGETSELECT, list, row));
    }
    void pickCategory(int row)
    {
        tool->gadgets().kindBox->SelectItem(row);
        tool->OnEvent(TEvent::Create(EVENT_GADGETSELECT, tool->gadgets().kindBox, row));
    }
    void pickVariant(int i)
    {
        // The variant combo box is driven by an action event rather than a select event, so this
        // sends EVENT_GADGETACTION with the index.
        tool->gadgets().combo->SelectItem(i);
        tool->OnEvent(TEvent::Create(EVENT_GADGETACTION, tool->gadgets().combo, i));
    }
    void type(const std::string& text)
    {
        // The search field is read when its action event arrives, so the text has to be set before
        // the event is sent.
        tool->gadgets().ttfSearch->SetText(text);
        tool->OnEvent(TEvent::Create(EVENT_GADGETACTION, tool->gadgets().ttfSearch));
    }
    static std::vector<std::string> texts(const TGadgetPtr& list)
    {
        std::vector<std::string> out;
        for (int i = 0; i < list->CountItems(); ++i) out.push_back(list->ItemShownText(i));
        return out;
    }
    static int rowsWith(const TGadgetPtr& list, const TDraftPtr& d)
    {
        int n = 0;
        // Counts the rows whose extra resolves through RowDraft to d. Tests expect 0 after a
        // removal or a refusal and 1 after a single registration.
        for (int i = 0; i < list->CountItems(); ++i) n += RowDraft(list->ItemExtra(i)) == d;
        return n;
    }
    void addSingle(const std::string& name, const TDraftPtr& d, int force = 0, const TGadgetPtr& category = nullptr)
    {
        // Adds one type without variants under the given name, with icon -2 so the row takes its
        // category's icon. The category defaults to cat.
        tool->addDraft(name, "", -2, category ? category : cat, d, 0, {}, {}, force, {}, 0);
    }

    // Captures debug output; refusals and malformed groups are checked through log.debugData.
    TLog log;
    std::map<std::string, TDraftPtr> savedRegistry;
    TFakeToolHost host;
    std::shared_ptr<TDraftTool> tool;
    TGadgetPtr cat, other;
};

} // namespace

TEST_F(DraftToolTest, WindowAndCategories)
{
    // Before run, the chooser exists as a hidden child of the main window. kindBox lists "All"
    // first and then the categories in the order they were added, and a category's extra holds its
    // icon as text.
    EXPECT_EQ(tool->gadgets().Window->Parent(), host.window);
    EXPECT_TRUE(tool->gadgets().Window->Hidden());
    EXPECT_FALSE(tool->Active());
    ASSERT_EQ(tool->gadgets().kindBox->CountItems(), 3);
    EXPECT_EQ(tool->gadgets().kindBox->ItemExtra(0), tool->gadgets().itemAll);
    EXPECT_EQ(tool->gadgets().kindBox->ItemExtra(1), cat);
    EXPECT_EQ(ObjectText(cat->extra), "5");
    // kindNames keeps the untranslated keys, so a language change can resolve them again.
    EXPECT_EQ(tool->kindNames, (std::vector<std::string>{"{{kat_all}}", "{{t_cat}}", "Other"}));
    EXPECT_FALSE(tool->gadgets().cmdSearchClear->Enabled());
    EXPECT_TRUE(tool->gadgets().katIcons != nullptr);
    EXPECT_EQ(tool->gadgets().currentBox, tool->gadgets().itemAll);
    EXPECT_EQ(tool->gadgets().splitter->SplitterHandleWidth(), 10);
    // run shows the chooser and lays it out; the splitter and list widths checked below are only
    // known after it.
    tool->run();
    // The category pane takes 60 % of the width; the lists fill their panes.
    EXPECT_EQ(tool->gadgets().splitter->SplitterPosition(), 198);
    EXPECT_EQ(tool->gadgets().kindBox->Width(), tool->gadgets().splitter->SplitterPanel(0)->ClientWidth() - 4);
    EXPECT_EQ(cat->Width(), tool->gadgets().splitter->SplitterPanel(1)->ClientWidth() - 4);
    // With nothing picked, only the "All" list is visible, and neither the variant box nor the use
    // button is enabled.
    EXPECT_FALSE(tool->gadgets().itemAll->Hidden());
    EXPECT_TRUE(cat->Hidden());
    EXPECT_TRUE(tool->gadgets().boxSearch->Hidden());
    EXPECT_FALSE(tool->gadgets().combo->Enabled());
    EXPECT_FALSE(tool->gadgets().cmdUse->Enabled());
}

TEST_F(DraftToolTest, RegisteringUnderATakenIdentifier)
{
    // existing type (or none), newcomer, force -> whether the newcomer is registered and gets a row.
    struct Case {
        const char* what;
        TDraftPtr existing;
        TDraftPtr newcomer;
        int force;
        bool added;
    } cases[] = {
        {"new id", nullptr, TChip::Create("$x"), 0, true},
        {"taken, not forced", TChip::Create("$x"), TChip::Create("$x"), 0, false},
        {"taken, forced built-in", TChip::Create("$x"), TChip::Create("$x"), 1, true},
        {"built-in never replaced by an import", TChip::Create("$x"), TForeign::Create("$x"), 1, false},
        {"import replaced by a forced import", TForeign::Create("$x"), TForeign::Create("$x"), 1, true},
        {"import not forced", TForeign::Create("$x"), TForeign::Create("$x"), 0, false},
        {"too large", nullptr, TChip::Create("$x", 300, 2), 0, false},
    };
    // Each case starts from an empty registry and empty lists, so no case sees another's rows. The
    // last case is refused because a width of 300 is too large, while the default 2x2 is accepted.
    for (const auto& c : cases) {
        draftRegistry.clear();
        // Clears cat and "All", the two lists addSingle fills, so the row counts below belong to
        // this case only.
        for (const auto& l : {cat, tool->gadgets().itemAll}) l->ClearItems();
        if (c.existing) draftRegistry["$x"] = c.existing;
        log.debugData.clear();
        addSingle("n", c.newcomer, c.force);
        EXPECT_EQ(TDraftTool::getDraft("$x"), c.added ? c.newcomer : c.existing) << c.what;
        EXPECT_EQ(rowsWith(cat, c.newcomer), c.added ? 1 : 0) << c.what;
        EXPECT_EQ(rowsWith(tool->gadgets().itemAll, c.newcomer), c.added ? 1 : 0) << c.what;
        // An accepted type logs nothing and every refused one leaves a debug line, so an empty log
        // must agree with the added flag.
        EXPECT_EQ(log.debugData.empty(), c.added) << c.what;   // every refusal is logged
        if (c.added) {
            // A registered type takes the row's name as its dmName.
            EXPECT_EQ(c.newcomer->dmName, "n") << c.what;
        }
    }
}

TEST_F(DraftToolTest, GroupOfVariants)
{
    tool->run();
    auto a = TChip::Create("$g1"), b = TChip::Create("$g2"), c = TChip::Create("$g3", 3, 3);
    // A null single draft together with three names, three variants and three data texts makes one
    // group. The last argument, 1, is the default variant.
    tool->addDraft("{{t_group}}", "tip", 7, cat, nullptr, 0, {"{{t_timems}}", "{{t_timems}}", "manual"}, {a, b, c}, 0,
                   {"5", "10", ""}, 1);
    EXPECT_EQ(TDraftTool::getDraft("$g1"), a);
    EXPECT_EQ(TDraftTool::getDraft("$g3"), c);
    // dmName is the variant's name, then %datSpace%, then its data text: "{{t_timems}}" with "5"
    // gives "{{t_timems}}%datSpace%5". An empty data text leaves the marker at the end.
    EXPECT_EQ(a->dmName, "{{t_timems}}%datSpace%5");
    EXPECT_EQ(b->dmName, "{{t_timems}}%datSpace%10");
    EXPECT_EQ(c->dmName, "manual%datSpace%");
    EXPECT_EQ(a->dmNameExtra, "{{t_group}}");
    // Only the variants of the same size and pins are alike.
    ASSERT_EQ(a->similarThings.size(), 2u);
    EXPECT_EQ(a->similarThings[1].lock(), b);
    // c is 3x3, so its list holds one entry, while a's list holds two with b second.
    EXPECT_EQ(c->similarThings.size(), 1u);

    // The whole group occupies one row, whose extra is a TAlternative holding the variants in
    // order. lastSelected starts at the default, 1.
    ASSERT_EQ(cat->CountItems(), 1);
    auto alt = std::dynamic_pointer_cast<TAlternative>(cat->ItemExtra(0));
    ASSERT_TRUE(alt);
    EXPECT_EQ(alt->arrObjs, (std::vector<TDraftPtr>{a, b, c}));
    EXPECT_EQ(alt->lastSelected, 1);
    // "All" shares the same TAlternative object rather than a copy of it.
    EXPECT_EQ(tool->gadgets().itemAll->ItemExtra(0), alt);

    // The combo box lists the resolved names and preselects the default.
    useLanguage(testLanguage);
    // Category row 1 is cat, because row 0 is "All".
    pickCategory(1);
    pickRow(cat, 0);
    // The combo texts resolve t_timems with each data text, giving "5 ms" and "10 ms", and show
    // "manual" as written.
    EXPECT_EQ(texts(tool->gadgets().combo), (std::vector<std::string>{"5 ms", "10 ms", "manual"}));
    EXPECT_EQ(tool->gadgets().combo->SelectedItem(), 1);
    EXPECT_TRUE(tool->gadgets().combo->Enabled());
    EXPECT_EQ(tool->getCurrentObject(), b);
    pickVariant(2);
    EXPECT_EQ(alt->lastSelected, 2);
    EXPECT_EQ(tool->getCurrentObject(), c);

    // A pick whose event waits behind the window's activation is kept.
    tool->gadgets().combo->SelectItem(0);
    tool->OnEvent(TEvent::Create(EVENT_WINDOWACTIVATE, tool->gadgets().Window));
    tool->OnEvent(TEvent::Create(EVENT_GADGETACTION, tool->gadgets().combo, 0));
    EXPECT_EQ(tool->getCurrentObject(), a);
    EXPECT_EQ(host.calls.back().draft, a);

    // A language change fills the rows again.
    useLanguage(otherLanguage);
    tool->updateForLanguage();
    // otherLanguage lacks t_timems, so both of those rows show the bare key. The selection is 0
    // because the last pick, a, set lastSelected to 0.
    EXPECT_EQ(texts(tool->gadgets().combo), (std::vector<std::string>{"t_timems", "t_timems", "manual"}));
    EXPECT_EQ(tool->gadgets().combo->SelectedItem(), 0);
}

TEST_F(DraftToolTest, GroupWithoutEnoughDataTextsAndAWrongCount)
{
    tool->run();
    auto a = TChip::Create("$g1"), b = TChip::Create("$g2");
    // There are two names but only one data text, so the second variant gets an empty data text
    // and "%dat% y" shows as " y".
    tool->addDraft("g", "", 0, cat, nullptr, 0, {"%dat% x", "%dat% y"}, {a, b}, 0, {"1"}, 0);
    EXPECT_EQ(b->dmName, "%dat% y%datSpace%");
    pickCategory(1);
    pickRow(cat, 0);
    EXPECT_EQ(texts(tool->gadgets().combo), (std::vector<std::string>{"1 x", " y"}));

    auto entry = TChip::Create("$e");
    log.debugData.clear();
    // Three names, two variants and four data texts: the error line lists the counts in that
    // order, no group row is made, and the single draft entry is registered and listed alone.
    tool->addDraft("Odd", "", 0, other, entry, 0, {"x", "y", "z"}, {a, b}, 0, {"1", "2", "3", "4"}, 0);
    EXPECT_NE(log.debugData.find("Draft error@Odd, wrong number of elements (3,2,4)!"), std::string::npos);
    ASSERT_EQ(other->CountItems(), 1);
    EXPECT_EQ(RowDraft(other->ItemExtra(0)), entry);
    EXPECT_EQ(TDraftTool::getDraft("$e"), entry);
}

TEST_F(DraftToolTest, GroupLeavesOutVariantsThatCannotBeRegistered)
{
    // A TChip registered as $taken counts as built-in, so the TForeign under the same identifier
    // cannot replace it.
    auto builtIn = TChip::Create("$taken");
    draftRegistry["$taken"] = builtIn;
    auto a = TForeign::Create("$f1"), clash = TForeign::Create("$taken"), huge = TForeign::Create("$huge");
    huge->Height = 400;
    // Of the three variants only a registers: clash meets the built-in identifier, and huge, at
    // 400 high, is too large. The names and data texts of dropped variants are dropped with them.
    tool->addDraft("g", "", 0, cat, nullptr, 0, {"a", "clash", "huge"}, {a, clash, huge}, 0, {"1", "2", "3"}, 1);
    EXPECT_EQ(TDraftTool::getDraft("$taken"), builtIn);
    EXPECT_EQ(TDraftTool::getDraft("$huge"), nullptr);
    auto alt = std::dynamic_pointer_cast<TAlternative>(cat->ItemExtra(0));
    ASSERT_TRUE(alt);
    EXPECT_EQ(alt->arrObjs, (std::vector<TDraftPtr>{a}));
    EXPECT_EQ(alt->arrNames, (std::vector<std::string>{"a"}));
    EXPECT_EQ(alt->arrDat, (std::vector<std::string>{"1"}));
    // The default 1 pointed past the one remaining variant, so it becomes 0.
    EXPECT_EQ(alt->lastSelected, 0);
    ASSERT_EQ(a->similarThings.size(), 1u);   // not the left-out clash of the same size
    // The row of a group whose only remaining variant is a TForeign carries GADGETITEM_LITERAL.
    EXPECT_EQ(cat->ItemFlags(0), GADGETITEM_LITERAL);
}

TEST_F(DraftToolTest, IconOfTheCategory)
{
    auto a = TChip::Create("$a"), b = TChip::Create("$b");
    // Icon -2 takes cat's icon 5, while the explicit 9 is kept as given.
    tool->addDraft("a", "", -2, cat, a, 0, {}, {}, 0, {}, 0);
    tool->addDraft("b", "", 9, cat, b, 0, {}, {}, 0, {}, 0);
    EXPECT_EQ(cat->ItemIcon(0), 5);
    EXPECT_EQ(cat->ItemIcon(1), 9);
    EXPECT_EQ(tool->gadgets().itemAll->ItemIcon(1), 5);   // "All" takes new rows at the top
}

TEST_F(DraftToolTest, RemovingTypes)
{
    tool->run();
    auto a = TChip::Create("$a"), b = TChip::Create("$b"), v = TChip::Create("$v");
    addSingle("a", a);
    addSingle("b", b);
    tool->addDraft("grp", "", 0, other, nullptr, 0, {"v"}, {v}, 0, {}, 0);

    // Another object under the same identifier is not the registered one.
    tool->removeDraft(TChip::Create("$a"));
    // Nothing is removed, because removeDraft matches the registered object itself, not its
    // identifier.
    EXPECT_EQ(TDraftTool::getDraft("$a"), a);
    EXPECT_EQ(cat->CountItems(), 2);

    // Search results drop the removed type as well.
    pickCategory(1);
    type("a");
    // The text "a" matches the row named "a" but not "b", so before removal the search list holds
    // a exactly once.
    EXPECT_EQ(rowsWith(tool->gadgets().boxSearch, a), 1);
    // Removal unregisters a and drops its rows from the category, from "All" and from the current
    // search results together.
    tool->removeDraft(a);
    EXPECT_EQ(TDraftTool::getDraft("$a"), nullptr);
    EXPECT_EQ(rowsWith(cat, a), 0);
    EXPECT_EQ(rowsWith(tool->gadgets().itemAll, a), 0);
    EXPECT_EQ(rowsWith(tool->gadgets().boxSearch, a), 0);
    EXPECT_EQ(cat->CountItems(), 1);

    // A type inside a group leaves the group's row in place.
    tool->removeDraft(v);
    // Unregisters the variant v, but the group row in other stays in place.
    EXPECT_EQ(TDraftTool::getDraft("$v"), nullptr);
    EXPECT_EQ(other->CountItems(), 1);
}

TEST_F(DraftToolTest, RebuildSortsByShownName)
{
    addSingle("b", TChip::Create("$1"));
    addSingle("a", TChip::Create("$2"));
    addSingle("B", TChip::Create("$3"));
    // Each new row goes to the top, so adding b, a, B shows B, a, b. rebuild sorts by shown name
    // in byte order, where "B" (66) precedes "a" (97), so the order stays the same.
    EXPECT_EQ(texts(tool->gadgets().itemAll), (std::vector<std::string>{"B", "a", "b"}));   // newest first
    tool->rebuild();
    EXPECT_EQ(texts(tool->gadgets().itemAll), (std::vector<std::string>{"B", "a", "b"}));
    // This call passes 1 as the argument after the draft, and the new row "A" ends up first, ahead
    // of "B".
    tool->addDraft("A", "", 0, cat, TChip::Create("$4"), 1, {}, {}, 0, {}, 0);
    EXPECT_EQ(texts(tool->gadgets().itemAll), (std::vector<std::string>{"A", "B", "a", "b"}));
    EXPECT_LT(TDraftTool::_compare("B", "a"), 0);
    EXPECT_EQ(TDraftTool::_compare("a", "a"), 0);
}

TEST_F(DraftToolTest, Search)
{
    tool->run();
    useLanguage(testLanguage);
    auto gate = TChip::Create("$gate"), other1 = TChip::Create("$o");
    addSingle("{{t_gate}}", gate);
    addSingle("Lamp", other1);
    pickCategory(1);
    struct Case {
        const char* search;
        int rows;
    } cases[] = {{"AND", 1}, {"gate", 1}, {"t_GATE", 1}, {"am", 1}, {"xyz", 0}, {"", 2}};
    for (const auto& c : cases) {
        type(c.search);
        EXPECT_EQ(tool->gadgets().currentBox->CountItems(), c.rows) << c.search;
        // A non-empty text makes boxSearch the current list and enables the clear button; an empty
        // text undoes both.
        EXPECT_EQ(tool->gadgets().currentBox == tool->gadgets().boxSearch, *c.search != 0) << c.search;
        EXPECT_EQ(tool->gadgets().cmdSearchClear->Enabled(), *c.search != 0) << c.search;
    }
    // With the test language loaded, "and G" fits the resolved "And gate" when case is ignored.
    EXPECT_TRUE(TDraftTool::fitSeachText("{{t_gate}}", "and G"));
    EXPECT_FALSE(TDraftTool::fitSeachText("{{t_gate}}", "or"));

    // Without a category, a search text is emptied at once.
    tool->gadgets().kindBox->SelectItem(-1);
    type("lamp");
    EXPECT_EQ(tool->getSearchText(), "");
    EXPECT_EQ(tool->gadgets().currentBox, nullptr);

    // The clear button ends the search.
    pickCategory(1);
    type("lamp");
    tool->OnEvent(TEvent::Create(EVENT_GADGETACTION, tool->gadgets().cmdSearchClear));
    EXPECT_EQ(tool->getSearchText(), "");
    // Clearing the search returns to the selected category's own list.
    EXPECT_EQ(tool->gadgets().currentBox, cat);
}

TEST_F(DraftToolTest, NamesFromOutsideAreShownAsWritten)
{
    tool->run();
    useLanguage(testLanguage);
    auto ic = TForeign::Create("$ic1");
    // A TForeign's name is shown as written, so "{{t_gate}} clone" stays unresolved, while the
    // TChip's "{{t_gate}}" shows as "And gate".
    addSingle("{{t_gate}} clone", ic);
    addSingle("{{t_gate}}", TChip::Create("$gate"));
    EXPECT_EQ(cat->ItemShownText(0), "{{t_gate}} clone");
    EXPECT_EQ(cat->ItemShownText(1), "And gate");
    pickCategory(1);
    // Only "And gate" contains "and"; the literal text "{{t_gate}} clone" does not.
    type("and");
    EXPECT_EQ(texts(tool->gadgets().boxSearch), (std::vector<std::string>{"And gate"}));
}

TEST_F(DraftToolTest, UseButtonFollowsTheCurrentObject)
{
    tool->run();
    auto a = TChip::Create("$a");
    addSingle("a", a);
    pickCategory(1);
    // Choosing a category alone picks no object, so the use button stays disabled.
    EXPECT_EQ(tool->getCurrentObject(), nullptr);
    EXPECT_FALSE(tool->gadgets().cmdUse->Enabled());
    // Picking a row tells the host at once, in toolDevice mode, which type was picked.
    pickRow(cat, 0);
    EXPECT_EQ(tool->getCurrentObject(), a);
    EXPECT_TRUE(tool->gadgets().cmdUse->Enabled());
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls.back().mode, toolDevice);
    EXPECT_EQ(host.calls.back().draft, a);

    // A group row chooses its variant; a default outside the variants is the first.
    auto v = TChip::Create("$v");
    // The default 5 lies outside the two variants, so the first one, v, is preselected.
    tool->addDraft("g", "", 0, other, nullptr, 0, {"v", "w"}, {v, TChip::Create("$w")}, 0, {}, 5);
    pickCategory(2);
    // Switching category clears the current object until a row of the new list is picked.
    EXPECT_FALSE(tool->gadgets().cmdUse->Enabled());
    pickRow(other, 0);
    EXPECT_EQ(tool->gadgets().combo->SelectedItem(), 0);
    EXPECT_EQ(tool->getCurrentObject(), v);
    EXPECT_TRUE(tool->gadgets().cmdUse->Enabled());

    // The use button places and closes.
    pickCategory(1);
    pickRow(cat, 0);
    host.calls.clear();
    // Exactly one placement call is made, and the chooser closes.
    tool->OnEvent(TEvent::Create(EVENT_GADGETACTION, tool->gadgets().cmdUse));
    EXPECT_EQ(host.calls.size(), 1u);
    EXPECT_FALSE(tool->Active());
}

TEST_F(DraftToolTest, OpeningFocusesTheSearchFieldOnTheThirdEvent)
{
    // run sets activateTool to 3. Each timer tick counts it down, and the tick that reaches 0
    // moves the focus to the search field.
    tool->run();
    EXPECT_TRUE(tool->Active());
    EXPECT_FALSE(tool->gadgets().Window->Hidden());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tool->gadgets().activateTool, 3 - i);
        tool->OnEvent(TEvent::Create(EVENT_TIMERTICK));
    }
    EXPECT_EQ(tool->gadgets().activateTool, 0);
    // The focus change takes effect through the event loop, so up to 20 events are polled before
    // the check.
    for (int i = 0; i < 20 && FocusedGadget() != tool->gadgets().ttfSearch; ++i) PollEvent();
    EXPECT_EQ(FocusedGadget(), tool->gadgets().ttfSearch);
}

TEST_F(DraftToolTest, EventsOfOthersPassUntouched)
{
    auto a = TChip::Create("$a");
    addSingle("a", a);
    // While closed, the chooser ignores even its own gadgets' events and returns 0.
    EXPECT_EQ(tool->OnEvent(TEvent::Create(EVENT_GADGETSELECT, tool->gadgets().kindBox, 1)), 0);   // closed: ignored
    tool->run();
    pickCategory(1);
    pickRow(cat, 0);
    while (PollEvent()) {
    }
    host.calls.clear();
    auto stranger = CreateButton("x", 0, 0, 10, 10, host.window);
    // These come from other sources: a timer tick, a menu action, a foreign button, the main
    // window's close box and Return on the canvas. None may close the chooser, place a type or
    // clear the current pick.
    const std::vector<TEventPtr> others = {
        TEvent::Create(EVENT_TIMERTICK),
        TEvent::Create(EVENT_MENUACTION, nullptr, 17),
        TEvent::Create(EVENT_GADGETACTION, stranger),
        TEvent::Create(EVENT_WINDOWCLOSE, host.window),
        TEvent::Create(EVENT_KEYDOWN, host.canvas, KEY_RETURN),
    };
    for (const auto& e : others) {
        EXPECT_EQ(tool->OnEvent(e), 0) << e->id;
        EXPECT_TRUE(tool->Active()) << e->id;
    }
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(tool->gadgets().cmdUse->Enabled());

    // The application is asked to end: the chooser closes and posts nothing.
    EXPECT_EQ(tool->OnEvent(TEvent::Create(EVENT_APPTERMINATE)), 0);
    EXPECT_FALSE(tool->Active());
    while (TEventPtr e = PollEvent()) EXPECT_NE(e->id, EVENT_APPTERMINATE);

    // Its own window's close box closes it.
    tool->run();
    tool->OnEvent(TEvent::Create(EVENT_WINDOWCLOSE, tool->gadgets().Window));
    EXPECT_FALSE(tool->Active());
    EXPECT_TRUE(tool->gadgets().Window->Hidden());

    // A double click on a row places and closes.
    tool->run();
    host.calls.clear();
    // An action event on a list row, which is what a double click produces, places the selected
    // type. Row 0 of cat is still picked from earlier in the test.
    tool->OnEvent(TEvent::Create(EVENT_GADGETACTION, cat, 0));
    EXPECT_EQ(host.calls.size(), 1u);
    EXPECT_FALSE(tool->Active());
}

TEST_F(DraftToolTest, CreationInformationStaysWithItsType)
{
    // manual and other1 report external creation info, each with its own last answer; plain does
    // not.
    auto plain = TChip::Create("$p"), manual = TChip::Create("$m", 2, 2, 1), other1 = TChip::Create("$q", 2, 2, 1);
    manual->lastCreationInfo = "1,2,3";
    other1->lastCreationInfo = "9";
    tool->addDraft("g", "", 0, cat, nullptr, 0, {"plain", "manual"}, {plain, manual}, 0, {}, 0);
    addSingle("q", other1, 0, other);
    // The board's pending device is where the chosen answer gets written.
    host.board->buildDevice = std::make_shared<TDevice>();
    tool->run();
    pickCategory(1);
    pickRow(cat, 0);

    // Picking the type that asks: without an answer its last one holds.
    pickVariant(1);
    // manual has no panels, so no dialog appears, and its last answer "1,2,3" reaches the device,
    // the tool and the host call.
    EXPECT_EQ(host.board->buildDevice->creationInfo, "1,2,3");
    EXPECT_EQ(tool->creationInfo, "1,2,3");
    EXPECT_EQ(host.calls.back().draft, manual);
    EXPECT_EQ(host.calls.back().info, "1,2,3");
    EXPECT_EQ(tool->lastSelection, manual);

    // Another type never receives that answer.
    pickCategory(2);
    pickRow(other, 0);
    // other1 is placed with its own "9", and plain is placed afterwards with an empty answer.
    EXPECT_EQ(host.calls.back().draft, other1);
    EXPECT_EQ(host.calls.back().info, "9");
    pickCategory(1);
    pickRow(cat, 0);
    pickVariant(0);
    EXPECT_EQ(host.calls.back().draft, plain);
    EXPECT_EQ(host.calls.back().info, "");

    // The same variant twice: the type's last answer.
    pickVariant(1);
    pickVariant(1);
    EXPECT_EQ(host.calls.back().draft, manual);
    EXPECT_EQ(host.calls.back().info, "1,2,3");
    EXPECT_EQ(tool->creationInfo, "1,2,3");
}

TEST_F(DraftToolTest, NoBoardOpen)
{
    auto manual = TChip::Create("$m", 2, 2, 1);
    manual->lastCreationInfo = "x";
    tool->addDraft("g", "", 0, cat, nullptr, 0, {"a", "b"}, {TChip::Create("$a"), manual}, 0, {}, 0);
    // Without a board the picks still go through, and creationInfo comes from the type's last
    // answer.
    host.board = nullptr;
    tool->run();
    pickCategory(1);
    pickRow(cat, 0);
    pickVariant(1);
    pickVariant(1);
    EXPECT_EQ(tool->creationInfo, "x");
    // A board without a pending device.
    host.board = TBoardEngine::Create(NoScriptedTypes());
    pickVariant(0);
    pickVariant(0);
    EXPECT_EQ(host.calls.back().info, "");
}

TEST_F(DraftToolTest, LanguageChange)
{
    // With the test language, the rows resolve to Yankee and Zulu and sort in that order.
    useLanguage(testLanguage);
    addSingle("{{t_b}}", TChip::Create("$b"));
    addSingle("{{t_a}}", TChip::Create("$a"));
    tool->updateForLanguage();
    EXPECT_EQ(texts(tool->gadgets().itemAll), (std::vector<std::string>{"Yankee", "Zulu"}));
    EXPECT_EQ(tool->gadgets().kindBox->ItemShownText(1), "Gates");
    // otherLanguage resolves t_b to Alpha and t_a to Bravo, so updateForLanguage both renames and
    // reorders. Category rows are renamed too but keep icon 5 and their extra.
    useLanguage(otherLanguage);
    tool->updateForLanguage();
    EXPECT_EQ(texts(tool->gadgets().itemAll), (std::vector<std::string>{"Alpha", "Bravo"}));
    EXPECT_EQ(texts(tool->gadgets().kindBox), (std::vector<std::string>{"Alle", "Gatter", "Other"}));
    EXPECT_EQ(tool->gadgets().kindBox->ItemIcon(1), 5);
    EXPECT_EQ(tool->gadgets().kindBox->ItemExtra(1), cat);
}

TEST_F(DraftToolTest, EnterTurnsThePreviewOnlyInTheChooser)
{
    // Return while the chooser window is active maps to a key-down event on the host canvas, with
    // data 13, the carriage-return code.
    TEventPtr inChooser = ActiveHotKeyEvent(KEY_RETURN, 0, tool->gadgets().Window.get());
    ASSERT_TRUE(inChooser);
    EXPECT_EQ(inChooser->id, EVENT_KEYDOWN);
    EXPECT_EQ(inChooser->data, 13);
    EXPECT_EQ(inChooser->source, host.canvas);
    // For any other window, or none, Return yields no event from here, and after Destroy the
    // chooser's own window no longer counts either.
    EXPECT_EQ(ActiveHotKeyEvent(KEY_RETURN, 0, host.window.get()), nullptr);
    EXPECT_EQ(ActiveHotKeyEvent(KEY_RETURN, 0, nullptr), nullptr);
    auto window = tool->gadgets().Window;
    tool->Destroy();
    EXPECT_EQ(ActiveHotKeyEvent(KEY_RETURN, 0, window.get()), nullptr);
}

TEST_F(DraftToolTest, PlacementDialogForAPickedVariant)
{
    auto plain = TChip::Create("$p"), manual = TChip::Create("$m", 2, 2, 1);
    // "7" is what the panel returns whenever the dialog is confirmed.
    auto panel = std::make_shared<TFixedPanel>("7");
    manual->panels = {panel};
    // With one panel, the stored "3;" offers "3" to that panel, and the confirmed answer "7" is
    // stored back as "7;".
    manual->lastCreationInfo = "3;";
    tool->addDraft("g", "", 0, cat, nullptr, 0, {"plain", "manual"}, {plain, manual}, 0, {}, 0);
    host.board->buildDevice = std::make_shared<TDevice>();
    int dialogs = 0;
    bool confirm = true;
    // Called for each dialog shown. It counts the call and answers by emitting either the
    // use-button action or the window-close event.
    onCreationInfoDialog = [&](const TCreationInfoDialog& d) {
        ++dialogs;
        EmitEvent(confirm ? TEvent::Create(EVENT_GADGETACTION, d.cmdUse) : TEvent::Create(EVENT_WINDOWCLOSE, d.window));
    };
    tool->run();
    pickCategory(1);
    pickRow(cat, 0);

    pickVariant(1);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(panel->preset, "3");   // the earlier answer is offered
    EXPECT_EQ(manual->lastCreationInfo, "7;");
    EXPECT_EQ(host.board->buildDevice->creationInfo, "7;");
    EXPECT_EQ(host.calls.back().info, "7;");

    // The same variant again asks nothing and keeps the answer.
    pickVariant(1);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(host.calls.back().draft, manual);
    EXPECT_EQ(host.calls.back().info, "7;");

    // Closing the dialog leaves the earlier answer in force.
    pickVariant(0);
    // Picking variant 0 first makes the next pick of 1 a change, which is what brings the dialog
    // back.
    confirm = false;
    panel->answer = "9";
    pickVariant(1);
    EXPECT_EQ(dialogs, 2);
    // The dialog was closed, so its answer "9" is discarded.
    EXPECT_EQ(manual->lastCreationInfo, "7;");
    EXPECT_EQ(host.calls.back().info, "7;");
    onCreationInfoDialog = nullptr;
}

// Escape while the variant list is dropped down closes that list only: the
// chooser stays open and the application's Escape key (back to the default
// tool) is not triggered.
TEST_F(DraftToolTest, EscapeInTheOpenVariantListClosesOnlyTheList)
{
    // Escape is bound to a menu action with data 16, so the application's Escape can be counted in
    // the event queue.
    SetHotKeyEvent(KEY_ESCAPE, 0, TEvent::Create(EVENT_MENUACTION, nullptr, 16));
    tool->addDraft("group", "", -2, cat, nullptr, 0, {"one", "two"}, {TChip::Create("$e1"), TChip::Create("$e2")}, 0,
                   {}, 0);
    tool->run();
    pickCategory(1);
    pickRow(cat, 0);
    ASSERT_TRUE(tool->gadgets().combo->Enabled());
    // The chooser window must be active for the key click to reach the combo box and its popup.
    auto* window = GadgetWidget(tool->gadgets().Window);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto* box = qobject_cast<QComboBox*>(GadgetWidget(tool->gadgets().combo));
    ASSERT_TRUE(box);
    box->setFocus();
    box->showPopup();
    QCoreApplication::processEvents();
    ASSERT_TRUE(box->view()->isVisible());
    // Queued events are drained so that only the ones caused by the key get counted.
    while (PollEvent()) {
    }

    // The key goes to whichever widget holds the focus, falling back to the popup's view.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : box->view(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(box->view()->isVisible());
    int escapes = 0;
    while (TEventPtr e = PollEvent()) {
        escapes += e->id == EVENT_MENUACTION && e->data == 16;
        // Each event is also handed to the chooser, so if one closed it on Escape, the checks
        // below would show it.
        tool->OnEvent(e);
    }
    EXPECT_EQ(escapes, 0);
    EXPECT_TRUE(tool->Active());
    EXPECT_TRUE(window->isVisible());

    // With the list closed, Escape is the application's again.
    QTest::keyClick(box, Qt::Key_Escape);
    QCoreApplication::processEvents();
    escapes = 0;
    while (TEventPtr e = PollEvent()) escapes += e->id == EVENT_MENUACTION && e->data == 16;
    EXPECT_EQ(escapes, 1);
    RemoveHotKey(KEY_ESCAPE, 0);
}
