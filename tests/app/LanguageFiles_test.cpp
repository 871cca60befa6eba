// Both language files hold every text the program asks for, with the same
// keys and the same placeholders.
#include "platform/Localization.h"
#include "platform/Resources.h"
#include "platform/Stream.h"
#include "platform/TextCase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

// Distinct %name% tokens in a text, held as a set so that order and repeats do not matter. For
// example, "%a% and %a% of %b%" gives {"%a%", "%b%"}. The regex is static, so it is built only
// once.
std::set<std::string> placeholders(const std::string& text)
{
    std::set<std::string> out;
    static const std::regex re("%[A-Za-z0-9]+%");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) out.insert(it->str());
    return out;
}

// Every "{{key}}" written in the program's sources.
std::set<std::string> keysInSources()
{
    std::set<std::string> keys;
    // A key is letters, digits, underscores or spaces between double braces. Keys are lowercased
    // before comparison, so {{Sl_Title}} and {{sl_title}} count as one.
    static const std::regex re("\\{\\{([A-Za-z0-9_ ]+)\\}\\}");
    for (const char* folder : {"app", "circuit", "gui", "tools"}) {
        std::filesystem::path root = std::filesystem::path(QV_SOURCE_DIR) / folder;
        // A missing folder is skipped rather than failing the scan.
        if (!std::filesystem::exists(root)) continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            auto ext = entry.path().extension();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(entry.path());
            std::stringstream ss;
            ss << in.rdbuf();
            std::string text = ss.str();
            for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
                keys.insert(LowerCase((*it)[1].str()));
            }
        }
    }
    return keys;
}

// Keys the program builds at run time.
std::set<std::string> builtKeys()
{
    // The source scan cannot see these because the program joins them from parts; for example,
    // "hist_" + "turn device" gives "hist_turn device".
    std::set<std::string> keys = {"wmv_skin0", "wmv_skin1", "wmv_skin2"};
    for (const char* action : {"build device", "set wire", "combine wires", "add caption", "caption move",
                               "edit caption", "invert input", "invert output", "remove things", "remove caption",
                               "remove device", "remove wire", "remove wire parts", "turn", "turn device",
                               "move things", "clone things", "move things from other board",
                               "move things to other board", "add diode", "remove diode", "replace device draft",
                               "textarea edit"}) {
        keys.insert(std::string("hist_") + action);
    }
    return keys;
}

} // namespace

TEST(LanguageFiles, BothHoldTheSameKeysAndPlaceholders)
{
    RegisterEmbeddedResources();
    // The incbin:: names read the embedded copies registered just above, not files on disk.
    auto en = TLanguage::Load("incbin::lang/english.lng");
    auto de = TLanguage::Load("incbin::lang/german.lng");
    ASSERT_TRUE(en);
    ASSERT_TRUE(de);
    EXPECT_EQ(en->LanguageID, "English (English)");
    EXPECT_EQ(de->LanguageID, "Deutsch (German)");
    EXPECT_EQ(en->LanguageUse, "False");
    EXPECT_EQ(de->LanguageUse, "True");

    std::set<std::string> enKeys, deKeys;
    for (const auto& [k, v] : en->entries) enKeys.insert(k);
    for (const auto& [k, v] : de->entries) deKeys.insert(k);
    EXPECT_EQ(enKeys, deKeys);
    // A floor, so that two nearly empty files cannot pass the equality checks.
    EXPECT_GE(enKeys.size(), 370u);
    for (const auto& [key, text] : en->entries) {
        EXPECT_FALSE(text.empty()) << key;
        // Each English text must carry the same placeholders as its German counterpart, since the
        // same values are substituted into either.
        EXPECT_EQ(placeholders(text), placeholders(de->Text(key))) << key;
        EXPECT_FALSE(de->Text(key).empty()) << key;
    }

    // Keys written in the sources, joined with keys built at run time. An empty Text result counts
    // as a missing key.
    std::set<std::string> used = keysInSources();
    EXPECT_FALSE(used.empty());
    for (const auto& k : builtKeys()) used.insert(k);
    for (const auto& key : used) {
        EXPECT_FALSE(en->Text(key).empty()) << "english.lng lacks " << key;
        EXPECT_FALSE(de->Text(key).empty()) << "german.lng lacks " << key;
    }

    // Texts the program reads for more than their words.
    EXPECT_EQ(en->Text("de_noteb"), "b");
    EXPECT_EQ(de->Text("de_noteb"), "h");
    // These are exact sets: the English text must hold these placeholders and no others, and the
    // earlier loop ties German to English.
    EXPECT_EQ(placeholders(en->Text("le_luafile")), (std::set<std::string>{"%dat1%", "%dat2%"}));
    EXPECT_EQ(placeholders(en->Text("imp_found")), (std::set<std::string>{"%dc%", "%lc%"}));
    EXPECT_EQ(placeholders(en->Text("tab_creation")),
              (std::set<std::string>{"%day%", "%month%", "%year%", "%hour%", "%minute%", "%second%"}));
}

TEST(LanguageFiles, ReadBackExactlyAsWritten)
{
    // The files are generated from lang/src/texts.tsv: every text must come
    // back from the reader unchanged (no comment or escape rule may bite).
    RegisterEmbeddedResources();
    auto en = TLanguage::Load("incbin::lang/english.lng");
    auto de = TLanguage::Load("incbin::lang/german.lng");
    ASSERT_TRUE(en && de);
    std::ifstream in(std::string(QV_SOURCE_DIR) + "/lang/src/texts.tsv");
    ASSERT_TRUE(in.good());
    std::string line;
    size_t rows = 0;
    while (std::getline(in, line)) {
        // Blank lines and lines opened by '#' or ';' are not rows.
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        // Columns are key, English and German. A line with fewer than two tabs fails here, and the
        // German part runs to the end of the line.
        size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1);
        ASSERT_NE(t2, std::string::npos) << line;
        std::string key = line.substr(0, t1);
        EXPECT_EQ(en->Text(key), line.substr(t1 + 1, t2 - t1 - 1)) << key;
        EXPECT_EQ(de->Text(key), line.substr(t2 + 1)) << key;
        ++rows;
    }
    EXPECT_EQ(rows, en->entries.size() - 4);   // the four header entries
}

TEST(LanguageFiles, EncodedAsUtf16WithCrLf)
{
    RegisterEmbeddedResources();
    for (const char* name : {"incbin::lang/english.lng", "incbin::lang/german.lng"}) {
        TBank bank;
        ASSERT_TRUE(LoadBank(name, bank)) << name;
        ASSERT_GE(bank.size(), 4u);
        // FF FE is the UTF-16 little-endian byte order mark, and an even size means the file holds
        // whole 16-bit code units.
        EXPECT_EQ(bank[0], 0xFF);
        EXPECT_EQ(bank[1], 0xFE);
        EXPECT_EQ(bank.size() % 2, 0u);
        // Steps from just past the mark, one code unit at a time. A line-feed unit (0A 00) needs a
        // carriage return in the unit before it, and i >= 4 keeps that unit clear of the mark.
        for (size_t i = 2; i + 1 < bank.size(); i += 2) {
            if (bank[i] == '\n' && bank[i + 1] == 0) {
                ASSERT_GE(i, 4u);
                EXPECT_EQ(bank[i - 2], '\r') << name << " at " << i;
            }
        }
    }
}
