// What the terminal core needs from the layers above it. The dialogs and
// the client library install their services at program start
// (dialogs_install, client_install); the client library installs the
// attached client while its link is up. The core works without them.
#pragma once

struct msgbtn;

struct TermHooks {
    void (*keyhelp)();                // the key help screen
    void (*report_install)();         // the error report's screens take over the base hooks
    int (*client_start)();            // decides whether a client is attached and opens its link
    int (*client_init)();             // the opening message to the client
    int (*client_shutdown)(int code); // the closing message to the client
    void (*leftovers)();              // removes what a run left behind (a batch copy), however it ends
};

TermHooks& termhooks();

// An attached graphical client.
class TermClient {
public:
    virtual ~TermClient() = default;
    // The key that getkey gives for what the client sends; 0 when none came
    // and block is 0.
    virtual int getkey(int block) = 0;
    virtual bool feature(int mask) = 0;
    virtual void button_define(const msgbtn* button) = 0;
    virtual void queue_button_op(int id, int op, int row, int col) = 0;
    // COFF hid a cursor that was wanted.
    virtual void cursor_off(int row, int col) = 0;
    // The bell rings on the client, not on the console.
    virtual void bell() = 0;
};

// Null detaches the client.
void termclient_install(TermClient* client);
// The attached client, or null.
TermClient* termclient();
