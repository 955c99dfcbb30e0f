// Program initialisation and termination of the terminal.
#pragma once

int initprog();
int initprog_plain();
int terminit();
[[noreturn]] void endprog(int code);
void sigbreak_handler(int sig);
