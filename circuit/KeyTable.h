// The keyboard state the simulation reads: one flag per virtual-key code
// (platform/KeyCodes.h: letters 'A'..'Z', digits '0'..'9', ...). The
// application keeps the table up to date from its key events and points the
// simulation at it; tests point it at a table of their own.
#pragma once

#include <array>
#include <cstdint>

using TKeyTable = std::array<uint8_t, 256>;

// Reads come from table from now on; null selects a built-in table with no
// key down. The table must outlive its use.
void SetKeyTable(const TKeyTable* table);
// Whether the key with this code is down; false for codes outside 0..255.
bool KeyIsDown(int code);
