/*
 * Draws a bordered, shadowed message box and optionally waits for its answer. msgdraw splits the
 * text into lines, sizes the box to the widest line or the prompt, and places it: centred for
 * negative coordinates, pushed back onto the screen otherwise. It saves the screen under the box,
 * then draws the frame, shadow, lines and bottom-border prompt. msgwait reads keys through
 * mapanswer until Enter or an allowed key. msgbox runs both steps and restores the screen.
 * msgboxon and msgboxoff keep a heap record so the box can stay up across calls. A break while
 * drawing or waiting arrives as BreakJump and is caught at each level.
 */
#include "dialogs/msgbox.h"

#include "base/brkctx.h"
#include "terminal/brkhandler.h"
#include "terminal/colors.h"
#include "terminal/conlayer.h"
#include "terminal/keyinput.h"
#include "terminal/keytab.h"
#include "terminal/scrimage.h"
#include "dialogs/prompt.h"
#include "terminal/scrtext.h"
#include "terminal/termstate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char DEFAULT_PROMPT[] = " Press \\{\\KZ:[ENTR]}  ";

struct Lines {
    char text[MSG_MAXLINES][MSG_LINELEN + 1];
    int count;
};

// A line runs to a newline (consumed), the end of the text, or 75 characters.
void split_lines(const char* text, Lines& out)
{
    out.count = 0;
    // strnlen stops at MSG_MAXTEXT, so no more than that many bytes are looked at.
    int len = static_cast<int>(strnlen(text, MSG_MAXTEXT));
    int pos = 0;
    while (pos < len && out.count < MSG_MAXLINES) {
        int n = 0;
        // For example, 80 characters with no newline give a 75-character line, then a 5-character
        // line.
        while (pos + n < len && n < MSG_LINELEN && text[pos + n] != '\n')
            ++n;
        std::memcpy(out.text[out.count], text + pos, n);
        out.text[out.count][n] = '\0';
        ++out.count;
        pos += n;
        // A line cut at exactly 75 keeps the following byte. If that byte is a newline, the next
        // pass yields an empty line and consumes it then.
        if (n < MSG_LINELEN && pos < len)
            ++pos; // the newline
    }
}

// The state a box puts back however its drawing ends.
struct Kept {
    // errno and both working attributes, captured before use_class changes the colours.
    int err, normal, inverse;
};

void use_class(int cls)
{
    // Maps each class to its colour-class letter; any other class passes 0.
    int letter = cls == WIN_POPUP ? 'P' : cls == WIN_ERROR ? 'E' : cls == WIN_HELP ? 'H' : 0;
    color_class_pair(letter, &attrnormal, &attrinverse);
}

void put_back(const Kept& k)
{
    errno = k.err;
    attrnormal = k.normal;
    attrinverse = k.inverse;
}

// Writes a line cut to the box's interior, so no line runs over the border.
void put_line(const framerec* f, const char* line, int row, int room)
{
    char cut[MSG_LINELEN + 1];
    // Copies the full MSG_LINELEN + 1 bytes; each Lines row is that size and NUL-terminated.
    std::memcpy(cut, line, sizeof cut);
    // Drops the last byte until msglen fits the interior, so line markup is measured, not its byte
    // count.
    while (msglen(cut) > room)
        cut[std::strlen(cut) - 1] = '\0';
    winputs(f, cut, row, 1);
}

int draw(msgboxrec* rec, int cls)
{
    Lines lines;
    char copy[MSG_MAXTEXT + 1];
    // A null text draws a box with no lines; the copy is cut to MSG_MAXTEXT bytes.
    std::snprintf(copy, sizeof copy, "%s", rec->text ? rec->text : "");
    // Cleared before the early return, so a refused box never keeps an old answer.
    rec->result = 0;
    // A place beyond the screen is refused before anything is saved, so rec->block stays as the
    // caller set it.
    if (rec->row > SCR_ROWS || rec->col > SCR_COLS)
        return 0;
    // The width starts at the prompt's width, so the prompt always fits in the bottom border.
    int w = msglen(rec->prompt ? rec->prompt : DEFAULT_PROMPT);
    split_lines(copy, lines);
    for (int i = 0; i < lines.count; ++i) {
        int n = msglen(lines.text[i]);
        if (n > w)
            w = n;
    }
    // Adds border and margins: a widest line of 30 gives w = 34, and lines are cut to w - 4 = 30.
    w += 4;
    if (w > SCR_COLS || w < 4)
        w = SCR_COLS;
    // Text lines plus two border rows: three lines give a box five rows high.
    int h = lines.count + 2;
    if (rec->row < 0)
        rec->row = (SCR_ROWS - h) / 2;
    if (rec->col < 0)
        rec->col = (SCR_COLS - w) / 2;
    // Boxes that would run off the bottom or right are moved back so they end at the screen edge.
    if (rec->row + h > SCR_ROWS)
        rec->row = SCR_ROWS - h;
    if (rec->col + w > SCR_COLS)
        rec->col = SCR_COLS - w;

    // The saved block also covers the shadow's extra rows and columns, so winrestore removes the
    // shadow too.
    rec->block = winsave(rec->row, rec->col, w + display.shadowcols, h + display.shadowrows);
    framerec frame;
    winframe(rec->block, &frame, cls + WIN_BORDER + WIN_SHADOW);
    winshadow(rec->block);
    for (int i = 0; i < lines.count; ++i)
        put_line(&frame, lines.text[i], i, w - 4);
    // The record keeps the prompt it was drawn with.
    if (!rec->prompt)
        rec->prompt = DEFAULT_PROMPT;
    winright(&frame, rec->prompt, lines.count, w - 1);
    tfunc(K_CLFT);
    return 1;
}

bool allowed(const int* keys, int key)
{
    // A null list allows no key; the list ends at its first 0.
    for (; keys && *keys; ++keys)
        if (*keys == key)
            return true;
    return false;
}

} // namespace

int msgdraw(msgboxrec* rec)
{
    BrkContext ctx;
    brk_set_handler(brk_handler);
    Kept kept{errno, attrnormal, attrinverse};
    int cls = rec->style;
    use_class(cls);
    int drawn;
    try {
        drawn = draw(rec, cls);
    } catch (const BreakJump&) {
        brk_mark();
        winrestore(rec->block);
        rec->block = nullptr;
        drawn = 0;
    }
    // Runs on both the normal and the break path.
    put_back(kept);
    ctx.pop();
    return drawn;
}

int msgwait(msgboxrec* rec)
{
    for (;;) {
        int k = getkey();
        if (k < 0 && !con_input_alive())
            return rec->result = -1; // nobody is left to answer
        rec->result = mapanswer(k, rec->pairs);
        // Enter always ends the wait; keys holds mapped values, since the comparison uses the
        // mapped result.
        if (rec->result == 13 || allowed(rec->keys, rec->result))
            return rec->result;
    }
}

int msgbox(const char* text, int row, int col, const int* keys, const char* prompt, const char* pairs, int style)
{
    BrkContext ctx;
    CursorPushed cursor;
    // The block starts null, so a refused draw leaves nothing to restore below.
    msgboxrec rec{text, row, col, keys, prompt, pairs, nullptr, 0, style};
    // Armed before the drawing too: a break there reaches this level after
    // the box took down what it drew, and goes on from here.
    brk_set_handler(brk_handler);
    int result;
    try {
        result = msgdraw(&rec) ? msgwait(&rec) : -1;
    } catch (const BreakJump&) {
        brk_mark();
        // Mapped to K_BRKY only if the box is still up; a break that took the box down during
        // drawing gives -1.
        result = rec.block ? K_BRKY : -1;
    }
    if (rec.block) {
        winrestore(rec.block);
        tfunc(K_ROFF);
    }
    // Popped in the reverse order of their creation.
    cursor.pop();
    ctx.pop();
    return result;
}

int msgpopup(const char* text) { return msgbox(text, -1, -1, nullptr, nullptr, nullptr, WIN_POPUP); }

int errpopup(const char* text) { return msgbox(text, -1, -1, nullptr, nullptr, nullptr, WIN_ERROR); }

msgboxrec* msgboxon(const char* text, int row, int col, const char* prompt, const char* pairs, int style)
{
    // The unique_ptr frees the record if drawing fails; release passes ownership to the caller
    // only on success.
    auto rec = std::make_unique<msgboxrec>(msgboxrec{text, row, col, nullptr, prompt, pairs, nullptr, 0, style});
    return msgdraw(rec.get()) ? rec.release() : nullptr;
}

int msgboxoff(msgboxrec* rec)
{
    // K_ROFF is sent even for a null record.
    tfunc(K_ROFF);
    if (!rec)
        return 0;
    winrestore(rec->block);
    delete rec;
    return 1;
}
