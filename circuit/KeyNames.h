// Names of keyboard keys by virtual-key code, as key-controlled switches show
// them on their body and in the device catalogue.
#pragma once

#include <array>
#include <string>

constexpr int kKeyNameCount = 255;

// Indexed by virtual-key code 0..254; codes without a name hold "".
// Filled by InitKeyNames.
extern std::array<std::string, kKeyNameCount> KeyNames;

// Fills KeyNames on the first call; later calls do nothing.
void InitKeyNames();

// The name of a key code; "" for a code without a name or outside 0..254.
const std::string& KeyName(int code);
