/*
 * Holds the table KeyIsDown reads; a null table selects a built-in one with every flag zero, so
 * every code reads as up.
 */
#include "circuit/KeyTable.h"

#include <cstddef>

namespace {
const TKeyTable noKeys{};
const TKeyTable* current = &noKeys;
} // namespace

void SetKeyTable(const TKeyTable* table) { current = table ? table : &noKeys; }

bool KeyIsDown(int code) { return code >= 0 && code < 256 && (*current)[std::size_t(code)] != 0; }
