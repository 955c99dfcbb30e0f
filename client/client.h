// The link to a graphical client: everything that the screen, menu and
// print modules call. The link, screen and dialog modules declare the rest.
#pragma once
#include "client/dialogmsg.h"
#include "client/link.h"
#include "client/screenmsg.h"

// Hands the terminal core the client's start, opening message and
// shutdown; called once at program start.
void client_install();
// Decides from QXSERVERSOCKET whether a client is attached and opens the link.
int client_start();
// The opening message; 0 without a client.
int client_init();
int client_shutdown(int code);
int client_active();
int client_feature(int bit);
// POPUP_INIT (open 1) or POPUP_END (open 0) of a window's saved block.
struct scrblock;
int client_popup(const scrblock* block, int flags, int open);
int client_misc_cmd(int cmd, int p1, int p2, int p3, int p4, int p5);

// One button defined, one placing operation queued for the next refresh.
struct msgbtn;
void client_button_define(const msgbtn* button);
void client_queue_button_op(int id, int op, int row, int col);

// Around a child program: the button set saved (its depth, or a negative
// send result) and restored, CHILD_RUN, the raw pause prompt (the line end
// read back, 0 without text) and the resync mark.
int client_button_save();
int client_button_restore(int depth);
int client_childrun();
int client_rawprompt(const char* text);
void client_resync();

// SELECT_INIT of a selection list with its initial entry; -1 when not sent.
struct SelList;
int client_select_init(const SelList* list, int initial);

// MENU_INIT of a menu box (the short form has no geometry and flags 0) and MENU_END.
struct menuentry;
int client_menu_init(const menuentry* items, const char* const* descs, int count, const char* title,
                      const char* tag, int curkey);
int client_menu_init2(const menuentry* items, const char* const* descs, int count, const char* title,
                       const char* tag, int curkey, int row, int col, int height, int width, int flags);
int client_menu_end();

// Tests drive the client paths of the screen modules with a pretend client:
// the client output and the client's side of the terminal core are put in
// place (1) or taken away (0) without a link.
void client_set_active_for_test(int active);
