// Print-code dictionaries: the code table of the loaded dictionary, its
// header, and sending codes, line graphics and download files to the job.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

struct prtCodeEnt {
    std::vector<unsigned char> bytes; // encoded, empty for none
    int width = 0;                    // print width, 0 to 255
    std::string name;
    bool named = false;
};

struct PrtHdr {
    std::string title;                 // trailing blanks cut; empty when blank
    std::vector<std::string> comments; // further "#" lines, kept whole
    int P = 0, L = 0, W = 0, N = 0, I = 0, T = 0, G = 0, F = 0, B = 0;
};

extern std::vector<prtCodeEnt> prtCodes;
extern PrtHdr prtHdr;
int prtCodeCount();

// 0 loaded (or already loaded); -1 the dictionary or prtdesc could not be
// opened (errnum -1, errsub 0, errfile the path, errno kept); -n the value
// of code n is malformed.
int prtLoadCodes(const char* name, int withhdr, std::vector<prtCodeEnt>& table);
// The name of the loaded dictionary; empty when none.
const char* prtLoaded();
void prtForgetLoaded();
// Drops the loaded codes and forgets their dictionary.
void prtDropCodes();

void prtReadHeader(FILE* stream);
int prtReadDesc();
void prtFreeCodes(std::vector<prtCodeEnt>& table);
void prtFreeDesc();

int isblankn(const char* text, int n);
int hexval(int c);
// 1 and the encoded bytes, or -1 for a malformed value.
int prtEncodeCode(const char* value, std::vector<unsigned char>& out);
int prtSendCode(int code);
int prtCode(int code);
void prtPutc(unsigned char c);
void prtDownload(const char* name);
