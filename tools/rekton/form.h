// The form step: lines of the input assembled into forms, and one record written per form.
#pragma once
#include "rekton/cmdline.h"
#include "rekton/inbuf.h"
#include "rekton/outbuf.h"

// Allocates the form buffer; false when it cannot be had.
bool form_start(const RunSettings& rs, InBuf& in, OutBuf& out);
// The E header's page length replaces the lines per form.
void form_setlines(int lines);
// Reads the form with 0-based number formindex and puts its record out.
// Answers 1 written, 2 read but before the selected range, 0 end of input
// with an empty form or a read error, -1 a write that fell short.
int putform(long formindex);
