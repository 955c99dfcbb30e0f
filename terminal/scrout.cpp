#include "terminal/scrout.h"
#include "terminal/modreset.h"

#include "terminal/conout.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<ScreenOutput*>& outputs()
{
    // The console is an output from the start: writes before the console
    // opens keep their cells dirty as it has no backend yet.
    static std::vector<ScreenOutput*> list{&console_output()};
    return list;
}

} // namespace

void scr_add_output(ScreenOutput* out)
{
    std::vector<ScreenOutput*>& list = outputs();
    if (out && std::find(list.begin(), list.end(), out) == list.end())
        list.push_back(out);
}

void scr_remove_output(ScreenOutput* out)
{
    std::vector<ScreenOutput*>& list = outputs();
    list.erase(std::remove(list.begin(), list.end(), out), list.end());
}

std::span<ScreenOutput* const> scr_outputs() { return outputs(); }

void scrout_reset_for_test() { outputs() = {&console_output()}; }

std::vector<StateBytes> scrout_state_for_test() { return {state_bytes("outputs", outputs())}; }
