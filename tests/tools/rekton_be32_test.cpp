// The unsigned big-endian 32-bit reader of the EBCDIC print files, against
// Python's struct.
#include "rekton/ebcdic.h"
#include "support/testutil.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> from_hex(const std::string& h)
{
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoul(h.substr(i, 2), nullptr, 16)));
    return out;
}

TEST(RektonBe32, ReadsFourBytesHighByteFirstWithoutSign)
{
    // Each line: a value and struct's ">I" bytes of it, with a byte 0xA5
    // before them (no alignment) and three 0xFF after them (not read).
    std::string out = run_output(
        "python3 -c 'import struct\n"
        "for v in [0, 1, 0xFF, 0x100, 0x12345678, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFF000000, 0xFFFFFFFE, "
        "0xFFFFFFFF, 0x00010000, 3405691582]:\n"
        "    print(v, (b\"\\xa5\" + struct.pack(\">I\", v) + b\"\\xff\" * 3).hex())'");
    std::istringstream in(out);
    int cases = 0;
    for (unsigned long long v; in >> v;) {
        std::string h;
        in >> h;
        SCOPED_TRACE(h);
        std::vector<unsigned char> bytes = from_hex(h);
        ASSERT_EQ(bytes.size(), 8u);
        EXPECT_EQ(getbe32(bytes.data() + 1), v);
        ++cases;
    }
    EXPECT_EQ(cases, 13) << out;
}

} // namespace
