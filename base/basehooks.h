// Services that the base layer needs from the layers above it (console,
// dialogs). The base layer works without them; the screen layer installs
// its own at program start.
#pragma once

struct BaseHooks {
    void (*console_reset)();           // console back to the modes found at start
    int (*errpopup)(const char* text); // show an error message box; its answer
    void (*bell)();                    // ring the bell
    void (*brk_default)();             // a break under the default disposition: end in order
    void (*screen_out)(const char* text); // report text to the screen
    void (*print_out)(const char* text);  // report text to the current print job
    // The operator's side of an error report (screen, bell, prompt); its answer.
    int (*report)(const char* msg, int allow_cancel);
    // Something wrote on the terminal behind the screen image's back.
    void (*overwritten)();
};

BaseHooks& basehooks();
