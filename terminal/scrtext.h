// Text writers: markup and raw texts placed on the screen image.
#pragma once

// Declares the text writers of the screen image. They place markup or raw texts at a cell, or
// centred or right-aligned on a row, blank fields, clear rows and write single cells at the
// cursor. All of them take rows and columns of the 80-column planes.
void showmsg(const char* text, int row, int col);
void showraw(const char* text, int row, int col);
void centermsg(const char* text, int row);
void rightmsg(const char* text, int row, int endcol);
void centerbtn(const char* text, int row);
void rightbtn(const char* text, int row, int endcol);
void revmsg(const char* text, int row, int col);
void showmsgn(const char* text, int n, int row, int col);
void revmsgn(const char* text, int n, int row, int col);
void showrawn(const char* text, int n, int row, int col);
void hilitrawn(const char* text, int n, int row, int col);
int msglen(const char* text);
void blankfld(int row, int col, int n);
void restrows(const unsigned char* block, int width, int count, int row, int col);
void topline(const char* text, int n);
void clreol(int row);
void clreos(int row);
void linerow(int row);
void revoff_flush();
void showchar(int c);
void cursor_advance(int row, int col, int n);
void putcell(int c);
