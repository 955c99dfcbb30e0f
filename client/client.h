// The link to a graphical client. No client is attached in this build:
// every sender is a no-op and every query answers "no client".
#pragma once

int client_active();
int client_feature(int bit);
void client_popup(int row, int col, int width, int height);
void client_misc_cmd(int cmd, int p1, int p2, int p3, int p4, int p5);
void client_cursor_state(int row, int col, int shown);
void client_screen_update(int first_row, int first_col, int count);
void client_send_button_ops();
void client_row_clear(int row, int col);
extern int client_fullrepaint;

struct msgbtn;
void client_button_define(const msgbtn* button);
void client_queue_button_op(int id, int op, int row, int col);

// Tests drive the client paths of the screen modules with a pretend client.
void client_set_active_for_test(int active);
