// dalvo's main program: start-up, the menu loop and leaving a level.
#pragma once

int dalvo_main(int argc, char** argv);
void menu_cycle();
int menu_choose();
int menu_dispatch(int key);
int edit_stub(char* text, int length, int row, int col, int editcode, const int* exitkeys);
// Named entry points of the runner that no operation calls.
int menu_stub0();
void menu_stub1();
void menu_stub2();
