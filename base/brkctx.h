// The break stack: contexts pushed by dialogs and critical sections.
// A jump of the break is a C++ exception (BreakJump) thrown by the
// dialog handler and caught at the frame that pushed the context.
#pragma once

using BrkHandler = void (*)();

// The interrupt disposition: ignore, default, or a handler.
struct BrkDisp {
    enum Kind { Ignore, Default, Handler } kind = Default;
    BrkHandler handler = nullptr;
    bool operator==(const BrkDisp&) const = default;
};

struct BreakJump {
    int value;
};

struct brkctx {
    unsigned short flags; // bit 0 interrupted, bit 1 prompt mode in force at the push
    unsigned char prow, pcol;
    BrkDisp disp;
};

constexpr int BRK_DEPTH = 20;

void brk_enable();
// A push beyond the depth is refused (-1) and its pop is then a no-op.
int brk_push(); // new depth, or -1 when the stack is full
int brk_pop();  // depth before the pop
void brk_catch();
void brk_mark();
BrkDisp brk_ignore();

// Save the disposition in force (setting it to ignore) and put it back;
// save returns 1 when the saved one was not ignore. The 1 forms use a spare slot.
int brk_save(BrkDisp* out);
void brk_restore(BrkDisp d);
int brk_save1();
void brk_restore1();

// The disposition in force, and setting it (what signal() did).
BrkDisp brk_disposition();
void brk_set(BrkDisp d);
void brk_set_handler(BrkHandler h);

// Delivers the break through the disposition in force, with the classic
// one-shot semantics: the disposition reverts to default before a handler runs.
void brk_raise();

// Prompt mode of the top context.
struct BrkPrompt {
    bool on;
    int row, col;
};
BrkPrompt& brk_prompt();

int brk_depth();
bool brk_top_interrupted();

// RAII break context: push, and pop on every exit. A marked break is
// delivered by the pop, except while an exception already unwinds through it.
class BrkContext {
public:
    BrkContext();
    ~BrkContext() noexcept(false);
    BrkContext(const BrkContext&) = delete;
    BrkContext& operator=(const BrkContext&) = delete;
    bool pushed() const { return pushed_; }

private:
    bool pushed_;
    int unwinding_;
};

// A critical section: breaks are only marked inside, and delivered at its end.
class BrkCritical : public BrkContext {
public:
    BrkCritical();
};

// Pops without delivering a marked break (for frames left by an exception).
int brk_pop_quiet();

void brk_reset_for_test();
