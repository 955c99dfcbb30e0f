// Edits files: the global edits file loaded (twice, as a reload does), then
// each user edit's pattern checked against texts of the file's own lines.
#include "fuzzenv.h"

#include "values/editpat.h"
#include "values/typedit.h"

#include <string>
#include <vector>

namespace {

// Runs the user edits in order from code 50, which maps to useredits[0], and stops at the first
// entry with an empty name or after 40 codes.
void check_all(const std::string& text)
{
    for (int code = 50; useredits && code < 50 + 40; ++code) {
        const editdef* e = useredits + (code - 50);
        if (!e->name[0])
            break;
        // With text "ABC123" the widths are 1, 8 and 6, so the text is cut, padded and passed
        // whole; empty text gives width 0, a field that is only its terminator.
        for (int width : {1, 8, static_cast<int>(text.size())}) {
            std::vector<char> field(text.begin(), text.end());
            // The resize cuts longer text as well as padding shorter text: width 1 gives "A", and
            // width 8 gives "ABC123" followed by two blanks, then the NUL.
            field.resize(static_cast<size_t>(width) + 1, ' ');
            field[static_cast<size_t>(width)] = '\0';
            editcheck(field.data(), width, code);
            // The pattern check gets an all-blank field of the same width, not the text.
            field.assign(static_cast<size_t>(width) + 1, ' ');
            field[static_cast<size_t>(width)] = '\0';
            patcheck(field.data(), width, e->pattern);
        }
        editmsg(code);
        useredit(e->name);
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_screen();
    fuzz_write("zr/lib/edits", data, size);
    // An input for which loadedits gives 0 goes no further; otherwise the same file is loaded a
    // second time.
    if (loadedits("fuzz") == 0)
        return 0;
    loadedits("fuzz");
    std::string all(reinterpret_cast<const char*>(data), size);
    check_all("ABC123");
    // Each pass takes one line, from at up to the next newline or the end. No line starting at
    // byte 2000 or later is checked. Each line is cut at its first NUL and then to 60 characters.
    for (size_t at = 0, end; at < all.size() && at < 2000; at = end + 1) {
        end = all.find('\n', at);
        if (end == std::string::npos)
            end = all.size();
        std::string line = fuzz_text(reinterpret_cast<const uint8_t*>(all.data()) + at, end - at);
        check_all(line.substr(0, 60));
    }
    return 0;
}
