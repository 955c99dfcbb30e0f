// Dialog messages to the client: menus, selection lists, input fields,
// buttons and their placing operations, the start of a child program, and
// the browse, memo, text and byte-block messages.
#pragma once
#include <cstdint>

struct menuentry;
struct msgbtn;
struct msgbtnop;
struct SelList;
struct framerec;

int client_menu_init2(const menuentry* items, const char* const* descs, int count, const char* title, const char* tag,
                      int curkey, int row, int col, int height, int width, int flags);
int client_menu_init(const menuentry* items, const char* const* descs, int count, const char* title, const char* tag,
                     int curkey);
int client_menu_end();

// One entry of a field map; a null position leaves the field unplaced.
struct fieldmapentry {
    int16_t length;
    uint8_t type, number;
    const unsigned char* position; // the field's first cell in the character plane
    uint16_t id;
};
struct fieldmap {
    int16_t count;
    const unsigned char* base; // the character plane
    const fieldmapentry* entries;
};
extern int client_layout_flag; // the next layout marks its fields with 0x400

int client_field_layout3(const fieldmap* map, int phase, int rowwidth, int idmode, int rowoff, int coloff, int idbase);
int client_field_layout2(const fieldmap* map, int phase, int rowwidth, int idmode);
int client_field_layout(const fieldmap* map, int phase);
int client_phony_field(int row, int col, int height, int width, int phase);

// What FIELD_ENTER tells of a field: its place, sizes, edit word, cursor and text.
struct clientfield {
    int row, col, length, width;
    int editword;
    int curpos;
    const char* text; // length bytes, blank-padded
};
int client_field_enter2(int number, const clientfield* field, const int* exitkeys, int flags);
int client_field_enter(int number, const clientfield* field, const int* exitkeys);

int client_select_init(const SelList* list, int initial);
int client_select_end();
int client_childrun();
int client_msg11(int value);

int client_button_define(const msgbtn* const* list);
int client_button_op(const msgbtnop* list, int value);
int client_queue_button_op(const msgbtnop* list);
int client_send_queued_button_op();
int client_button_fixed();
int client_button_save();
int client_button_restore(int depth);

int client_browse_lines(const framerec* frame, const char* bytes, int count, int a, int b, int flag);
int client_text(const char* text, int length);
int client_text_at(int a, int b, int c, const char* text);
int client_memo(int id, int cmd, int row, int col, int height, int width, const char* text, int flags);
int client_data_block(int id, const unsigned char* block, long total);
int client_text2(int a, int b, const char* text);
int client_text_ex(int a, int b, long x, long y, const char* text);
int client_msg46(int a, int b, long x);
int client_msg47(int a, int b);
