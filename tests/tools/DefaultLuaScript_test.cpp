// The text a new script starts with.
#include "circuit/LuaDraft.h"
#include "platform/Clock.h"
#include "tools/DefaultLuaScript.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

const char* const kIdLine = "  setID(\"$XXXXXXXX\");  -- Choose any id that can be used to identify this draft";

const std::vector<std::string> kTemplate = {
    "-- Define locals here",
    "",
    "",
    "function init()  -- This function is called once after start",
    "  setMenuName(\"Unnamed\");  -- This name is shown for this draft in the draft selection",
    "  setMenuCaption(\"No description yet\");  -- This description is used in the draft selection",
    "  setMenuKind(\"logic\");  -- Choose a kind of the draft selection (emitter, feedback, logic, adder, ram, decoder, "
    "counter, ic)",
    "  setMenuIcon(16);  -- Set lua icon (look into quorvex help for other icons)",
    "  ",
    kIdLine,
    "  setSize(4,3);  -- Set the size of the draft",
    "  setColor(255,255,255);  -- Set color of the draft",
    "  setTurnable(1);  -- Set 0 if you don't want that the user can rotate the draft",
    "  setName(\"X\");  -- Set the name on the draft",
    "  setMouseSensitive(0);  -- Set 1 if you want to use functions like onClick and whileClick",
    "  ",
    "  addInputLeft(\"\",0,0);  -- Add input [addInputLeft(cap$,idx,inverted)]",
    "  addInputLeft(\"\",1,0);",
    "  addOutputRight(\"\",0,0);  -- Add output [addOutputRight(cap$,idx,inverted)]",
    "  addOutputRight(\"\",1,0);",
    "end",
    "",
    "function update(in1,in2)  -- You have as many parameters as the draft has inputs",
    "  out1=in2;",
    "  out2=in1;",
    "  return out1,out2;  -- Return as much results as the draft has outputs",
    "end",
    "",
    "function close()  -- If you've to deinit sth. then do it here",
    "  ",
    "end",
    "",
    "function onClick()  -- Called in the first moment of a click",
    "  ",
    "end",
    "",
    "function whileClick()  -- Called while the mousekey is pressed over a device",
    "  ",
    "end",
    "",
    "function noClick()  -- Called if there's no mousekey pressed over a device",
    "  ",
    "end",
    "",
};

std::string Id(const std::vector<std::string>& lines) { return lines.at(9).substr(10, 8); }

TEST(DefaultLuaScript, FortyFourLinesWithAFreshIdentifier)
{
    const std::vector<std::string> lines = TDefaultLuaScript::generate(12345);
    ASSERT_EQ(lines.size(), 44u);
    const std::regex idLine(R"(^  setID\("\$[0-9A-F]{8}"\);  -- .*)");
    EXPECT_TRUE(std::regex_match(lines[9], idLine)) << lines[9];
    std::vector<std::string> want = kTemplate;
    want[9].replace(10, 8, Id(lines));
    EXPECT_EQ(lines, want);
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
    std::string source;
    for (const std::string& line : TDefaultLuaScript::generate(99)) source += line + "\r\n";
    TLuaDraft draft;
    std::string error;
    EXPECT_EQ(draft.TestCode(source, error), 1) << error;
    EXPECT_EQ(error, "");
}

} // namespace
