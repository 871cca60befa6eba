// Making a built-in device type from its identifier. The catalogue registers
// a fixed set of variants; boards and ICs may name a built-in kind with other
// parameters (a lamp of a colour of its own, a clock with another period, a
// gate with another number of inputs). Such an identifier says everything
// that is needed to make the type again.
#pragma once

#include "circuit/Draft.h"

#include <string>

// A new built-in type whose getID() is exactly id, or null when id names no
// built-in kind, its parameters are out of range, or it is not written the
// way the kind writes its identifier ("$led07|0|0" is not "$led7|0|0").
// Nothing is registered.
TDraftPtr MakeBuiltInDraft(const std::string& id);
