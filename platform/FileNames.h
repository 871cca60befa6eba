// File names that the program builds from the content of files (the title and
// identifier of an IC carried by a board, the identifier a script sets) are
// made safe before anything is written under that name.
#pragma once

#include <string>

// The name as one harmless file name: only what follows the last "/" or
// "\" is kept; control characters and characters outside letters (any
// script), digits, " ", "_", ".", "$", "-" become "_"; a leading "." becomes
// "_" (no hidden files, never "." or ".."); an empty result is "_"; at most
// 200 bytes (cut on a character boundary).
std::string SafeFileName(const std::string& name);
// folder + "/" + SafeFileName(name): always a file directly inside folder.
std::string SafePathIn(const std::string& folder, const std::string& name);
