// The break stack: contexts pushed by dialogs and critical sections.
// A jump of the break is a C++ exception (BreakJump) thrown by the
// dialog handler and caught at the frame that pushed the context.
#pragma once
#include <type_traits>

#include <csignal>

// Set only by the break signal handlers and the console's control flag;
// key input takes the break and clears it.
extern volatile std::sig_atomic_t brkpending;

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

// RAII break context: pushed on construction and popped exactly once.
// pop() is the normal end of the frame: a break marked meanwhile is
// delivered there, and the handler it reaches may throw. The destructor
// only pops quietly, for a frame left by an exception; it never throws.
// A frame whose context can be marked (brk_catch, brk_mark) calls pop()
// on its way out.
class BrkContext {
public:
    BrkContext();
    ~BrkContext();
    BrkContext(const BrkContext&) = delete;
    BrkContext& operator=(const BrkContext&) = delete;
    bool pushed() const { return pushed_; }
    void pop();

private:
    bool pushed_;
    bool open_ = true;
};

// A critical section: breaks are only marked inside, and delivered by pop()
// at its end.
class BrkCritical : public BrkContext {
public:
    BrkCritical();
};

// Runs work as a critical section; a break marked meanwhile is delivered
// when it returns (not when it throws).
template <class Work>
auto brk_critical(Work&& work)
{
    BrkCritical section;
    if constexpr (std::is_void_v<decltype(work())>) {
        work();
        section.pop();
    } else {
        auto result = work();
        section.pop();
        return result;
    }
}

// Pops without delivering a marked break (for frames left by an exception).
int brk_pop_quiet();

// The disposition saved by brk_save (ignore is left in force) and put back
// on every exit.
class BrkSaved {
public:
    BrkSaved() : was_set_(brk_save(&saved_) != 0) {}
    ~BrkSaved() { brk_restore(saved_); }
    BrkSaved(const BrkSaved&) = delete;
    BrkSaved& operator=(const BrkSaved&) = delete;
    // The saved disposition was not ignore.
    bool was_set() const { return was_set_; }
    BrkDisp saved() const { return saved_; }

private:
    BrkDisp saved_;
    bool was_set_;
};
