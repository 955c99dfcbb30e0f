// The file and name chooser: a prompt line over a framed list of the names
// that exist (menus, data files, or items of one kind inside a data file);
// the chosen name comes back in the caller's buffer.
#pragma once
#include "dialogs/sellist.h"

// Directory modes of choosefile.
enum {
    CHOOSE_DIR = -2,      // the entries of the directory given as text
    CHOOSE_PROGDIR = -1,  // the entries of PROG followed by the text
    CHOOSE_DATAFILE = 0,  // the data files under the data root
    CHOOSE_ITEM = 1,      // the items of one kind of a data file
};

// Offers.
enum { CHOOSE_NOOFFER = 0, CHOOSE_NEW = 1, CHOOSE_NONE = 2 };

// name holds namelen + 1 bytes; on entry it may hold the current name.
// check: 0 returns the name unchecked, else it is opened first (for
// CHOOSE_ITEM it is the kind). Returns name (empty when " [NONE]" was
// chosen), or null when there is nothing to choose, the list failed, or a
// path would not fit (errnum -1, errno ENAMETOOLONG, the path in errfile).
char* choosefile(int row, char* name, int namelen, int offer, const char* prompt, int check, int mode,
                 const char* dir, const char* label, SelFilter filter);
char* askfile(char* name, int namelen, int offer, const char* preset);
char* askfilek(char* name, int namelen, int offer, const char* preset, SelFilter filter, int row);
char* askname(int row, char* name, int namelen, int offer, const char* label, int kind, const char* datafile);

// The text with every backslash doubled, so that a path shows literally
// through the markup; a static buffer, at most 512 characters.
const char* dblslash(const char* text);

// Once set, a preset never replaces the list.
void chooser_set_listalways(int on);
