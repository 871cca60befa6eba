/*
 * Produces the starting text of a new Lua device script, with a fresh identifier drawn from a
 * seeded generator spliced into its setID line. The seedless overload seeds from the millisecond
 * counter; the other takes a seed, so one seed always yields the same lines.
 */
#include "tools/DefaultLuaScript.h"

#include "circuit/FastRandom.h"
#include "platform/Clock.h"

#include <cstdio>

// The millisecond counter is cut to 32 bits to form the seed.
std::vector<std::string> TDefaultLuaScript::generate()
{
    return generate(uint32_t(MilliSecs()));
}

// The identifier is "$" followed by four two-digit upper-case hex numbers, 9 characters in all.
// Each number is bits 16 to 23 of one draw from the generator.
std::vector<std::string> TDefaultLuaScript::generate(uint32_t seed)
{
    auto random = TFastRandom::Create(int(seed));
    std::string id = "$";
    for (int i = 0; i < 4; ++i) {
        // Two hex digits and the terminating zero.
        char hex[3];
        // The generator's low bits follow only its second word, which every
        // seed resets to the same value; the seed drives the bits above 16.
        std::snprintf(hex, sizeof hex, "%02X", unsigned(random->GetInt()) >> 16 & 0xFFu);
        id += hex;
    }
    // The identifier is the only part of the text that varies; every other line is fixed.
    return {
        "-- Define locals here",
        "",
        "",
        "function init()  -- This function is called once after start",
        "  setMenuName(\"Unnamed\");  -- This name is shown for this device type in the device chooser",
        "  setMenuCaption(\"No description yet\");  -- This description is used in the device chooser",
        "  setMenuKind(\"logic\");  -- Choose a kind of the device chooser (emitter, feedback, logic, adder, ram, "
        "decoder, counter, ic)",
        "  setMenuIcon(16);  -- Set lua icon (look into quorvex help for other icons)",
        "  ",
        "  setID(\"" + id + "\");  -- Choose any id that can be used to identify this device type",
        "  setSize(4,3);  -- Set the size of the device type",
        "  setColor(255,255,255);  -- Set color of the device type",
        "  setTurnable(1);  -- Set 0 if you don't want that the user can rotate the device type",
        "  setName(\"X\");  -- Set the name on the device type",
        "  setMouseSensitive(0);  -- Set 1 if you want to use functions like onClick and whileClick",
        "  ",
        "  addInputLeft(\"\",0,0);  -- Add input [addInputLeft(cap$,idx,inverted)]",
        "  addInputLeft(\"\",1,0);",
        "  addOutputRight(\"\",0,0);  -- Add output [addOutputRight(cap$,idx,inverted)]",
        "  addOutputRight(\"\",1,0);",
        "end",
        "",
        "function update(in1,in2)  -- You have as many parameters as the device type has inputs",
        "  out1=in2;",
        "  out2=in1;",
        "  return out1,out2;  -- Return as much results as the device type has outputs",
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
}
