// The console as an output of the screen image: a change reaches the
// console at once while the screen is live and not held, else at the next
// refresh; a whole-screen clear reaches it at once unless the hold level is
// below 0, and a scroll always does. The terminal backend sends only the
// cells that differ from what the terminal shows.
#pragma once
#include "terminal/scrout.h"

ScreenOutput& console_output();
