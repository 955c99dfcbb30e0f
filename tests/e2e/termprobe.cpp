// Draws one screen through the screen image on the real terminal, writes
// what the console then holds to a file, and records the codes of the keys
// typed, as the classic reader gives them, until 'q'. The keys 'a' and 'n'
// put the terminal's keypad and cursor keys into application and numeric
// mode, whatever the entry's program mode chose.
#include "platform/console.h"
#include "terminal/colors.h"
#include "terminal/conlayer.h"
#include "terminal/keytab.h"
#include "terminal/scrimage.h"
#include "terminal/termstate.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

// Every attribute, every code, the line-drawing codes and a frame whose
// corners take the four corners of the screen.
void draw()
{
    for (int row = 0; row < CON_ROWS; ++row)
        for (int col = 0; col < SCR_COLS; ++col) {
            int i = row * SCR_COLS + col;
            unsigned char ch = static_cast<unsigned char>(32 + i % 224);
            if (row == 20)
                ch = static_cast<unsigned char>(col % 32);
            scrfill(ch, (i * 7) % 256, 1, row, col);
        }
    for (int row : {0, SCR_LASTROW, CON_ROWS - 1}) {
        scrfill(0, 0x1F, SCR_COLS, row, 0);
        scrfill(row == 0 ? 7 : 1, 0x1F, 1, row, 0);
        scrfill(row == 0 ? 9 : 3, 0x1F, 1, row, SCR_LASTCOL);
    }
    cursor_to(12, 40);
    tfunc(K_CRON);
    scrflush();
}

bool dump(const char* path)
{
    con::Cell cells[CON_CELLS];
    if (con_backend()->read_cells(0, 0, cells, CON_CELLS) != CON_CELLS)
        return false;
    std::FILE* f = std::fopen(path, "w");
    if (!f)
        return false;
    for (int row = 0; row < CON_ROWS; ++row) {
        for (int col = 0; col < SCR_COLS; ++col) {
            const con::Cell& c = cells[row * SCR_COLS + col];
            std::fprintf(f, "%02x%02x ", c.ch, c.attr);
        }
        std::fputc('\n', f);
    }
    std::fprintf(f, "cursor %d %d\n", currow, curcol);
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: termprobe SCREENFILE KEYFILE\n");
        return 2;
    }
    con_getsize();
    if (scr_alloc(CON_CELLS) != 0 || con_open() != 1) {
        std::fprintf(stderr, "termprobe: %s\n", con_error_text());
        return 1;
    }
    termmode = 1;
    // As initialisation leaves it: the cursor off, the output held.
    tfunc(K_COFF);
    scrhold();
    draw();
    if (!dump(argv[1]))
        return 1;
    std::FILE* keys = std::fopen(argv[2], "w");
    if (!keys)
        return 1;
    for (int c; (c = con_getch()) != 'q' && c != -1;) {
        if (c == 'a' || c == 'n') {
            const char* seq = c == 'a' ? "\033[?1h\033=" : "\033[?1l\033>";
            con_backend()->write_text(seq, static_cast<int>(std::strlen(seq)));
            std::fprintf(keys, "%c\n", c);
        } else {
            std::fprintf(keys, "%d\n", c);
        }
        std::fflush(keys);
    }
    std::fclose(keys);
    con_restoremodes();
    con_detach();
    return 0;
}
