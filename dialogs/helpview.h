// The help viewer: one section of a help text file in a window, with pages,
// line and column scrolling and a search list of the section's anchor words.
//
// A section starts at a line "##[(geometry)] topic topic ..."; the geometry
// counts rows and columns from 1 and is (row, height) or (row, column,
// height, width[, shadow]). Lines starting with "#" alone are comments;
// lines starting with "@@@" end a page and give search words.
#pragma once
#include <cstdio>

// Geometry slots: row, column, height, width, shadow value.
enum { HG_ROW, HG_COL, HG_HEIGHT, HG_WIDTH, HG_SHADOW, HG_COUNT };

// QXHELPDIR, then PROG's "zr/lib"; tells when there is no help. The last
// showhelp result.
int helpbyname(const char* name, const char* topic);
// Runs the viewer until it is left: 0, or -1 when no section could be shown.
int showhelp(const char* path, const char* topic);

int helpload(const char* path, const char* topic);
// The file position after the matching header (0 without a topic), or -1.
long helpsection(FILE* file, const char* topic, int geom[HG_COUNT]);
// text: a header line after its "##"; its words are cut in place.
int helpmatch(char* text, const char* topic, int geom[HG_COUNT]);
// The next topic word at *pos, terminated in place; null when none is left.
char* helpword(char** pos);
// text at the "("; returns the text after the geometry and its blanks.
char* helpgeom_parse(char* text, int geom[HG_COUNT]);
// 1 for the full-screen layout, else 0.
int helpgeom_fit(int* row, int* col, int* height, int* width);
void helpindex(FILE* file, long pos);
void helpanchor(const char* words, int line);
void helppage();
void help_footer();
void helplnscroll(int dir);
void helppgscroll(int dir);
void helpsearch();
void helpselinit();
// 2 means leave, else 0.
int helpkey(int key);
int helpclose();

// What a test looks at while a viewer is loaded.
struct HelpViewInfo {
    int nlines, top, hoff, rows, cols, widest;
    int fullscreen;
    int nkws;
    int fileopen;
};
HelpViewInfo helpview_info();
// Line index of keyword i, or -1; its word in *word.
int helpview_keyword(int i, const char** word);
// The file position of line i, -1 for an anchor line.
long helpview_line(int i);
