/*
 * Tests for TLanguage::FromBytes and string localization. They cover line syntax (remarks,
 * quoting, escapes, keys matched without regard to case, other sections), file validation, and
 * input as UTF-16LE with a byte-order mark, UTF-8 or Latin-1. They also cover how LocalizeString
 * and LocalizePlain resolve {{key}} markers, the mode switch and listeners that fire on language
 * changes.
 */
#include "platform/Localization.h"

#include <gtest/gtest.h>

namespace {

// After the FF FE byte-order mark, each byte becomes one little-endian 16-bit unit, so every
// Latin-1 byte turns into the code point of the same value.
std::string utf16le(const std::string& latin1)
{
    std::string out = "\xFF\xFE";
    for (char c : latin1) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// The FileRules test rejects input without this [LanguageDefinition] section and its LanguageID.
// The unquoted values keep their inner spaces, as in "Test (Test)".
const char* header = "[LanguageDefinition]\r\nLanguageID\t= Test (Test)\r\nLanguageUse = False\r\n";

} // namespace

TEST(Localization, LineRules)
{
    // A ';' starts a remark only outside quotes. A later duplicate key wins, and a missing key
    // gives "". When text follows the closing quote, the quotes stay in the value and \; is a
    // literal semicolon. A key under another [section] is not found.
    struct Case { const char* lines; const char* key; const char* expected; } cases[] = {
        {";Menu\r\n", "menu", ""},
        {"  ls_a\t=\t\"Text\"\r\n", "LS_A", "Text"},
        {"Ls_A = \"x\"\nls_a = \"y\"\n", "ls_a", "y"},
        {"k = \"a;b\"\n", "k", "a;b"},
        {"k = \"a\" ; remark\n", "k", "a"},
        {"k = a ; remark\n", "k", "a"},
        {"k = \"a\"\\;x\n", "k", "\"a\";x"},
        {"=x\n", "", ""},
        {"nokey\n", "nokey", ""},
        {"k = \"a\\nb\"\n", "k", "a\nb"},
        {"k = \"c:\\\\x\"\n", "k", "c:\\x"},
        {"hist_build device = \"Built\"\n", "HIST_build device", "Built"},
        {"k = \"a\"\n[Other]\nj = \"b\"\n", "j", ""},
    };
    for (const auto& c : cases) {
        auto lang = TLanguage::FromBytes(std::string(header) + c.lines);
        ASSERT_TRUE(lang) << c.lines;
        EXPECT_EQ(lang->Text(c.key), c.expected) << c.lines;
    }
}

TEST(Localization, FileRules)
{
    EXPECT_EQ(TLanguage::FromBytes("LanguageID = X\n"), nullptr);
    EXPECT_EQ(TLanguage::FromBytes("[LanguageDefinition]\nk = \"v\"\n"), nullptr);
    // An ID containing an escape such as \n is rejected like a missing section or a missing ID.
    EXPECT_EQ(TLanguage::FromBytes("[LanguageDefinition]\nLanguageID = Bad\\nID\n"), nullptr);

    // UTF-16LE with byte-order mark; the byte 0xFC becomes the character U+00FC.
    auto wide = TLanguage::FromBytes(utf16le(std::string(header) + "k\t= \"W\xFC\"\r\n"));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->LanguageID, "Test (Test)");
    EXPECT_EQ(wide->LanguageUse, "False");
    EXPECT_EQ(wide->Text("K"), "W\xC3\xBC");

    auto utf8 = TLanguage::FromBytes(std::string(header) + "k = \"\xC3\xA4\"\n");
    ASSERT_TRUE(utf8);
    EXPECT_EQ(utf8->Text("k"), "\xC3\xA4");
    // Bytes that are not valid UTF-8 are read as Latin-1, so the single byte E4 comes out as C3
    // A4.
    auto latin1 = TLanguage::FromBytes(std::string(header) + "k = \"\xE4\"\n");
    ASSERT_TRUE(latin1);
    EXPECT_EQ(latin1->Text("k"), "\xC3\xA4");
}

TEST(Localization, Resolving)
{
    auto lang = TLanguage::FromBytes(std::string(header) +
                                     "a = \"Alpha\"\nb = \"Beta %dat%\"\nempty = \"\"\nhist_set wire = \"Wire\"\n");
    ASSERT_TRUE(lang);
    SetLocalizationMode(false);
    SetLocalizationLanguage(lang);
    // With the mode off, markers pass through unchanged even though a language is set.
    EXPECT_EQ(LocalizeString("{{a}}"), "{{a}}");
    SetLocalizationMode(true);
    EXPECT_EQ(LocalizeString("{{A}} and {{b}}!"), "Alpha and Beta %dat%!");
    // A missing or empty translation falls back to the key text without its braces.
    EXPECT_EQ(LocalizeString("{{missing}} {{empty}}"), "missing empty");
    EXPECT_EQ(LocalizeString("{{hist_set wire}}"), "Wire");
    // An unclosed marker is left as written.
    EXPECT_EQ(LocalizeString("open {{a"), "open {{a");
    // Every %dat% is replaced: "Beta %dat%/%dat%" becomes "Beta 7/7".
    EXPECT_EQ(ReplacePlaceholder(LocalizeString("{{b}}/%dat%"), "dat", "7"), "Beta 7/7");
    // A menu text shown as a title or tooltip drops its access-key marks.
    auto menus = TLanguage::FromBytes(std::string(header) + "m = \"&Connect to a server...\"\n");
    ASSERT_TRUE(menus);
    SetLocalizationLanguage(menus);
    EXPECT_EQ(LocalizeString("{{m}}"), "&Connect to a server...");
    EXPECT_EQ(LocalizePlain("{{m}}"), "Connect to a server...");
    SetLocalizationLanguage(lang);

    int calls = 0;
    // The listener fires once per language change and no longer fires after
    // RemoveLocalizationListener.
    int id = AddLocalizationListener([&] { ++calls; });
    SetLocalizationLanguage(nullptr);
    EXPECT_EQ(calls, 1);
    // With no language set, a marker resolves to its key name.
    EXPECT_EQ(LocalizeString("{{a}}"), "a");
    RemoveLocalizationListener(id);
    SetLocalizationLanguage(lang);
    EXPECT_EQ(calls, 1);
    // The global mode and language are reset so later tests start from the default state.
    SetLocalizationMode(false);
    SetLocalizationLanguage(nullptr);
}
