// The printer stack: print job records, their settings by level, and
// resolving a record into the destination and page settings of a job.
#pragma once
#include <cstdio>
#include <string>

struct spoolJob;
using prtHdrFunc = void (*)(int page);

struct prtSlot {
    int level = 0;
    std::string text; // empty for none: an empty setting is never stored
};

enum { SLOT_PRINTER, SLOT_DICT, SLOT_DEST, SLOT_LOCAL, SLOT_SCREEN, SLOT_EXTRA, SLOT_COUNT };

struct prtRec {
    int keepopen = 0;      // shares the open stream of the record below
    std::string dest;      // resolved destination; empty for none
    char name[17] = "";
    char dict[29] = "";
    prtHdrFunc hdrfunc = nullptr;
    int nopage = 0;
    int screen = 0;
    int local = 0;
    int append = 0;
    int eject = 0;
    int pageset = 0;
    int hdron = 0;
    std::string extra;
    int lpp = 0, plen = 0, width = 0;
    int initcode = 0, resetcode = 0, grbase = 0;
    int useff = 0, bold = 0, eolmode = 0;
    int page = 0, line = 0, col = 0;
    FILE* stream = nullptr;
    int spooled = 0;
    int device = 0;  // the stream is a device, written unbuffered within the time-out
    int timeout = 0; // write time-out of a device in milliseconds
    int closing = 0; // its close is under way
    spoolJob* job = nullptr;
    prtSlot slots[SLOT_COUNT];
};

// A job is open while its record holds a stream or a spooler job.
inline bool prtJobOpen(const prtRec* rec) { return rec->stream || rec->job; }

// The fields of a printer entry; they point into one buffer that the next
// split overwrites. A missing field is none, except the destination.
struct prtEntry {
    const char* name;
    const char* dict;
    const char* dest;
    const char* extra;
};

extern prtRec* prtCur;
extern int prtstackPtr;
int prtstackRoom();

void prtSetup();
void prtSet(int slot, int level, const char* text);
int prtSelect(const char* name, int level);
void prtSelectRec(const char* field16);
int prtFind(const char* name, prtEntry* out);
void prtSplit(const char* value, prtEntry* out);
int prtResolve(prtRec* rec);
void prtPush();
void prtPop();
void prtGrow();
void prtPopAll();
// The warning for a dictionary that failed to load with this result:
// malformed at a code, or else not found.
void prtDictWarning(const char* name, int result);
