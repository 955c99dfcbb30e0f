/*
 * Loads a print-code dictionary, reading it twice: the header lines, then the code lines
 * "number:width:value:name". prtEncodeCode turns each value into bytes in which a zero byte opens
 * a group: 0,0,0 is a literal zero, 0,0,n a reference to code n up to 255, 0,2,high,low a higher
 * reference, and 0,1,name,0 a download file. prtSendCode expands the groups through prtRawChar,
 * with depth and budget in pc shared across the nested calls. The prtdesc names are read during a
 * load and freed before it returns; pc.loaded lets a second load of the same dictionary return at
 * once.
 */
#include "print/prtcodes.h"
#include "print/modreset.h"

#include "base/casetab.h"
#include "base/errreport.h"
#include "base/errstate.h"
#include "base/lineio.h"
#include "base/qxprog.h"
#include "base/settings.h"
#include "base/strutil.h"
#include "base/xfile.h"
#include "print/prtjob.h"
#include "print/prtstack.h"
#include "dialogs/msgbox.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>

// The loaded dictionary's codes, indexed by code number; prtSendCode and prtCode read it, and
// prtCodeCount is its size.
std::vector<prtCodeEnt> prtCodes;
PrtHdr prtHdr;

namespace {

constexpr int LINE_MAX_LEN = 128; // lines of at most 127 characters
constexpr int DESC_SIZE = 10000;
constexpr int DESC_NAMELEN = 80;
// Code numbers 0 to 9999, the numbers a reference can name.
constexpr int CODE_LIMIT = 10000;
// Codes that refer to codes: deeper chains are taken for a cycle.
constexpr int SEND_DEPTH = 16;
// Codes and downloads one send may expand: references that branch would
// else grow without bound within the depth.
constexpr int SEND_BUDGET = 4096;

struct PrtCodes {
    // Set from the name before the file is even opened, cut to 28 characters; drop_codes clears it
    // on every failure, so a failed name is not treated as loaded.
    char loaded[29] = "";
    std::vector<std::string> desc; // prtDesc: names by number - 1
    int descmax = 0;
    FILE* descfile = nullptr;
    // Set by sending code 1 when the header's B is true, cleared by sending code 2; while set,
    // prtCode strikes each code several times.
    int overstrike = 0;
    int depth = 0;
    // Codes and downloads left to the current top-level send; refilled only when depth is 0.
    int budget = 0;
};

PrtCodes pc;

void drop_codes(std::vector<prtCodeEnt>& table)
{
    prtFreeCodes(table);
    pc.loaded[0] = '\0';
}

// A code line: number, width, value and name, separated by colons (a colon
// in a value is written as #58 or $3A). An empty name field is no name.
struct CodeLine {
    int number;
    int width;
    std::string value;
    std::string name;
};

// A line starting with a blank or a digit is a code line; prtReadHeader stops at the first one.
bool is_code_line(const char* line) { return line[0] == ' ' || (line[0] >= '0' && line[0] <= '9'); }

// Example: "27:1:$1B45:Bold" gives number 27, width 1, value "$1B45" and name "Bold". With no
// second colon, the rest is the width and the value is empty. A name keeps any later colons.
bool split_code_line(const char* line, CodeLine& out)
{
    const char* c1 = std::strchr(line, ':');
    if (!c1)
        return false;
    const char* c2 = std::strchr(c1 + 1, ':');
    out.number = atoin(line, static_cast<int>(c1 - line));
    out.width = c2 ? atoin(c1 + 1, static_cast<int>(c2 - c1 - 1)) : atoin(c1 + 1, LINE_MAX_LEN);
    out.value.clear();
    out.name.clear();
    if (out.number < 0)
        return false;
    // Widths are clamped to 0..255, the range prtCodeEnt promises.
    out.width = out.width < 0 ? 0 : (out.width > 255 ? 255 : out.width);
    if (!c2)
        return true;
    const char* c3 = std::strchr(c2 + 1, ':');
    out.value.assign(c2 + 1, c3 ? c3 : c2 + 1 + std::strlen(c2 + 1));
    if (c3)
        out.name = c3 + 1;
    return true;
}

// The digits that follow; a number that reaches the limit is malformed, and
// stops growing there however many digits follow.
int read_number(const char*& p, int limit, bool& ok)
{
    // v stops growing once it reaches the limit, so a long run of digits cannot overflow; "#10000"
    // comes out malformed.
    int v = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p, ++digits)
        if (v < limit)
            v = v * 10 + (*p - '0');
    if (!digits || v >= limit)
        ok = false;
    return v;
}

// A zero byte would open a group in prtSendCode, so it is written as 0,0,0, which prtSendCode
// sends back as a single 0.
void put_byte(std::vector<unsigned char>& out, int b)
{
    if (b == 0) {
        out.push_back(0);
        out.push_back(0);
        out.push_back(0);
    } else {
        out.push_back(static_cast<unsigned char>(b));
    }
}

void open_failed(const char* path)
{
    // errno is saved around seterr so that the caller still sees the open's own error, as
    // prtLoadCodes documents.
    int e = errno;
    seterr(-1, 0, path);
    errno = e;
}

FILE* open_text(const char* path)
{
    errfile_set(path);
    return xfopen_text(path, "r");
}

void read_key_line(const char* line)
{
    // A key line is one letter, a colon and a non-empty value; for example "L:66" sets L from at
    // most three characters. N takes a single digit. F and B are true when the value starts with
    // Y. Any other letter is ignored.
    if (!line[0] || line[1] != ':' || !line[2])
        return;
    const char* v = line + 2;
    switch (upcase(static_cast<unsigned char>(line[0]))) {
    case 'L': prtHdr.L = atoin(v, 3); break;
    case 'P': prtHdr.P = atoin(v, LINE_MAX_LEN); break;
    case 'W': prtHdr.W = atoin(v, LINE_MAX_LEN); break;
    case 'N': prtHdr.N = (v[0] >= '0' && v[0] <= '9') ? v[0] - '0' : 0; break;
    case 'I': prtHdr.I = atoin(v, LINE_MAX_LEN); break;
    case 'T': prtHdr.T = atoin(v, LINE_MAX_LEN); break;
    case 'G': prtHdr.G = atoin(v, LINE_MAX_LEN); break;
    case 'F': prtHdr.F = upcase(static_cast<unsigned char>(v[0])) == 'Y'; break;
    case 'B': prtHdr.B = upcase(static_cast<unsigned char>(v[0])) == 'Y'; break;
    default: break;
    }
}

std::string cut_trailing_blanks(const char* text)
{
    std::string s = text;
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

} // namespace

int prtCodeCount() { return static_cast<int>(prtCodes.size()); }
const char* prtLoaded() { return pc.loaded; }
void prtForgetLoaded() { pc.loaded[0] = '\0'; }
void prtDropCodes() { drop_codes(prtCodes); }

namespace {

// The error state a load found; a load that succeeds leaves it as it was,
// not naming the last file it opened or the end of file it read.
struct ErrKeep {
    int num = errnum, sub = errsub, err = errno;
    std::string file = errfile;
    void restore() const
    {
        seterr(num, sub, file.c_str());
        errno = err;
    }
};

// The first pass: the highest code number, or the negated number of the
// first code past the table's bound.
int highest_code(FILE* dict)
{
    // Example: codes 3 and 17 give 17; a file without codes gives -1; a code 12000 gives -12000 at
    // once.
    char line[LINE_MAX_LEN];
    CodeLine cl;
    int highest = -1;
    while (readln(line, sizeof line, dict)) {
        if (!is_code_line(line) || !split_code_line(line, cl))
            continue;
        if (cl.number >= CODE_LIMIT)
            return -cl.number;
        highest = std::max(highest, cl.number);
    }
    return highest;
}

// The second pass; 0, or the negated number of the first malformed code.
int read_codes(FILE* dict, int withhdr, std::vector<prtCodeEnt>& table)
{
    char line[LINE_MAX_LEN];
    CodeLine cl;
    while (readln(line, sizeof line, dict)) {
        if (!is_code_line(line) || !split_code_line(line, cl))
            continue;
        // highest_code sized the table to the largest number, so the index is in range.
        prtCodeEnt& e = table[static_cast<size_t>(cl.number)];
        e.width = cl.width;
        if (withhdr) {
            // A name on the code line wins over the prtdesc name.
            if (!cl.name.empty()) {
                e.name = cl.name;
                e.named = true;
            } else if (cl.number >= 1 && cl.number <= pc.descmax && !pc.desc[cl.number - 1].empty()) {
                e.name = pc.desc[cl.number - 1];
                e.named = true;
            }
        }
        // A blank value leaves bytes empty, so the code sends nothing.
        if (isblankn(cl.value.c_str(), static_cast<int>(cl.value.size())))
            continue;
        if (prtEncodeCode(cl.value.c_str(), e.bytes) < 0)
            return -(cl.number == 0 ? 1 : cl.number);
    }
    return 0;
}

void name_from_desc(std::vector<prtCodeEnt>& table)
{
    // This names the codes the file never lists. With a header, the table reaches descmax, so
    // those slots exist.
    for (int n = 1; n <= pc.descmax && n < static_cast<int>(table.size()); ++n)
        if (!table[n].named && !pc.desc[n - 1].empty()) {
            table[n].name = pc.desc[n - 1];
            table[n].named = true;
        }
}

} // namespace

int prtLoadCodes(const char* name, int withhdr, std::vector<prtCodeEnt>& table)
{
    // A second load of the same name keeps the table and header as they are.
    if (pc.loaded[0] && ustreq(name, pc.loaded))
        return 0;
    ErrKeep before;
    std::snprintf(pc.loaded, sizeof pc.loaded, "%s", name);
    char path[512];
    std::snprintf(path, sizeof path, "%s%s%s%s", progdir(), "/zr/lib/", name, ".prt");
    FILE* dict = open_text(path);
    if (!dict) {
        open_failed(path);
        drop_codes(table);
        return -1;
    }
    // The old codes go first, so a failure below leaves an empty table.
    prtFreeCodes(table);
    // A missing prtdesc gives 1 and the load goes on without its names.
    if (prtReadDesc() < 0) {
        xfclose(dict);
        seterr(-1, 0, path);
        drop_codes(table);
        return -1;
    }
    // Every dictionary starts from zero, so no value of another printer survives.
    if (withhdr)
        prtHdr = PrtHdr();
    // This reads the header and leaves the stream at the first code line for the first pass.
    prtReadHeader(dict);
    int result = highest_code(dict);
    // -1 means no codes: the table then holds only the prtdesc slots, or nothing.
    if (result >= -1) {
        size_t size = static_cast<size_t>(result + 1);
        if (withhdr && static_cast<size_t>(pc.descmax + 1) > size)
            size = static_cast<size_t>(pc.descmax + 1);
        table.assign(size, prtCodeEnt());
        // The first pass read to the end of file, so the header is read again to get back to the
        // first code line.
        prtReadHeader(dict);
        result = read_codes(dict, withhdr, table);
    }
    if (result == 0 && withhdr)
        name_from_desc(table);
    xfclose(dict);
    prtFreeDesc();
    // The error state is put back as it was before the load; any failure is reported through errno
    // and the result alone.
    before.restore();
    if (result < 0) {
        drop_codes(table);
        // The standard library's error tells a missing dictionary; this one is there.
        errno = EINVAL;
    }
    return result;
}

void prtReadHeader(FILE* stream)
{
    // The header is always read from the start of the stream. The title is kept when the file has
    // none, while comments are cleared.
    std::rewind(stream);
    prtHdr.comments.clear();
    char line[LINE_MAX_LEN];
    bool titled = false;
    for (;;) {
        long at = std::ftell(stream);
        if (!readln(line, sizeof line, stream))
            return;
        if (is_code_line(line)) {
            // This goes back to the start of the code line so that the caller's next readln reads
            // it.
            std::fseek(stream, at, SEEK_SET);
            return;
        }
        if (line[0] == '#') {
            if (!titled) {
                // The title holds 40 characters: the rest of the line is cut.
                constexpr int TITLE_LEN = 40;
                char title[TITLE_LEN + 1];
                // Only the first "#" line is the title; later ones are kept whole as comments.
                std::snprintf(title, sizeof title, "%.*s", TITLE_LEN, line + 1);
                prtHdr.title = cut_trailing_blanks(title);
                titled = true;
            } else {
                prtHdr.comments.emplace_back(line);
            }
            continue;
        }
        read_key_line(line);
    }
}

int prtReadDesc()
{
    prtFreeDesc();
    pc.desc.assign(DESC_SIZE, std::string());
    pc.descmax = 0;
    char path[512];
    std::snprintf(path, sizeof path, "%s%s", progdir(), "/zr/lib/prtdesc");
    pc.descfile = open_text(path);
    if (!pc.descfile) {
        // A missing file is not an error: codes then keep only their own names.
        if (errno == ENOENT)
            return 1;
        open_failed(path);
        qxerror("Can not open printer description file", 0);
        return -1;
    }
    char line[LINE_MAX_LEN];
    while (readln(line, sizeof line, pc.descfile)) {
        char* fields[2] = {nullptr, nullptr};
        if (splitfields(line, ':', fields, 2) < 2 || !fields[1])
            continue;
        int n = atoin(fields[0], LINE_MAX_LEN);
        // Only numbers 1..10000 are kept; pc.desc[n - 1] holds name n.
        if (n < 1 || n > DESC_SIZE)
            continue;
        std::string name(fields[1], strnlen(fields[1], DESC_NAMELEN));
        // An empty name is stored as 80 blanks, so that it counts as given and still names its
        // code.
        pc.desc[n - 1] = name.empty() ? std::string(DESC_NAMELEN, ' ') : name;
        if (n > pc.descmax)
            pc.descmax = n;
    }
    return 0;
}

// Swapping with an empty vector frees the storage, not just the elements.
void prtFreeCodes(std::vector<prtCodeEnt>& table) { std::vector<prtCodeEnt>().swap(table); }

void prtFreeDesc()
{
    if (pc.descfile)
        xfclose(pc.descfile);
    pc.descfile = nullptr;
    std::vector<std::string>().swap(pc.desc);
    pc.descmax = 0;
}

int isblankn(const char* text, int n)
{
    // The check stops at a NUL, so an empty or short text counts as blank.
    for (int i = 0; i < n && text[i]; ++i)
        if (text[i] != ' ')
            return 0;
    return 1;
}

int hexval(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A reference to a code above 255 is 0, 2, high, low: the two-byte form
// would read its high byte as the kind of the group.
int prtEncodeCode(const char* value, std::vector<unsigned char>& out)
{
    out.clear();
    bool ok = true;
    for (const char* p = value; *p && ok;) {
        char c = *p++;
        switch (c) {
        case '#':
            // Only the low byte is kept: "#256" becomes a zero byte, written as 0,0,0.
            put_byte(out, read_number(p, 10000, ok) & 0xff);
            break;
        case '$': {
            int pairs = 0;
            // Hex digits must come in pairs: "$1B4" is malformed because the final 4 has no
            // partner.
            while (hexval(p[0]) >= 0) {
                if (hexval(p[1]) < 0) {
                    ok = false;
                    break;
                }
                put_byte(out, hexval(p[0]) * 16 + hexval(p[1]));
                p += 2;
                ++pairs;
            }
            ok = ok && pairs > 0;
            break;
        }
        case '%':
            if (*p == '"') {
                // An empty name is a download of nothing: 0, 1, 0.
                const char* end = std::strchr(p + 1, '"');
                if (!end) {
                    ok = false;
                    break;
                }
                out.push_back(0);
                out.push_back(1);
                out.insert(out.end(), p + 1, end);
                out.push_back(0);
                p = end + 1;
            } else {
                int n = read_number(p, 10000, ok);
                // %0 is malformed, since 0,0,0 already means a literal zero byte.
                ok = ok && n >= 1;
                out.push_back(0);
                if (n <= 255) {
                    out.push_back(0);
                } else {
                    out.push_back(2);
                    out.push_back(static_cast<unsigned char>(n >> 8));
                }
                out.push_back(static_cast<unsigned char>(n & 0xff));
            }
            break;
        case '^': {
            // The letter is upcased, so "^g" is the same as "^G"; '@' to '^' give 0 to 30.
            int u = *p ? upcase(static_cast<unsigned char>(*p++)) : 0;
            if (u < '@' || u > '^') {
                ok = false;
                break;
            }
            put_byte(out, u - 64);
            break;
        }
        case '\\':
            // A value ending in its escape is malformed, however it got there.
            if (!*p)
                ok = false;
            else
                out.push_back(static_cast<unsigned char>(*p++));
            break;
        case ' ':
            break;
        default:
            out.push_back(static_cast<unsigned char>(c));
            break;
        }
    }
    return ok ? 1 : -1;
}

namespace {

// The depth of codes sent by codes; a failed write leaves through it.
class SendDepth {
public:
    // Tied to scope, so the depth falls back even when a failed write leaves by an exception.
    SendDepth() { ++pc.depth; }
    ~SendDepth() { --pc.depth; }
    SendDepth(const SendDepth&) = delete;
    SendDepth& operator=(const SendDepth&) = delete;
};

} // namespace

// The result is the code's width plus the widths of the codes it references, or 0 when nothing was
// sent.
int prtSendCode(int code)
{
    // Only the outermost call refills the budget, so every nested code and download draws on the
    // same count.
    if (pc.depth == 0)
        pc.budget = SEND_BUDGET;
    if (code < 0 || code >= prtCodeCount() || prtCodes[code].bytes.empty() || pc.depth >= SEND_DEPTH ||
        pc.budget <= 0)
        return 0;
    --pc.budget;
    if (code == 1 && prtHdr.B)
        pc.overstrike = 1;
    if (code == 2)
        pc.overstrike = 0;
    SendDepth depth;
    // A copy: a download or a nested code may not change the entry, but a
    // reload through them would.
    const std::vector<unsigned char> b = prtCodes[code].bytes;
    int width = prtCodes[code].width;
    for (size_t i = 0; i < b.size();) {
        if (b[i] != 0) {
            prtRawChar(b[i++]);
            continue;
        }
        // A group cut short at the end of the bytes ends the send.
        if (i + 2 >= b.size())
            break;
        int kind = b[i + 1];
        if (kind == 0) {
            if (b[i + 2] == 0)
                prtRawChar(0);
            else
                width += prtSendCode(b[i + 2]);
            i += 3;
        } else if (kind == 1) {
            size_t end = i + 2;
            while (end < b.size() && b[end] != 0)
                ++end;
            std::string name(b.begin() + static_cast<long>(i + 2), b.begin() + static_cast<long>(end));
            // A download also uses up budget, and it is skipped once the budget runs out.
            if (pc.budget-- > 0)
                prtDownload(name.c_str());
            i = end + 1;
        } else if (kind == 2 && i + 3 < b.size()) {
            width += prtSendCode(b[i + 2] * 256 + b[i + 3]);
            i += 4;
        } else {
            i += 3;
        }
    }
    return width;
}

int prtCode(int code)
{
    // Screen jobs get no printer codes.
    if (prtCur && prtCur->screen)
        return 0;
    // With overstrike set, the code is sent and backed over by its width four times, then sent
    // once more. Example, width 1: code, BS, code, BS, code, BS, code, BS, code. A width of 0
    // cannot be backed over, so the call returns 0.
    if (pc.overstrike) {
        for (int k = 0; k < 4; ++k) {
            int w = prtSendCode(code);
            if (w == 0)
                return 0;
            for (int j = 0; j < w; ++j)
                prtRawChar(8);
        }
    }
    return prtSendCode(code);
}

void prtPutc(unsigned char c)
{
    // Bytes 0..10 are line-graphics pieces; any other byte is printed as it is.
    if (c > 10) {
        prtChar(c);
        return;
    }
    static const char fallback[] = "-+++++++++|";
    int base = prtCur ? prtCur->grbase : 0;
    // With a graphics base, piece c is code base + (c + 1) % 11: c = 10 uses base + 0 and c = 0
    // uses base + 1. With no base, or a code of width 0, the plain character from fallback is
    // printed instead.
    if (base == 0 || prtCode(base + (c + 1) % 11) == 0)
        prtChar(static_cast<unsigned char>(fallback[c]));
}

namespace {

// A download file open for reading; closed also when a failed write leaves
// through the abort point.
class DownloadFile {
public:
    // Tied to scope, so the descriptor is closed even when a failed write leaves by an exception.
    explicit DownloadFile(const char* path) : fd_(xopen(path, O_RDONLY)) {}
    ~DownloadFile()
    {
        if (fd_ >= 0)
            xclose(fd_);
    }
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

} // namespace

void prtDownload(const char* name)
{
    // No name, no file: nothing to send.
    if (!name[0])
        return;
    char path[512];
    const char* dir = getsetting("QXDLDIR");
    // A name is relative unless it starts with a slash or backslash or has a drive colon; only a
    // relative name is placed in the QXDLDIR folder.
    bool relative = name[0] != '\\' && name[0] != '/' && !(name[0] && name[1] == ':');
    if (relative && dir)
        std::snprintf(path, sizeof path, "%s/%s", dir, name);
    else
        std::snprintf(path, sizeof path, "%s", name);
    DownloadFile file(path);
    if (file.fd() < 0) {
        char text[600];
        std::snprintf(text, sizeof text, "Can't open printer download file:\n %s", path);
        msgpopup(text);
        return;
    }
    unsigned char block[512];
    ssize_t n;
    // Every byte goes out raw; a read error ends the download without a message.
    while ((n = xread(file.fd(), block, sizeof block)) > 0)
        for (ssize_t i = 0; i < n; ++i)
            prtRawChar(block[i]);
}

void prtcodes_reset_for_test()
{
    // The desc table is freed before pc is reset, so that its open file is closed rather than
    // lost.
    prtFreeDesc();
    prtFreeCodes(prtCodes);
    prtHdr = PrtHdr();
    pc = PrtCodes();
}

std::vector<StateBytes> prtcodes_state_for_test()
{
    return {state_bytes("prtCodes", prtCodes), state_bytes("prtHdr", prtHdr), state_bytes("pc", pc)};
}
