// File names that the program builds from the content of files (the title and
// identifier of an IC carried by a board, the identifier a script sets) are
// made safe before anything is written under that name.
#pragma once

#include <cstddef>
#include <string>

// The longest name SafeFileName gives, in bytes.
constexpr size_t kSafeFileNameMax = 200;

// The name as one harmless file name: only what follows the last "/" or
// "\" is kept; control characters and characters outside letters (any
// script), digits, " ", "_", ".", "$", "-" become "_"; a leading "." becomes
// "_" (no hidden files, never "." or ".."); an empty result is "_"; at most
// 200 bytes (cut on a character boundary).
std::string SafeFileName(const std::string& name);
// SafeFileName(stem) followed by tail (its characters made harmless the same
// way), the stem cut on a character boundary so that the whole tail always
// fits in kSafeFileNameMax: names that differ in their tails stay different
// however long the stem. Only a tail that is itself too long is cut.
std::string SafeFileNameWithTail(const std::string& stem, const std::string& tail);
// folder + "/" + SafeFileName(name): always a file directly inside folder.
std::string SafePathIn(const std::string& folder, const std::string& name);
