// The scratch folder fixture lives in tests/support/Scratch.h.
#pragma once
#include "tests/support/Scratch.h"
