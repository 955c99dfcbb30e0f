// The field editor: one fixed-length, blank-padded text field edited on the
// screen or, with a graphical client attached, by the client.
#pragma once

// Edits a field whose characters are not shown ("#" with a client) until
// its value passes the edit check; the key that ended the input.
int getfield_hidden(char* text, int length, int row, int col, int editcode);
