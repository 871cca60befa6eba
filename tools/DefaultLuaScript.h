// The text a new Lua device script starts with: a small working device type
// (4 x 3 units, two inputs on the left, two outputs on the right that swap
// them) with every callback the scripting interface knows, and a fresh
// random identifier.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TDefaultLuaScript {
public:
    // The 44 lines, with an identifier drawn from a generator seeded with the
    // millisecond counter.
    static std::vector<std::string> generate();
    // The same with the generator seeded with seed (one seed, one identifier).
    static std::vector<std::string> generate(uint32_t seed);
};
