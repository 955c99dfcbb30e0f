// rekton.dat: where QXDATA and QXDIR place it, and its header line.
#pragma once

// Creates the output file and writes the header line that a record length
// other than 66 lines needs. Answers the descriptor, or -1 after the message.
int create_output(int reclines);
