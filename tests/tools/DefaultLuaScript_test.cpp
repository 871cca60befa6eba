// The text a new script starts with: its form and the device type it makes.
#include "platform/Clock.h"
#include "script/LuaDraft.h"
#include "tools/DefaultLuaScript.h"

#include <gtest/gtest.h>
#include <lua5.1/lua.h>

#include <array>
#include <regex>
#include <utility>

namespace {

const std::regex kIdLine(R"(^  setID\("\$[0-9A-F]{8}"\);  -- .*)");

std::string Id(const std::vector<std::string>& lines) { return lines.at(9).substr(10, 8); }

std::string Source(const std::vector<std::string>& lines)
{
    std::string source;
    for (const std::string& line : lines) source += line + "\r\n";
    return source;
}

TEST(DefaultLuaScript, FortyFourLinesWithAFreshIdentifier)
{
    const std::vector<std::string> lines = TDefaultLuaScript::generate(12345);
    ASSERT_EQ(lines.size(), 44u);
    // The identifier is the tenth line, the only one of its form; two seeds
    // give scripts that differ in nothing else.
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(std::regex_match(lines[i], kIdLine), i == 9) << i << ": " << lines[i];
        EXPECT_EQ(lines[i].find_first_of("\r\n"), std::string::npos) << i;
    }
    std::vector<std::string> other = TDefaultLuaScript::generate(54321);
    ASSERT_EQ(other.size(), lines.size());
    ASSERT_NE(Id(other), Id(lines));
    other[9].replace(10, 8, Id(lines));
    EXPECT_EQ(other, lines);
}

// What the script gives when it is loaded: a 4 x 3 type under its fresh
// identifier, two inputs that its update swaps onto two outputs, and every
// callback of the scripting interface.
TEST(DefaultLuaScript, TheTemplateIsAWorkingDeviceType)
{
    const std::vector<std::string> lines = TDefaultLuaScript::generate(12345);
    const auto draft = TLuaDraft::Create(Source(lines));
    ASSERT_NE(draft, nullptr);
    EXPECT_EQ(draft->id, "$" + Id(lines));
    EXPECT_EQ(draft->width, 4);
    EXPECT_EQ(draft->Height, 3);
    EXPECT_EQ(draft->input_cap.size(), 2u);
    EXPECT_EQ(draft->output_cap.size(), 2u);
    EXPECT_EQ(draft->_clickable, 0);
    EXPECT_EQ(draft->turnable, 1);
    EXPECT_EQ(draft->_kind, "logic");
    for (const auto& [in, want] : std::vector<std::pair<std::array<int, 2>, std::array<int, 2>>>{
             {{0, 0}, {0, 0}}, {{1, 0}, {0, 1}}, {{0, 1}, {1, 0}}, {{1, 1}, {1, 1}}}) {
        std::array<int, 2> out{7, 7};
        draft->Update(in, out, nullptr);
        EXPECT_EQ(out, want) << in[0] << in[1];
    }
    lua_State* L = draft->luaState();
    for (const char* name : {"init", "update", "close", "onClick", "whileClick", "noClick"}) {
        lua_getglobal(L, name);
        EXPECT_TRUE(lua_isfunction(L, -1)) << name;
        lua_pop(L, 1);
    }
}

TEST(DefaultLuaScript, TheCommentsSpeakOfDeviceTypes)
{
    const std::vector<std::string> lines = TDefaultLuaScript::generate(12345);
    // The lines whose comment names what the script makes.
    for (size_t i : {4u, 5u, 6u, 9u, 10u, 11u, 12u, 13u, 22u, 25u}) {
        const std::string comment = lines.at(i).substr(lines.at(i).find("--"));
        EXPECT_NE(comment.find("device"), std::string::npos) << i << ": " << lines[i];
    }
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].find("draft"), std::string::npos) << i << ": " << lines[i];
}

TEST(DefaultLuaScript, OneSeedOneIdentifier)
{
    EXPECT_EQ(TDefaultLuaScript::generate(7), TDefaultLuaScript::generate(7));
    EXPECT_NE(Id(TDefaultLuaScript::generate(7)), Id(TDefaultLuaScript::generate(8)));
    // Without a seed the millisecond counter seeds it: two milliseconds, two identifiers.
    int64_t now = 5000;
    SetMilliSecsSource([&] { return now; });
    const std::string first = Id(TDefaultLuaScript::generate());
    EXPECT_EQ(first, Id(TDefaultLuaScript::generate()));
    ++now;
    EXPECT_NE(first, Id(TDefaultLuaScript::generate()));
    SetMilliSecsSource({});
}

TEST(DefaultLuaScript, TheTemplateRunsWithoutError)
{
    TLuaDraft draft;
    std::string error;
    EXPECT_EQ(draft.TestCode(Source(TDefaultLuaScript::generate(99)), error), 1) << error;
    EXPECT_EQ(error, "");
}

} // namespace
