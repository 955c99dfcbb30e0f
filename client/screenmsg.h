// Screen, cursor, key and control messages to the client: INIT and
// SHUTDOWN, the screen image's changed cells, the cursor, cleared rows,
// popup windows, MISC_CMD, and keys and mouse events from the client.
// The client output of the screen image sends the screen's part.
#pragma once

struct scrblock;

int client_init();
int client_shutdown(int code);
int client_screen_update(int row, int col, int count);
int cells_unchanged(const unsigned char* chars, const unsigned char* attrs, const unsigned char* sentchars,
                    const unsigned char* sentattrs, int count);
int cells_run(const unsigned char* chars, const unsigned char* attrs, int count);
int client_cursor(int row, int col, int visible);
int client_keys(int count, const int* keys);
int client_popup(const scrblock* block, int flags, int open);
int client_misc_cmd(int cmd, int a, int b, int c, int d, int e);
int client_mark_clear(int row, int col, int count, int flags);
int client_send_clears();
int client_getkey(int block);

// The client's output of the screen image and its side of the terminal core
// (keys, buttons, features), in place while a link is up.
void client_screen_attach();
void client_screen_detach();
bool client_screen_attached();

// The planes as last sent to the client.
struct ClientSent {
    unsigned char* chars;
    unsigned char* attrs;
};
ClientSent client_sent_for_test();
