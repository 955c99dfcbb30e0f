// Number, date and time entries: a field's text checked against every
// built-in edit and read by the date and time readers.
#include "fuzzenv.h"

#include "values/dates.h"
#include "values/times.h"
#include "values/typedit.h"
#include "values/uplow.h"

#include <string>
#include <vector>

namespace {

// A field of the width, blank-padded, with its terminator.
std::vector<char> field_of(const std::string& text, int width)
{
    std::vector<char> f(text.begin(), text.end());
    // The resize also shortens the vector, so text longer than the width is cut: "abc" at width 2
    // gives "ab" plus the NUL.
    f.resize(static_cast<size_t>(width), ' ');
    f.push_back('\0');
    return f;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_screen();
    // The text runs up to the first NUL and is cut to 80 characters.
    std::string text = fuzz_text(data, size).substr(0, 80);
    // The width is never 0: empty text gives a field of one blank.
    int width = text.empty() ? 1 : static_cast<int>(text.size());
    for (int code = 0; code < 50; ++code) {
        // Each call gets a freshly built field, so no call sees what the one before left in the
        // buffer.
        std::vector<char> f = field_of(text, width);
        editcheck(f.data(), width, code);
        f = field_of(text, width);
        fieldsecs(f.data(), width, code);
        // The field for secsfield is four characters wider than the text and starts with the text
        // padded with blanks.
        f = field_of(text, width + 4);
        secsfield(timesecs(text.c_str()), f.data(), width + 4, code);
    }
    for (int code = 21; code <= 32; ++code) {
        int y, m, d;
        dateparts(text.c_str(), code, &y, &m, &d);
        // The conversions run only on text that datevalid accepts for this code; dateparts runs on
        // every text.
        if (datevalid(text.c_str(), code)) {
            char buf[16];
            datetext(datenum(text.c_str(), code), buf, code);
            dateadd(text.c_str(), 400, code);
            datediff(text.c_str(), text.c_str(), code, 21);
            char dest[16];
            dateconv(text.c_str(), dest, code, 22);
        }
    }
    long h, m, s;
    timeparts(text.c_str(), &h, &m, &s);
    // A fresh field for the case and zero routines, built the same way as in the loop.
    std::vector<char> f = field_of(text, width);
    uplowfld(f.data(), width);
    trimzeros(f.data());
    return 0;
}
