// Stand-ins that record what the terminal core hands its outputs and an
// attached client, for tests that link no client library.
#pragma once
#include "terminal/markup.h"
#include "terminal/scrout.h"
#include "terminal/termhooks.h"

#include <array>
#include <string>
#include <vector>

// An output that shows nothing now: every change waits for the refresh,
// as the client output's do.
class RecordingOutput : public ScreenOutput {
public:
    bool write(const ScrChange& c) override
    {
        writes.push_back(c);
        return false;
    }
    void refresh(const ScrFrame& f) override { frames.push_back(f); }
    void scrolled() override { ++scrolls; }
    void flush() override { ++flushes; }
    void repaint() override { ++repaints; }

    std::vector<ScrChange> writes;
    std::vector<ScrFrame> frames;
    int scrolls = 0, flushes = 0, repaints = 0;
};

// A client that records the buttons and cursor messages it is given.
class RecordingClient : public TermClient {
public:
    int getkey(int block) override
    {
        blocks.push_back(block);
        return 0;
    }
    bool feature(int mask) override { return (features & mask) != 0; }
    void button_define(const msgbtn* b) override { defined.push_back(b->text ? b->text : ""); }
    void queue_button_op(int id, int op, int row, int col) override { ops.push_back({id, op, row, col}); }
    void cursor_off(int row, int col) override { cursor_offs.push_back({row, col}); }
    void bell() override { ++bells; }

    int features = 0, bells = 0;
    std::vector<int> blocks;
    std::vector<std::string> defined;
    std::vector<std::array<int, 4>> ops;
    std::vector<std::array<int, 2>> cursor_offs;
};
