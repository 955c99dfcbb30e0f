// Wires printing into the layers below it: the printer stack at start and
// end, and the print job that the error report's hardcopy uses.
#pragma once

void print_install();
