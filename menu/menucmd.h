// Item commands: submenus, the set-file-name dialog, preparing and running
// an item's command, and the variable expansion of menu texts.
#pragma once

constexpr int RUNLINE_MAX = 255;

int menu_push(const char* arg);
int menu_askname(char* out);
struct SelList;
int menu_name_filter(SelList* list, const char* name);
int menu_setfile();
int menu_run(const char* command, const char* itemtext, int c);
char* menu_prepcmd(char* command);
int is_product_path(char* command);
int menu_batchcopy(const char* script, const char* batfile);
int menu_exec_sh(const char* line);
// Expands $NAME and %NAME% in text into out (size bytes with the terminator).
char* expandvars(const char* text, char* out, int size);

// The temporary batch file of the running item; empty when none.
const char* menu_batname();
// Deletes that file. The orderly end calls it too, so that a run ended by
// SIGTERM or SIGHUP (at its pause, say) leaves no copy behind.
void menu_delbatch();
