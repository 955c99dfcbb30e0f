// Printing as the terminal core and the dialogs reach it. The print layer
// installs the hooks at program start; without them nothing prints: there
// is no printer stack to build or to close, and a job never opens.
#pragma once

struct PrtHooks {
    void (*setup)();   // build the printer stack, so a missing printer is reported at start
    void (*pop_all)(); // close every job, at the end of the program
    bool (*open)();    // open the current job; false when it did not open
    bool (*close)();   // close the current job; false when its output failed
};

PrtHooks& prthooks();

// The hooks when installed, else what "no printing" means for each.
void prthook_setup();
void prthook_pop_all();
bool prthook_open();
// True when the job closed with all its output written (or nothing to close).
bool prthook_close();
