// Program-wide terminal settings fixed at start-up.
#pragma once

extern int termmode; // -1 until initialisation began; 1 full, 0 plain
extern int eofcode;  // screen code of the end-of-field glyph

// Display settings read once by initialisation.
struct DisplaySettings {
    int nobox;          // QXNOBOX: frames without border characters
    int showrowcol;     // QXSHOWROWCOL
    int dropshadow;     // QXDROPSHADOW
    int shadowattr;     // QXSHADOWCOLOR
    int shadowcols;     // shadow size: 2 x 1, or 0 x 0 without shadows or colour
    int shadowrows;
    int graphmode;      // QXGRAPHMODE
    int insertmode;     // QXINSERTMODE: 2 on, 0 off
    int memoinsertmode; // QXMEMOINSERTMODE
    int mousepath;      // QXMOUSEPATH
    char ps[64];        // QXPS, kept only when set
    int needenter;      // QXME: answers and full fields wait for Enter
    int umaskval;       // QXUMASK
    int dos;            // QXDOS
    char qual[8];       // QXQUAL, zero-filled, not terminated when 8 long
    int refreshrate;    // QXREFRESHRATE, 1..60
};

extern DisplaySettings display;
inline int& needenter = display.needenter;
