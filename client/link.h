// The client link: two inherited byte streams to a graphical client,
// framed binary messages over them, the incremental receiver and the
// protocol trace log (QXSCRAPERLOG).
#pragma once
#include <cstdint>
#include <cstdio>

// Message types.
enum ClientMsg {
    CM_INIT = 1, CM_SHUTDOWN = 2, CM_SCREEN_UPDATE = 3, CM_CURSOR_STATE = 4, CM_KEY_INPUT = 5,
    CM_POPUP_INIT = 6, CM_POPUP_END = 7, CM_MENU_INIT = 8, CM_MENU_END = 9, CM_FIELD_LAYOUT = 10,
    CM_MSG11 = 11, CM_FIELD_ENTER = 12, CM_FIELD_LEAVE = 13, CM_SELECT_INIT = 17, CM_SELECT_END = 18,
    CM_MOUSE_EVENT = 19, CM_CHILD_RUN = 20, CM_SELECT_RESULT = 21, CM_BUTTON_DEFINE = 22,
    CM_BUTTON_OP = 23, CM_MISC_CMD = 36, CM_BROWSE_LINES = 37, CM_TEXT = 38, CM_TEXT_AT = 39,
    CM_ROW_CLEAR = 40, CM_TEXT2 = 41, CM_MEMO = 42, CM_DATA_BLOCK = 43, CM_LIST_RESET = 44,
    CM_TEXT_EX = 45, CM_MSG46 = 46, CM_MSG47 = 47,
};

constexpr int CLIENT_HDR = 20;

int client_start();
int client_setup(int marker, int readfd, int writefd);
int client_active();
int client_feature(int mask);
int client_type();
// The link writes to the standard output handle.
bool client_on_stdout();

// The shared send buffer, at least n bytes, all zero.
unsigned char* client_msgbuf(int n);
// Fills the header of a message in the send buffer (host order; the send converts it).
void client_msghead(unsigned char* buf, int type, int paylen, int recarea, int reclen, int flags = 0);
// Payload word i (from 0) and a 32-bit value at word i, high word first, in network order.
void client_msgword(unsigned char* buf, int i, int value);
void client_msglong(unsigned char* buf, int i, long value);

int SendClientMessage(unsigned char* buf);
// Frames and sends a message whose payload is the words alone.
int client_send_words(int type, const int* words, int count);
int ReceiveMessages(int block);
long HowMuchWaitingToRead();
int client_popkey();
// The exit status for a SHUTDOWN code from the client.
int client_exit_code(int code);
void client_resync();
int client_rawprompt(const char* text);
void screen_live();

// The trace log opened for appending one line, or null; log_stamp's text is overwritten by the next call.
FILE* scraper_log();
const char* log_stamp();
// One trace line: opens the log, writes, closes; nothing without the setting.
void client_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receive results.
struct ClientKeyQueue {
    int* keys;
    int count, capacity;
};
struct ClientListResult {
    int count;
    const uint16_t* items; // entry numbers inside client_payload, host order
};
// The whole records of the last message's record area; none (all zero)
// when it holds less than one record.
struct ClientRecords {
    int count, length;
    const unsigned char* data;
};
struct ClientMouse {
    int kind, buttons, row, col;
};
extern ClientKeyQueue client_keyq;
extern ClientListResult client_list;
extern ClientRecords client_records;
extern ClientMouse client_mouse;
extern unsigned char* client_payload;
// Payload word i of the last message read, as far as the dispatch converted it.
int client_payload_word(int i);
int client_last_error();
