// The break handlers of dialogs and the break prompt.
#pragma once

// Unwinds to the dialog that pushed the current context (throws BreakJump),
// or in prompt mode asks the operator first.
void brk_handler();
// In force while the break prompt waits: a second break confirms it.
void brk_handler2();
void brk_prompt_clear(int n);
void brk_prompt_wait();
