// The printing interface for applications that dalvo's own hardcopy does
// not reach: copies of the job record, printer selection from a record
// field, the byte and line writers, the code senders, the cancel, the
// "Printing" line, the remote test and the printer-error box.
#include "print_fixture.h"

#include "base/filetab.h"
#include "base/xfile.h"
#include "terminal/keyinput.h"
#include "terminal/scrout.h"
#include "terminal/scrtext.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Checks the print calls that applications make, against a file job or the screen: line ends
// chosen by the dictionary's N: mode, page finishing by the P: and L: settings, raw byte writes,
// the init and reset codes, the cancel state, record copies, printer selection from a record
// field, the centred Printing line, the remote-path test and the printer-error box. Most tests
// open a job with file_job, write through prtString or prtBytes, and check prtCur's counters. They
// then compare the file's bytes after close_job. Looped cases call reset_print before each new
// job.
class PrtOpsTest : public PrintTest {
protected:
    // Closes the job without a page end; what the file holds.
    std::string close_job(const std::string& out)
    {
        // With eject cleared the close adds no page padding, which is why every expected string
        // ends right at the last written text.
        prtCur->eject = 0;
        EXPECT_EQ(prtClose(), 0);
        return read_file(out);
    }
};

TEST_F(PrtOpsTest, NewLineEndsTheLineByTheDictionarysMode)
{
    const struct {
        const char* mode;
        std::string end;
    } cases[] = {{"", "\r\n"}, {"N:1\n", "\r\n"}, {"N:2\n", "\r"}, {"N:3\n", "\n"}, {"N:4\n", "\\\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        reset_print();
        std::string out = file_job(std::string("#t\n") + c.mode);
        prtString("ab");
        prtNewLine();
        // The counters move the same way whatever bytes the mode writes for the line end.
        EXPECT_EQ(prtCur->line, 1);
        EXPECT_EQ(prtCur->col, 0);
        prtString("c");
        EXPECT_EQ(close_job(out), "ab" + c.end + "c");
    }
}

TEST_F(PrtOpsTest, NewLineAtTheLastPrintableLineFinishesThePage)
{
    // P:2 allows two written lines on a page of L:4 lines, so the page's other two lines become
    // padding.
    std::string out = file_job("#t\nP:2\nL:4\n");
    prtCur->hdrfunc = record_header;
    prtString("a");
    prtNewLine();
    prtString("b");
    prtNewLine();
    EXPECT_EQ(prtCur->page, 1);
    prtNewLine(); // the third line end of a two-line page: padding to 4 lines instead
    EXPECT_EQ(prtCur->page, 2);
    EXPECT_EQ(prtCur->line, 0);
    prtString("c");
    // Trace: a CR LF, b CR LF, then the third line end writes two more CR LFs to reach the four
    // lines of the page; no page end follows c because close_job clears eject.
    EXPECT_EQ(close_job(out), "a\r\nb\r\n\r\n\r\nc");
    // The header callback ran once for each page, getting the page number.
    EXPECT_EQ(header_pages, (std::vector<int>{1, 2}));
}

TEST_F(PrtOpsTest, BytesWritesExactlyNBytesNulsIncluded)
{
    std::string out = file_job("#t\n");
    const char bytes[] = {'a', '\0', 'b', '\n', 'c', 'X', 'Y'};
    // The five bytes include the NUL and the newline; the newline counts a line and resets the
    // column, so after c the column is 1.
    prtBytes(bytes, 5);
    EXPECT_EQ(prtCur->line, 1);
    EXPECT_EQ(prtCur->col, 1);
    // A zero length writes nothing and moves no counter.
    prtBytes(bytes, 0);
    prtBytes("\b", 1);
    EXPECT_EQ(prtCur->col, 0) << "a backspace takes a column back";
    // The newline among raw bytes still comes out as CR LF. The explicit length of 7 keeps the NUL
    // in the comparison.
    EXPECT_EQ(close_job(out), std::string("a\0b\r\nc\b", 7));
}

TEST_F(PrtOpsTest, BytesOnTheScreenShowControlsAsDots)
{
    dict("default", "#d\n");
    env.set("QXPRT", "SCREEN");
    prtSetup();
    ASSERT_NE(prtOpen(), nullptr);
    cursor_to(4, 0);
    // The NUL and the ESC both show as dots, and each still advances the column, giving 5.
    prtBytes(std::string("a\0b\x1b" "c", 5).data(), 5);
    EXPECT_EQ(plane_row(4).substr(0, 5), "a.b.c");
    EXPECT_EQ(prtCur->col, 5);
    prt_set_exiting(1);
    prtClose();
}

TEST_F(PrtOpsTest, InitSendsTheInitCodeAndStartsAPageWithItsHeader)
{
    // Codes 1 and 2 are defined as the strings <I> and <T>; the output shows code 1 at the job
    // start and at prtInit, and code 2 at the close.
    std::string out = file_job("#t\nI:1\nT:2\n1:0:<I>\n2:0:<T>\n");
    prtCur->hdrfunc = [](int page) {
        header_pages.push_back(page);
        prtString("H");
    };
    prtString("ab");
    // prtInit zeroes line and column but keeps the page, so the next header is called with 3.
    prtCur->page = 3;
    prtInit();
    EXPECT_EQ(prtCur->line, 0);
    EXPECT_EQ(prtCur->col, 0);
    EXPECT_EQ(prtCur->hdron, 1);
    EXPECT_EQ(prtCur->page, 3) << "the page number is the caller's";
    prtString("c");
    // Trace: the open sends <I>, and the first write brings header H before ab. prtInit sends <I>
    // again, and the page-3 header H comes before c. The close sends <T>.
    EXPECT_EQ(close_job(out), "<I>Hab<I>Hc<T>");
    EXPECT_EQ(header_pages, (std::vector<int>{1, 3}));
}

TEST_F(PrtOpsTest, ResetSendsTheResetCodeWithTheHeaderNotAllowed)
{
    std::string out = file_job("#t\nI:1\nT:2\n1:0:<I>\n2:0:<T>\n");
    prtCur->hdrfunc = record_header;
    prtString("ab\n");
    // The reset writes code 2 and clears hdron, so the following c is written with no header call.
    prtReset();
    EXPECT_EQ(prtCur->line, 0);
    EXPECT_EQ(prtCur->col, 0);
    EXPECT_EQ(prtCur->hdron, 0);
    prtString("c");
    EXPECT_EQ(header_pages, (std::vector<int>{1})) << "no header after the reset code";
    prtInit();
    prtString("d");
    // Trace: <I> at the open, ab and its line end, <T> from prtReset, c with no header, <I> from
    // prtInit, then d with the page-1 header and <T> at the close.
    EXPECT_EQ(close_job(out), "<I>ab\r\n<T>c<I>d<T>");
    EXPECT_EQ(header_pages, (std::vector<int>{1, 1}));
}

TEST_F(PrtOpsTest, InitAndResetWithoutCodesOnlyStartTheLine)
{
    // With no I: or T: lines the two calls write nothing; they only zero the column and set or
    // clear hdron.
    std::string out = file_job("#t\n");
    prtString("ab");
    prtReset();
    EXPECT_EQ(prtCur->hdron, 0);
    EXPECT_EQ(prtCur->col, 0);
    prtString("c");
    prtInit();
    EXPECT_EQ(prtCur->hdron, 1);
    EXPECT_EQ(prtCur->col, 0);
    EXPECT_EQ(close_job(out), "abc");
}

// A cancel at the not-ready box lasts until prtUncancel: meanwhile nothing
// reaches the device (no further box) and lines are only counted.
TEST_F(PrtOpsTest, UncancelWritesAgainAfterACancel)
{
    dict("test", "#t\nL:10\n");
    env.set("QXPRTC", "test");
    // Every write to /dev/full fails, which brings up the not-ready box.
    env.set("QXPRT", "/dev/full");
    prtSetup();
    ASSERT_NE(prtOpen(), nullptr);
    // The queued Y answers that box, and answering it sets prtCancel; the empty queue shows the
    // box took the key.
    console.push_key('Y', 0x15, 'y');
    prtString("x");
    ASSERT_EQ(console.queued(), 0u);
    ASSERT_EQ(prtCancel, 1);

    console.push_key('Y', 0x15, 'y');
    prtString("lost\nlost\n");
    // The second Y stays queued because no write was tried and no box came up, while the two
    // newlines were still counted as lines.
    EXPECT_EQ(console.queued(), 1u) << "nothing was tried while cancelled";
    EXPECT_EQ(prtCur->line, 2);
    prtString("\f");
    EXPECT_EQ(prtCur->line, 10) << "a form feed counts as the whole page";

    prtUncancel();
    EXPECT_EQ(prtCancel, 0);
    prtString("y");
    EXPECT_EQ(console.queued(), 0u) << "the write was tried again: the box came back";
    EXPECT_EQ(prtCancel, 1);
    prtUncancel();
    // Eject is cleared so the close does not write a page end to the failing device.
    prtCur->eject = 0;
    prtClose();
}

TEST_F(PrtOpsTest, CopyTakesTheWholeCurrentRecord)
{
    std::string out = file_job("#t\nP:50\nL:60\nW:132\n");
    prtString("ab\n");
    prtRec copy;
    prtCopy(&copy);
    EXPECT_EQ(copy.stream, prtCur->stream);
    EXPECT_EQ(copy.dest, out);
    EXPECT_STREQ(copy.dict, "test");
    EXPECT_EQ(copy.lpp, 50);
    EXPECT_EQ(copy.plen, 60);
    EXPECT_EQ(copy.width, 132);
    EXPECT_EQ(copy.page, 1);
    EXPECT_EQ(copy.line, 1);
    EXPECT_EQ(copy.slots[SLOT_DEST].text, out);
    // The slots come along with their levels as well as their text.
    EXPECT_EQ(copy.slots[SLOT_DEST].level, 3);
    EXPECT_EQ(copy.slots[SLOT_DICT].text, "test");
    // The copy stays as it was taken while the job goes on.
    prtString("c\n");
    EXPECT_EQ(copy.line, 1);
    EXPECT_EQ(prtCur->line, 2);
    close_job(out);
    EXPECT_EQ(copy.dest, out);
}

// The page settings of an open job are taken over; the job then pages by them.
TEST_F(PrtOpsTest, PageCopyTakesThePageSettingsOfAnOpenJob)
{
    std::string out = file_job("#t\nP:50\nL:60\nW:80\n");
    prtRec other;
    prtCopy(&other);
    other.lpp = 1;
    other.plen = 3;
    other.width = 40;
    // Only the page settings are meant to move: lpp, plen, width, pageset and nopage.
    other.pageset = 7;
    other.nopage = 0;
    other.page = 9; // not a page setting
    prtPageCopy(&other);
    EXPECT_EQ(prtCur->lpp, 1);
    EXPECT_EQ(prtCur->plen, 3);
    EXPECT_EQ(prtCur->width, 40);
    EXPECT_EQ(prtCur->pageset, 7);
    EXPECT_EQ(prtCur->page, 1);
    // With lpp 1 and plen 3, a and its line end fill the one written line. The next line end pads
    // to three lines, so the page is 2 before b is written.
    prtString("a\n\nb");
    EXPECT_EQ(prtCur->page, 2);
    EXPECT_EQ(close_job(out), "a\r\n\r\n\r\nb");

    // nopage comes along: the job stops paging.
    reset_print();
    out = file_job("#t\nP:1\nL:3\n");
    prtCopy(&other);
    // With nopage set, the P:1 and L:3 of this dictionary bring no padding and no new page.
    other.nopage = 1;
    prtPageCopy(&other);
    EXPECT_EQ(prtCur->nopage, 1);
    prtString("a\nb\nc\n");
    EXPECT_EQ(prtCur->page, 1);
    EXPECT_EQ(close_job(out), "a\r\nb\r\nc\r\n");
}

TEST_F(PrtOpsTest, PageCopyOfARecordWithoutAJobChangesNothing)
{
    std::string out = file_job("#t\nP:50\nL:60\nW:80\n");
    prtRec closed;
    prtCopy(&closed);
    closed.stream = nullptr;
    closed.job = nullptr;
    // Both stream and job are null, so prtPageCopy treats the record as having no job and takes
    // none of these ones.
    closed.lpp = closed.plen = closed.width = closed.pageset = closed.nopage = 1;
    prtPageCopy(&closed);
    EXPECT_EQ(prtCur->lpp, 50);
    EXPECT_EQ(prtCur->plen, 60);
    EXPECT_EQ(prtCur->width, 80);
    EXPECT_EQ(prtCur->pageset, 0);
    EXPECT_EQ(prtCur->nopage, 0);
    close_job(out);
}

// One case for prtSelectRec: the raw field, then the printer slot, its level, the resolved
// destination and the warning boxes expected.
struct RecCase {
    const char* what;
    std::string field; // 16 bytes and what follows them in the record
    const char* selected; // slot 0 afterwards
    int level;
    const char* dest;
    int warnings;
};

TEST_F(PrtOpsTest, SelectRecTakesTheNameOfASixteenCharacterField)
{
    dict("hp", "#HP\n");
    dict("base", "#BASE\n");
    // The name is the field's first 16 characters with trailing blanks dropped; in the fourth case
    // the bytes past 16 are not part of the name. The hp case matches the LASER entry by its
    // dictionary name. A blank field or an unknown name leaves QXPRINTER's BASE at level 2, and
    // the unknown name also brings one warning.
    const RecCase cases[] = {
        {"padded name", "LASER           next field", "LASER", 4, "laser.txt", 0},
        {"any case", "laser           ", "laser", 4, "laser.txt", 0},
        {"inner blanks stay", "DESK JET        ", "DESK JET", 4, "desk.txt", 0},
        {"all sixteen characters, the record goes on", "ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOP", 4, "long.txt", 0},
        {"selected by its dictionary's name", "hp              ", "hp", 4, "laser.txt", 0},
        {"blank field selects nothing", std::string(16, ' '), "BASE", 2, "base.txt", 0},
        {"unknown printer: warning, the settings stay", "NOSUCH          ", "BASE", 2, "base.txt", 1},
    };
    for (const RecCase& c : cases) {
        SCOPED_TRACE(c.what);
        reset_print();
        base_reset_for_test();
        env.set("PRINTER1", "BASE,base,>base.txt");
        env.set("PRINTER2", "LASER,hp,>laser.txt");
        env.set("PRINTER3", "DESK JET,hp,>desk.txt");
        env.set("PRINTER4", "ABCDEFGHIJKLMNOP,hp,>long.txt");
        env.set("QXPRINTER", "BASE");
        prtSetup();
        // Up to two boxes are answered; boxes_answered then tells how many actually came up.
        answer_boxes(2);
        prtSelectRec(c.field.data());
        EXPECT_EQ(boxes_answered(), c.warnings);
        EXPECT_EQ(prtCur->slots[SLOT_PRINTER].text, c.selected);
        EXPECT_EQ(prtCur->slots[SLOT_PRINTER].level, c.level);
        prtResolve(prtCur);
        EXPECT_EQ(prtCur->dest, c.dest);
        // Leftover keys are drained so that no answer carries into the next case.
        while (console.queued())
            (void)pollkey();
    }
}

// Level 4 beats QXPRT's level 3 and loses to the program's own level 6.
TEST_F(PrtOpsTest, SelectRecSelectsAtLevelFour)
{
    dict("hp", "#HP\n");
    env.set("PRINTER1", "LASER,hp,>laser.txt");
    env.set("PRINTER2", "DESK,hp,>desk.txt");
    env.set("QXPRT", "qxprt.txt");
    prtSetup();
    prtResolve(prtCur);
    // QXPRT alone fills the destination at level 3.
    EXPECT_EQ(prtCur->dest, "qxprt.txt");
    prtSelectRec("LASER           ");
    prtResolve(prtCur);
    EXPECT_EQ(prtCur->dest, "laser.txt");

    // A level-6 selection blocks the level-4 one that follows.
    prtSelect("DESK", 6);
    answer_boxes(1);
    prtSelectRec("LASER           ");
    EXPECT_EQ(boxes_answered(), 0) << "refused before any lookup";
    EXPECT_EQ(prtCur->slots[SLOT_PRINTER].text, "DESK");
    EXPECT_EQ(prtCur->slots[SLOT_PRINTER].level, 6);
}

TEST_F(PrtOpsTest, PrintingIsCentredOnItsRowAndShownAtOnce)
{
    for (int row : {0, 12, 23}) {
        SCOPED_TRACE(row);
        showraw(std::string(80, 'z').c_str(), row, 0);
        prtPrinting(row);
        // (80 - 14) / 2: the row is cleared around it (the console's rows end
        // at their last mark), and the console has it already.
        EXPECT_EQ(console_row(row), std::string(33, ' ') + " Printing ...");
    }
}

TEST_F(PrtOpsTest, IsRemoteLooksAtThePathRecordedForTheHandle)
{
    // stat -f reports the file system type of the temporary directory, so the expected answer
    // follows the machine the tests run on.
    std::string type = run_output("stat -f -c %T " + tmp.path());
    while (!type.empty() && type.back() == '\n')
        type.pop_back();
    int remote = 0;
    for (const char* t : {"nfs", "smb", "smb2", "cifs", "ncp", "coda", "afs", "ceph", "v9fs"})
        remote = remote || type == t;

    FILE* f = xfopen(tmp.file("local.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    // xfopen records the path for the handle, which prtIsRemote looks up.
    EXPECT_EQ(prtIsRemote(fileno(f)), remote) << type;
    xfclose(f);

    // Not recorded: no path, nothing remote.
    int fd = open(tmp.file("raw.txt").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // A plain open leaves the handle out of the table, so ftab_name has no path for it.
    EXPECT_EQ(ftab_name(fd), nullptr);
    EXPECT_EQ(prtIsRemote(fd), 0);
    close(fd);
    EXPECT_EQ(prtIsRemote(-1), 0);
}

// Every screen the image showed as it changed.
class ScreensSeen : public ScreenOutput {
public:
    // Registered for exactly its lifetime, so a local instance records only the screens written
    // during its scope.
    ScreensSeen() { scr_add_output(this); }
    ~ScreensSeen() override { scr_remove_output(this); }
    bool write(const ScrChange&) override
    {
        // The whole image is kept as one string of SCR_ROWS rows of 80 characters, so find returns
        // the text together with everything after it on later rows.
        seen.emplace_back(reinterpret_cast<const char*>(scrimage.chars), SCR_ROWS * 80);
        return true;
    }
    void refresh(const ScrFrame&) override {}
    // The first screen that held the text, from its place on.
    std::string find(const std::string& text) const
    {
        // Screens are searched in the order they were shown, so the earliest match wins.
        for (const std::string& s : seen)
            if (size_t at = s.find(text); at != std::string::npos)
                return s.substr(at);
        return "";
    }
    std::vector<std::string> seen;
};

// Errors a printer may come back from; every other one can be shown, by the
// setting, in a box with its number.
TEST_F(PrtOpsTest, PrinterErrorBoxOnlyWithTheSetting)
{
    const struct {
        int err;
        int retry;
    } cases[] = {{EAGAIN, 1}, {EBUSY, 1}, {EIO, 1}, {ENXIO, 1}, {ENODEV, 1}, {ETIMEDOUT, 1},
                 {EPIPE, 0}, {ENOSPC, 0}, {EBADF, 0}, {EACCES, 0}};
    for (const char* setting : {"", "YES", "no"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(setting) + " " + std::to_string(c.err));
            if (*setting)
                env.set("QXNTPRTERR", setting);
            else
                env.unset("QXNTPRTERR");
            // A box is expected only for an error that returns 0 and only when QXNTPRTERR is YES;
            // the unset setting and "no" show none.
            bool box = !c.retry && std::strcmp(setting, "YES") == 0;
            answer_boxes(1);
            // errno is set to the error that a failed printer write leaves behind.
            errno = c.err;
            ScreensSeen screens;
            EXPECT_EQ(prt_error_ok(), c.retry);
            EXPECT_EQ(errno, c.err) << "the failure's error is kept";
            EXPECT_EQ(boxes_answered(), box ? 1 : 0);
            std::string shown = screens.find("Printer error");
            std::string number = "Printer error " + std::to_string(c.err);
            EXPECT_EQ(shown.compare(0, number.size(), number) == 0, box) << shown;
            if (box) {
                // The check on the character after the number makes sure the whole number was
                // shown: for EPIPE, "Printer error 32" must not go on with another digit.
                EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(shown[number.size()]))) << shown;
            }
            while (console.queued())
                (void)pollkey();
        }
    }
}

} // namespace
