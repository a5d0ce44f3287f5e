// The programs' one formatter: whatever a text's length, it comes out whole, and a string that
// held a longer text before holds only the new one.
#include "Format.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>

namespace {

std::string FormatInto(std::string& text, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const bool formatted = FormatV(text, format, args);
    va_end(args);
    EXPECT_TRUE(formatted);
    return text;
}

TEST(Format, ShortTextAsPrintfMakesIt) {
    EXPECT_EQ(Format("check: %d anomal%s, %d note%s", 1, "y", 2, "s"), "check: 1 anomaly, 2 notes");
    EXPECT_EQ(Format("%s", ""), "");
}

// A finding once stopped at 255 bytes: each length around the small buffer's size, and far
// past it, is whole, with its last byte where it belongs.
TEST(Format, LongTextIsWhole) {
    for (const std::size_t length : {254u, 255u, 256u, 257u, 4096u, 100000u}) {
        std::string part(length, 'x');
        part.back() = 'y';
        EXPECT_EQ(Format("%s", part.c_str()), part) << "length " << length;
        EXPECT_EQ(Format("finding: %s (%d)", part.c_str(), 7), "finding: " + part + " (7)")
            << "length " << length;
    }
}

TEST(FormatV, ReplacesWhatTheStringHeld) {
    std::string text;
    FormatInto(text, "%s", std::string(1000, 'a').c_str());
    EXPECT_EQ(FormatInto(text, "%d of %d", 3, 4), "3 of 4");
    EXPECT_EQ(FormatInto(text, "%s", std::string(300, 'b').c_str()), std::string(300, 'b'));
}

} // namespace
