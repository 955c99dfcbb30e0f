/*
 * A client layer that does nothing. Each entry point either does nothing or returns a fixed value:
 * 0, or -1 for client_select_init. client_active reports only the flag that a test sets, and
 * client_fullrepaint is a shared flag that starts at 0.
 */
#include "client/client.h"

int client_fullrepaint = 0;

namespace {
int pretend_active = 0;
}

int client_active() { return pretend_active; }
// Lets a test make client_active report any value, since nothing else changes it.
void client_set_active_for_test(int active) { pretend_active = active; }
int client_start() { return 0; }
int client_init() { return 0; }
void client_shutdown(int) {}
int client_feature(int) { return 0; }
void client_popup(int, int, int, int) {}
void client_popup(const scrblock*, int, int) {}
void client_misc_cmd(int, int, int, int, int, int) {}
void client_cursor_state(int, int, int) {}
void client_screen_update(int, int, int) {}
void client_send_button_ops() {}
void client_row_clear(int, int) {}
void client_button_define(const msgbtn*) {}
void client_queue_button_op(int, int, int, int) {}
int client_button_save() { return 0; }
void client_button_restore(int) {}
void client_childrun() {}
int client_rawprompt(const char*) { return 0; }
void client_resync() {}
// -1 where the other functions that return int give 0.
int client_select_init(const SelList*, int) { return -1; }
void client_menu_init(const menuentry*, const char* const*, int, const char*, const char*, int) {}
void client_menu_init2(const menuentry*, const char* const*, int, const char*, const char*, int, int, int, int, int, int)
{
}
void client_menu_end() {}
