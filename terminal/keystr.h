// Key strings: texts that name keys, parsed into the stuffed-key queue that
// key input drains ahead of the operator, or into the button key list.
//
// Syntax: "[NAME]" with a four-character name (blank-padded) gives the
// function value of that name; "\" and any byte gives that byte; any other
// byte gives itself. A "[" that starts no valid name gives the key 0 and
// ends the parse, the 0 being stored as well.
#pragma once

constexpr int KEYSTR_MAX = 128;

// Replaces the queue with the keys of the text; a length of -1 means the
// whole text, a null text counts as empty. The text also ends at a NUL byte.
// Returns the number of keys before a terminating 0 key.
int keystr_parse(const char* text, int length);

// Parses the whole text into the button key list and stores the number of
// keys before a 0 key in count; a null text gives the count 0 and no list.
const int* keystr_parsebtn(const char* text, int* count);

// Keys still waiting in the queue (a stored 0 key counts).
int keystr_count();
// The next queued key without taking it; 0 when none waits.
int keystr_first();
// Takes the next queued key; 0 when none waits.
int keystr_take();

// Parses the key at *pos, never reading at or past end, and advances *pos.
int keystr_next(const char** pos, const char* end);

// The function value of a bracketed key name (up to four characters,
// trailing blanks ignored), or -1.
int keystr_keyname(const char* name);
