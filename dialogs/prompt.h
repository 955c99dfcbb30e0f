// Prompts, answers and line input: the version option, screen headers,
// line and password input, the yes/no question, the answer-key mapping
// shared with message boxes, and the menu password box.
#pragma once

#include <array>

// Answer letters "A" to "Z" remapped; an entry of 0 keeps its letter.
using AnswerMap = std::array<unsigned char, 26>;
extern AnswerMap answermap;

int version_option(int argc, char** argv, const char* version);
void screen_header(const char* version, const char* title);
void screen_title(const char* version, const char* title);

// Line input into buffer, which holds length + 1 bytes; the count read.
int prompt_input(int indent, const char* prompt, char* buffer, int length);
int prompt_line(int indent, const char* prompt, char* buffer, int length);
int getpasswd(int indent, const char* prompt, char* buffer, int length);
int inputsp(char* buffer, int length); // blanks allowed, once
int inputnl(char* buffer, int length); // number field, once
int inputline(char* buffer, int length);
// Echoes "#" for each character, never the text.
int readpasswd(char* buffer, int length);

int yes_no(int col, const char* question); // 1 yes, 0 no
int getanswer();
// pairs: (from, to) bytes ended by a 0 byte, or null.
int mapanswer(int key, const char* pairs);

// A password of up to 16 characters into a static buffer: the line input
// (form nonzero) or the input that echoes "#" (form 0).
char* pw_prompt(const char* prompt, int indent, int form);
char* enterpw(const char* name, int indent, int form);
char* enterpw0(int indent, int form);
int chgpwask(const char* name, int col);
int chgpwask0(int col);
int askyesno(const char* question, int col);

constexpr int PWD_LEN = 16;
// Shows (first call of a series: *tries == 0) or updates the password box
// and reads one password into buffer (PWD_LEN + 1 bytes); counts the try.
// The box stays up between calls until pwdboxoff.
void pwdbox(const char* prompt, char* buffer, int row, int col, int* tries);
void pwdboxoff();
