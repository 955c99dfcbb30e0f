// Key input: the one place where the system waits for the operator.
#pragma once
#include <initializer_list>

extern int pendingkey;  // handed back by the client key reader; -1 none
extern int keepkeyname; // the next getkey leaves lastkeyname as it is

using DebugHook = void (*)();
void set_debug_hook(DebugHook hook);

int getkey();
int getkey_cursor();
// The key of wait() read with the cursor shown, and the cursor off again
// however the wait ends.
int with_cursor_on(int (*wait)());
int getkey_keepname();
int getkeynw();
int pollkey();
int isenterkey(int key);
// Reads keys with read until one of keys comes or the input is gone.
void wait_for_keys(std::initializer_list<int> keys, int (*read)());

// What key input does when the terminal is gone (end of input or an error);
// without a handler the key is -1.
void set_input_lost_handler(void (*handler)());
