/*
 * Tests how the program picks, switches and asks for its language, and how it asks for agreement
 * to the terms, using scratch folders and the two embedded language files. Dialogs are driven
 * through the onStartLanguageDialog and onAgreementDialog hooks, which emit the events a user
 * would. exitProcess is swapped, so a decline is recorded instead of ending the run. Localization
 * language and mode are global, so each test sets them back to none and off at its end.
 */
#include "app/Language.h"
#include "app/MenuTags.h"
#include "platform/FileSystem.h"
#include "platform/Resources.h"
#include "platform/Stream.h"
#include "tests/support/Scratch.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Each test or case gets its own folder, so language files from one never show up in another's
// list.
std::string tmpDir(const std::string& name)
{
    std::string dir = ScratchFile(name);
    CreateDir(dir);
    return dir;
}

void writeLanguage(const std::string& path, const std::string& id, const std::string& use)
{
    // Just enough for a language file: the header section with the ID and the use flag, plus one
    // text.
    std::string text = "[LanguageDefinition]\nLanguageID = " + id + "\nLanguageUse = " + use + "\nsl_title = \"" + id + "\"\n";
    // ASSERT here returns only from this helper, not from the calling test.
    ASSERT_TRUE(AtomicWriteFile(path, TBank(text.begin(), text.end())));
}

std::vector<std::string> ids(const TLanguageList& list)
{
    std::vector<std::string> out;
    for (const auto& l : list) out.push_back(l->LanguageID);
    return out;
}

const std::string german = "Deutsch (German)";
const std::string english = "English (English)";

// Discards queued events, so that events left over from earlier tests cannot reach a dialog's
// loop.
void drain()
{
    while (PollEvent()) {
    }
}

} // namespace

TEST(Language, ChoosingAtStart)
{
    RegisterEmbeddedResources();
    // Each case gives the files put in the folder, the configured ID, the expected list of IDs and
    // the expected choice; an empty ID before the bar writes a file that is not a language file
    // (case 8). The cases show the rules: a lower-case .lng file marked True replaces the embedded
    // pair (case 3), one marked False joins it (cases 2, 7), and .LNG is not read (case 4). A
    // known configured ID wins (cases 5, 7); otherwise the True one is chosen (case 6).
    struct Case {
        std::vector<std::pair<std::string, std::string>> files;   // file name, "id|use"
        std::string configured;
        std::vector<std::string> list;
        std::string chosen;
    } cases[] = {
        {{}, "", {german, english}, german},
        {{{"french.lng", "Fran\xC3\xA7" "ais|False"}}, "", {"Fran\xC3\xA7" "ais", german, english}, german},
        {{{"a.lng", "Alpha|True"}, {"b.lng", "Beta|False"}}, "", {"Alpha", "Beta"}, "Alpha"},
        {{{"x.LNG", "Upper|True"}}, "", {german, english}, german},
        {{}, english, {german, english}, english},
        {{}, "Klingon", {german, english}, german},
        {{{"b.lng", "Beta|False"}, {"a.lng", "Alpha|False"}}, "Beta", {"Alpha", "Beta", german, english}, "Beta"},
        {{{"bad.lng", "|True"}}, "", {german, english}, german},
    };
    // n is incremented when the folder is named, so the messages report cases counting from 1.
    int n = 0;
    for (const auto& c : cases) {
        std::string dir = tmpDir("choose" + std::to_string(n++));
        for (const auto& [file, spec] : c.files) {
            size_t bar = spec.find('|');
            if (spec.substr(0, bar).empty()) {
                std::string junk = "not a language file";
                AtomicWriteFile(dir + "/" + file, TBank(junk.begin(), junk.end()));
            } else {
                writeLanguage(dir + "/" + file, spec.substr(0, bar), spec.substr(bar + 1));
            }
        }
        TLanguagePtr chosen;
        // prepareLanguage also makes the choice the active language and turns localization on, as
        // the next two checks expect.
        TLanguageList list = prepareLanguage(chosen, c.configured, dir);
        EXPECT_EQ(ids(list), c.list) << "case " << n;
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->LanguageID, c.chosen) << "case " << n;
        EXPECT_EQ(LocalizationLanguage(), chosen);
        EXPECT_TRUE(LocalizationMode());
    }
    SetLocalizationLanguage(nullptr);
    SetLocalizationMode(false);
}

TEST(LanguageDeathTest, NoLanguageAtAllStopsTheProgram)
{
    // The threadsafe style runs the child by re-executing the test binary rather than forking the
    // running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Expected to exit with code 255 and to write output matching the given text.
    EXPECT_EXIT(StopWithoutLanguage(), ::testing::ExitedWithCode(255), "Sprachdatei");
}

TEST(Language, ChangeStoresAndTicks)
{
    RegisterEmbeddedResources();
    // The settings file is deleted first, so FileExists tells whether the change wrote it.
    std::string path = ScratchFile("lang_change_cfg.ini");
    DeleteFile(path);
    TSettings s;
    s.readIniFile(path);
    TLanguagePtr chosen;
    TLanguageList list = prepareLanguage(chosen, "", tmpDir("change"));
    ASSERT_EQ(list.size(), 2u);

    // Before the main window exists nothing is written.
    changeLanguageCore(list[1], &s, false, {});
    EXPECT_EQ(LocalizationLanguage(), list[1]);
    EXPECT_FALSE(FileExists(path));

    // One menu item per language, with the language as its context; changing the language should
    // tick only the matching item.
    std::vector<TMenuItemPtr> items;
    TMenuItemPtr root = CreateMenu("", tagNone, nullptr);
    for (const auto& l : list) {
        items.push_back(CreateMenu(l->LanguageID, 41, root));
        items.back()->context = l;
    }
    // Changed in memory only, so finding it in the saved file shows that the whole settings are
    // written, not just the language.
    s.iniKeyShowNet->SetValue("true");   // changed in memory before
    changeLanguageCore(list[0], &s, true, items);
    EXPECT_TRUE(items[0]->Checked());
    EXPECT_FALSE(items[1]->Checked());
    auto saved = TINIFile::Load(path);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->getGroup("General")->getKey("language")->getValue(), german);
    EXPECT_EQ(saved->getGroup("Board")->getKey("show net")->getValue(), "true");
    SetLocalizationLanguage(nullptr);
    SetLocalizationMode(false);
}

TEST(Language, StartQuestionWithScriptedAnswers)
{
    RegisterEmbeddedResources();
    drain();
    TLanguagePtr chosen;
    TLanguageList list = prepareLanguage(chosen, "", tmpDir("question"));
    // With no configured ID and an empty folder, German, the embedded language marked True, is
    // chosen, so the question opens on it.
    ASSERT_EQ(chosen->LanguageID, german);
    auto parent = CreateWindow("splash", 0, 0, 100, 100, nullptr, WINDOW_HIDDEN);

    std::string titleAfterChoice;
    // The hook runs once the question is built. The combo starts on the chosen language at index
    // 0, and the parent stays disabled while the question is open.
    onStartLanguageDialog = [&](const TStartLanguageDialog& d) {
        EXPECT_EQ(d.combo->CountItems(), 2);
        EXPECT_EQ(d.combo->SelectedItem(), 0);
        EXPECT_FALSE(parent->Enabled());
        EXPECT_EQ(LocalizeString(d.window->Text()), "Bitte wähle eine Sprache");
        d.combo->SelectItem(1);
        // Picking the second entry switches the language at once, before the button is pressed.
        EmitEvent(TEvent::Create(EVENT_GADGETACTION, d.combo, 1));
        EmitEvent(TEvent::Create(EVENT_TIMERTICK));   // not the question's: dropped
        // Deferred with a zero timer, so the title is read after the question has handled the
        // queued selection; the button then ends it.
        QTimer::singleShot(0, [d, &titleAfterChoice] {
            titleAfterChoice = LocalizeString(d.window->Text());
            EmitEvent(TEvent::Create(EVENT_GADGETACTION, d.button));
        });
    };
    TLanguagePtr answer = askForStartLanguage(chosen, parent, list);
    EXPECT_EQ(answer->LanguageID, english);
    EXPECT_EQ(titleAfterChoice, "Please choose a language");
    // The answer stays the active language, and the parent is enabled again.
    EXPECT_EQ(LocalizationLanguage(), answer);
    EXPECT_TRUE(parent->Enabled());
    while (TEventPtr e = PollEvent()) EXPECT_NE(e->id, EVENT_TIMERTICK);   // the question dropped it

    // Closed without a choice: the given language; a terminate request ends
    // the question and is queued again.
    onStartLanguageDialog = [](const TStartLanguageDialog& d) { EmitEvent(TEvent::Create(EVENT_WINDOWCLOSE, d.window)); };
    EXPECT_EQ(askForStartLanguage(list[0], parent, list), list[0]);
    onStartLanguageDialog = [](const TStartLanguageDialog&) { EmitEvent(TEvent::Create(EVENT_APPTERMINATE)); };
    EXPECT_EQ(askForStartLanguage(list[1], parent, list), list[1]);
    int terminates = 0;
    while (TEventPtr e = PollEvent()) terminates += e->id == EVENT_APPTERMINATE;
    EXPECT_EQ(terminates, 1);

    onStartLanguageDialog = nullptr;
    parent->Free();
    drain();
    SetLocalizationLanguage(nullptr);
    SetLocalizationMode(false);
}

TEST(Language, TermsOfUse)
{
    drain();
    // The terms are in the active language.
    RegisterEmbeddedResources();
    SetLocalizationMode(true);
    SetLocalizationLanguage(TLanguage::Load("incbin::lang/german.lng"));
    std::string cfg = ScratchFile("lang_terms_cfg.ini");
    std::vector<int> exits;
    // Declining calls exitProcess; recording the code instead keeps the test process alive.
    exitProcess = [&](int code) { exits.push_back(code); };
    auto parent = CreateWindow("splash", 0, 0, 100, 100, nullptr, WINDOW_HIDDEN);
    // Each run starts from a settings file holding only a [General] section, so its removal on
    // decline can be seen.
    auto writeCfg = [&] {
        std::string t = "[General]\n";
        AtomicWriteFile(cfg, TBank(t.begin(), t.end()));
    };

    // Forced: "I disagree" and closing both decline.
    for (int how = 0; how < 2; ++how) {
        writeCfg();
        // how 0 presses the decline button and how 1 closes the window. Both should return 0,
        // delete the settings file and call exitProcess with 0.
        onAgreementDialog = [how](const TAgreementDialog& d) {
            EXPECT_TRUE(d.cmdCancel->Enabled());
            EXPECT_NE(d.text->Text().find("Haftungsausschluss"), std::string::npos);
            EXPECT_NE(d.text->Text().find("Datenschutzerkl\xC3\xA4rung"), std::string::npos);
            EmitEvent(how == 0 ? TEvent::Create(EVENT_GADGETACTION, d.cmdCancel) : TEvent::Create(EVENT_WINDOWCLOSE, d.window));
        };
        EXPECT_EQ(askForAgreement(parent, true, cfg), 0);
        EXPECT_FALSE(FileExists(cfg));
    }
    EXPECT_EQ(exits, (std::vector<int>{0, 0}));

    // Not forced: only "I agree" closes it.
    writeCfg();
    exits.clear();
    // Switched to English, so the text checks below show that the terms follow the active
    // language.
    SetLocalizationLanguage(TLanguage::Load("incbin::lang/english.lng"));
    onAgreementDialog = [](const TAgreementDialog& d) {
        EXPECT_NE(d.text->Text().find("Disclaimer"), std::string::npos);
        EXPECT_NE(d.text->Text().find("Privacy"), std::string::npos);
        EXPECT_EQ(d.text->Text().find("Haftungsausschluss"), std::string::npos);
        EXPECT_FALSE(d.cmdCancel->Enabled());
        // Decline and close come first and should be ignored while the decline button is disabled.
        // Only the accept ends the dialog, which returns 1, keeps the file and calls no exit.
        EmitEvent(TEvent::Create(EVENT_GADGETACTION, d.cmdCancel));
        EmitEvent(TEvent::Create(EVENT_WINDOWCLOSE, d.window));
        EmitEvent(TEvent::Create(EVENT_GADGETACTION, d.cmdAccept));
    };
    EXPECT_EQ(askForAgreement(parent, false, cfg), 1);
    EXPECT_TRUE(FileExists(cfg));
    EXPECT_TRUE(exits.empty());
    EXPECT_TRUE(parent->Enabled());

    onAgreementDialog = nullptr;
    // Restores a real exit for any later code that ends the process.
    exitProcess = [](int code) { std::exit(code); };
    parent->Free();
    drain();
    SetLocalizationLanguage(nullptr);
    SetLocalizationMode(false);
}

TEST(Language, NothingLoadableGivesAnEmptyList)
{
    RegisterEmbeddedResources();
    const TEmbeddedFile* de = FindEmbeddedFile("lang/german.lng");
    const TEmbeddedFile* en = FindEmbeddedFile("lang/english.lng");
    ASSERT_TRUE(de && en);
    // Kept by value, so the real files can be registered again after the junk.
    const TEmbeddedFile keepDe = *de, keepEn = *en;
    static const uint8_t junk[] = {'n', 'o', 'n', 'e'};
    RegisterEmbeddedFile("lang/german.lng", junk, sizeof junk);
    RegisterEmbeddedFile("lang/english.lng", junk, sizeof junk);
    // Starts non-null, so the check below shows that prepareLanguage clears it when nothing loads.
    TLanguagePtr chosen = std::make_shared<TLanguage>();
    TLanguageList list = prepareLanguage(chosen, "", tmpDir("nothing"));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(chosen, nullptr);   // the caller then stops with StopWithoutLanguage
    // Put back and checked to load, so later tests see the real German and English files.
    RegisterEmbeddedFile(keepDe.name, keepDe.data, keepDe.size);
    RegisterEmbeddedFile(keepEn.name, keepEn.data, keepEn.size);
    EXPECT_TRUE(TLanguage::Load("incbin::lang/german.lng"));
    SetLocalizationMode(false);
}
