/*
 * Keeps the break stack and the interrupt disposition in one file-local state. brk_push saves the
 * disposition and prompt mode in a new entry and leaves ignore in force. brk_pop puts them back
 * and, if a break was marked on that entry meanwhile, delivers it through the restored
 * disposition. A critical section installs brk_mark as the handler, so a break raised inside only
 * marks the top entry and is delivered when the section pops. BrkContext ties each push to one
 * pop, and pushes beyond BRK_DEPTH are counted so that their pops do nothing.
 */
#include "base/brkctx.h"
#include "base/modreset.h"

#include "base/basehooks.h"

#include <cstdlib>

volatile std::sig_atomic_t brkpending = 0;

namespace {

struct BrkState {
    brkctx stack[BRK_DEPTH];
    int depth;
    int refused; // pushes refused beyond the depth, matched by no-op pops
    BrkDisp current;
    BrkPrompt prompt;
    bool enabled;
    BrkDisp spare;
};

BrkState st = {};

void deliver(BrkDisp d)
{
    switch (d.kind) {
    case BrkDisp::Ignore:
        return;
    case BrkDisp::Default:
        if (basehooks().brk_default)
            basehooks().brk_default();
        // After the hook the process ends, so nothing after deliver runs for a Default
        // disposition.
        std::exit(130);
    case BrkDisp::Handler:
        // Classic one-shot semantics: the handler sets itself again if it wants to.
        st.current = BrkDisp{};
        d.handler();
        return;
    }
}

int pop(bool may_deliver)
{
    // A pop that matches a refused push leaves the stack alone: the 21st push returns -1 and
    // raises refused to 1, and its pop lowers refused to 0 and returns 20.
    if (st.refused > 0) {
        --st.refused;
        return st.depth;
    }
    if (st.depth == 0)
        return 0;
    const brkctx& e = st.stack[--st.depth];
    st.prompt = BrkPrompt{(e.flags & 2) != 0, e.prow, e.pcol};
    st.current = e.disp;
    // A restored Ignore delivers nothing, and the quiet form never delivers, even when the entry
    // was marked.
    if (may_deliver && (e.flags & 1) && e.disp.kind != BrkDisp::Ignore)
        deliver(e.disp);
    return st.depth + 1;
}

} // namespace

void brk_enable() { st.enabled = true; }

int brk_push()
{
    if (st.depth == BRK_DEPTH) {
        ++st.refused;
        return -1;
    }
    brkctx& e = st.stack[st.depth++];
    e.flags = st.prompt.on ? 2 : 0;
    e.prow = static_cast<unsigned char>(st.prompt.row);
    e.pcol = static_cast<unsigned char>(st.prompt.col);
    e.disp = st.current;
    // Each new context starts with breaks ignored and prompt mode off until its owner sets them.
    st.current = BrkDisp{BrkDisp::Ignore, nullptr};
    st.prompt = BrkPrompt{};
    return st.depth;
}

int brk_pop() { return pop(true); }
int brk_pop_quiet() { return pop(false); }

// This runs as the critical section's handler. deliver has already reset the disposition to
// default, so this sets ignore again and flags the top entry for its pop.
void brk_mark()
{
    st.current = BrkDisp{BrkDisp::Ignore, nullptr};
    if (st.depth > 0)
        st.stack[st.depth - 1].flags |= 1;
}

void brk_catch() { brk_set_handler(brk_mark); }

BrkDisp brk_ignore()
{
    BrkDisp prev = st.current;
    st.current = BrkDisp{BrkDisp::Ignore, nullptr};
    return prev;
}

int brk_save(BrkDisp* out)
{
    *out = brk_ignore();
    return out->kind != BrkDisp::Ignore;
}

void brk_restore(BrkDisp d) { st.current = d; }
// There is only one spare slot, so a second brk_save1 before brk_restore1 replaces the disposition
// saved the first time.
int brk_save1() { return brk_save(&st.spare); }
void brk_restore1() { st.current = st.spare; }

BrkDisp brk_disposition() { return st.current; }
void brk_set(BrkDisp d) { st.current = d; }
void brk_set_handler(BrkHandler h) { st.current = BrkDisp{BrkDisp::Handler, h}; }
void brk_raise() { deliver(st.current); }

BrkPrompt& brk_prompt() { return st.prompt; }
int brk_depth() { return st.depth; }
bool brk_top_interrupted() { return st.depth > 0 && (st.stack[st.depth - 1].flags & 1); }

// A refused push leaves pushed_ false but open_ true, so the pop that follows still consumes one
// refused count.
BrkContext::BrkContext() : pushed_(brk_push() >= 0) {}

BrkCritical::BrkCritical()
{
    if (pushed())
        brk_catch();
}

void BrkContext::pop()
{
    // Closed first: a delivered break may throw past this frame.
    if (!open_)
        return;
    open_ = false;
    brk_pop();
}

BrkContext::~BrkContext()
{
    if (open_)
        brk_pop_quiet();
}

void brk_reset_for_test()
{
    st = BrkState{};
    brkpending = 0;
}

std::vector<StateBytes> brk_state_for_test() { return {state_bytes("st", st), state_bytes("brkpending", brkpending)}; }
