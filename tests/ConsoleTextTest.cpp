// Text as a terminal of each character set is written it (EscapeForConsole): the system's text
// (UTF-8) and Shift_JIS text into UTF-8, Shift_JIS, EUC-JP and ASCII, every character the
// terminal's set has no form for as \xNN; and the code page 932 tables the conversions stand on,
// both ways and against the C library's own EUC-JP converter where there is one.
#include "Escape.h"
#include "ShiftJis.h"

#include "TestSupport.h"

#ifndef _WIN32
#include <iconv.h>
#endif

using namespace testsupport;

namespace {

struct ConsoleTextCase {
    const char* what;
    std::string text;
    TextKind kind;
    ConsoleCharset charset;
    std::string shown;
};

D88CUT_PRINTS_AS_WHAT(ConsoleTextCase)

using ConsoleText = CaseTable<::testing::Test, ConsoleTextCase>;

TEST_P(ConsoleText, IsWrittenInTheTerminalsCharacterSet) {
    const ConsoleTextCase& c = GetParam();
    const std::string shown = EscapeForConsole(c.text, c.kind, c.charset);
    EXPECT_TRUE(BytesEqual(ToBytes(c.shown), ToBytes(shown)));
    // A terminal whose character set makes no character of 0x80 to 0x9F never gets such a byte.
    if (c.charset == ConsoleCharset::EucJp || c.charset == ConsoleCharset::Ascii) {
        for (const char ch : shown) {
            const auto byte = static_cast<unsigned char>(ch);
            EXPECT_FALSE(byte >= 0x80 && byte <= 0x9F) << shown;
        }
    }
}

const auto kSystem = TextKind::System;
const auto kShiftJis = TextKind::ShiftJis;
const std::string kPath = "x\xE2\x80\x9B"
                          "2J.d88";            // U+201B, which ends in 0x9B (CSI)
const std::string kKanji = "\x9B\x48\x9B\x4A"; // two kanji, or CSI H CSI J
const std::string kDiskUtf8 = u8"ディスク";
const std::string kDiskShiftJis = "\x83\x66\x83\x42\x83\x58\x83\x4E";
const std::string kDiskEucJp = "\xA5\xC7\xA5\xA3\xA5\xB9\xA5\xAF";

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleText,
    ::testing::Values(
        // A pipe or a file: the bytes as they are, whatever they are.
        ConsoleTextCase{"no terminal, the system's text", kPath + "\xFF", kSystem,
                        ConsoleCharset::None, kPath + "\xFF"},
        ConsoleTextCase{"no terminal, Shift_JIS", kKanji + "\x81", kShiftJis, ConsoleCharset::None,
                        kKanji + "\x81"},
        // UTF-8: as today.
        ConsoleTextCase{"UTF-8, the system's text", kPath, kSystem, ConsoleCharset::Utf8, kPath},
        ConsoleTextCase{"UTF-8, Shift_JIS", kKanji + "\xB1\x81", kShiftJis, ConsoleCharset::Utf8,
                        u8"姨妍ｱ\uFFFD"},
        // Shift_JIS: its own bytes; UTF-8 where code page 932 has the character.
        ConsoleTextCase{"Shift_JIS, Shift_JIS", kKanji + "\xB1" + kDiskShiftJis, kShiftJis,
                        ConsoleCharset::ShiftJis, kKanji + "\xB1" + kDiskShiftJis},
        ConsoleTextCase{"Shift_JIS, a lead byte with no trail", "a\x81 b\x9B", kShiftJis,
                        ConsoleCharset::ShiftJis, "a\\x81 b\\x9B"},
        ConsoleTextCase{"Shift_JIS, the system's text", kDiskUtf8 + u8"ｱ集", kSystem,
                        ConsoleCharset::ShiftJis, kDiskShiftJis + "\xB1\x8F\x57"},
        ConsoleTextCase{"Shift_JIS, a character code page 932 lacks", kPath + u8"é", kSystem,
                        ConsoleCharset::ShiftJis, "x\\xE2\\x80\\x9B2J.d88\\xC3\\xA9"},
        ConsoleTextCase{"Shift_JIS, bytes that are no UTF-8", "\xFF\xED\xA0\x80\xE3\x83", kSystem,
                        ConsoleCharset::ShiftJis, "\\xFF\\xED\\xA0\\x80\\xE3\\x83"},
        // Of several pairs the one Windows writes: JIS X 0208's, NEC's row 13, IBM's own.
        ConsoleTextCase{"Shift_JIS, characters with several pairs", u8"￢∵Ⅰⅰ", kSystem,
                        ConsoleCharset::ShiftJis, "\x81\xCA\x81\xE6\x87\x54\xFA\x40"},
        // EUC-JP: JIS X 0208 by arithmetic, the rest of code page 932 escaped.
        ConsoleTextCase{"EUC-JP, Shift_JIS", kKanji + kDiskShiftJis + "\x88\x9F\xEA\xA4", kShiftJis,
                        ConsoleCharset::EucJp,
                        "\xD5\xA9\xD5\xAB" + kDiskEucJp + "\xB0\xA1\xF4\xA6"},
        ConsoleTextCase{"EUC-JP, the first and last cells of JIS X 0208", "\x81\x40\x84\xBE",
                        kShiftJis, ConsoleCharset::EucJp, "\xA1\xA1\xA8\xC0"},
        ConsoleTextCase{"EUC-JP, half-width kana, NEC's, IBM's, user-defined and invalid",
                        "\xB1\x87\x40\xED\x40\xFA\x40\xF0\x40\x81", kShiftJis,
                        ConsoleCharset::EucJp,
                        "\\xB1\\x87\\x40\\xED\\x40\\xFA\\x40\\xF0\\x40\\x81"},
        ConsoleTextCase{"EUC-JP, the system's text", kDiskUtf8 + u8"①" + kPath, kSystem,
                        ConsoleCharset::EucJp,
                        kDiskEucJp + "\\xE2\\x91\\xA0x\\xE2\\x80\\x9B2J.d88"},
        // ASCII: every other byte escaped, a character's trail bytes too.
        ConsoleTextCase{"ASCII, Shift_JIS", "\"" + kKanji + "\"\n", kShiftJis,
                        ConsoleCharset::Ascii, "\"\\x9B\\x48\\x9B\\x4A\"\n"},
        ConsoleTextCase{"ASCII, the system's text", kPath + "\n", kSystem, ConsoleCharset::Ascii,
                        "x\\xE2\\x80\\x9B2J.d88\n"}),
    NamedByWhat());

// Every double-byte character of code page 932 goes to Unicode and back to a pair of the same
// character; one of JIS X 0208 (which has no two pairs for one character) to its very pair.
// A path in a message: quoted so that where it ends is never in doubt, whatever quotes it holds,
// and escaped as the system's text.
TEST(QuotePath, QuotesAndEscapesAsTheGnuToolsDo) {
    // A backslash is escaped as \\, so that no two names show alike; not on Windows, where it
    // separates names and no name holds one.
#ifdef _WIN32
    const std::string backslash = "\\";
#else
    const std::string backslash = "\\\\";
#endif
    const std::pair<std::string, std::string> cases[] = {
        {"disk.d88", "'disk.d88'"},
        {u8"ディスク 集/セット.d88", u8"'ディスク 集/セット.d88'"},
        {"x\x1b[2J\xff\\.d88", "'x\\x1B[2J\\xFF" + backslash + ".d88'"},
        {"it's.d88", "\"it's.d88\""},
        {"say \"hi\".d88", "'say \"hi\".d88'"},
        {"it's \"hi\".d88", "'it'\\''s \"hi\".d88'"},
        {"", "''"},
    };
    for (const auto& [path, quoted] : cases) {
        EXPECT_EQ(QuotePath(path), quoted) << path;
    }
}

// The invisible characters that change how the text around them shows are escaped as the
// controls are: `x` U+202E `gnp.d88` would show as `x88d.png`. The characters beside them, and
// the visible ones of the same blocks, stay as they are.
TEST(EscapeText, InvisibleFormatCharactersAreEscaped) {
    const std::pair<const char*, const char*> escaped[] = {
        {u8"\u202A", "\\xE2\\x80\\xAA"}, {u8"\u202B", "\\xE2\\x80\\xAB"},
        {u8"\u202C", "\\xE2\\x80\\xAC"}, {u8"\u202D", "\\xE2\\x80\\xAD"},
        {u8"\u202E", "\\xE2\\x80\\xAE"}, {u8"\u2066", "\\xE2\\x81\\xA6"},
        {u8"\u2067", "\\xE2\\x81\\xA7"}, {u8"\u2068", "\\xE2\\x81\\xA8"},
        {u8"\u2069", "\\xE2\\x81\\xA9"}, {u8"\u200E", "\\xE2\\x80\\x8E"},
        {u8"\u200F", "\\xE2\\x80\\x8F"}, {u8"\u061C", "\\xD8\\x9C"},
        {u8"\u200B", "\\xE2\\x80\\x8B"}, {u8"\uFEFF", "\\xEF\\xBB\\xBF"},
        {u8"\u2028", "\\xE2\\x80\\xA8"}, {u8"\U000E0041", "\\xF3\\xA0\\x81\\x81"},
    };
    for (const auto& [character, shown] : escaped) {
        EXPECT_EQ(EscapeText(std::string("x") + character + "gnp.d88", TextKind::System),
                  std::string("x") + shown + "gnp.d88")
            << shown;
    }
    for (const char* visible :
         {u8"\u2010", u8"\u2027", u8"\u2030", u8"\u2070", u8"\u060B", u8"\u00AC", u8"\uFEFE"}) {
        EXPECT_EQ(EscapeText(visible, TextKind::System), visible);
    }
}

// Two names that differ show differently: the byte 0x83 and the text `\x83`. (On Windows a
// backslash separates names, and no name holds one.)
TEST(EscapeText, NoTwoPathsShowAlike) {
#ifndef _WIN32
    for (const TextKind kind : {TextKind::System, TextKind::Bytes}) {
        const std::string byte = EscapeText("\x83.d88", kind);
        const std::string text = EscapeText("\\x83.d88", kind);
        EXPECT_NE(byte, text) << byte;
    }
    EXPECT_EQ(EscapeText("\\x83.d88", TextKind::System), "\\\\x83.d88");
    EXPECT_EQ(EscapeText("\\x01\x01", TextKind::Bytes), "\\\\x01\\x01");
#endif
}

// The command d88cut suggests names the path's very bytes when a shell reads it back: plain
// single quotes where they serve, else gnulib quotearg's shell-escape form. On Windows the one
// quoting cmd.exe and PowerShell both read as it stands, or none.
TEST(QuoteForShell, ReadsBackAsThePath) {
#ifdef _WIN32
    const std::pair<std::string, std::string> cases[] = {
        {"set.d88", "\"set.d88\""},
        {"it's a set.d88", "\"it's a set.d88\""},
        {u8"セット.d88", u8"\"セット.d88\""},
        {"a%PATH%b.d88", ""},
        {"a$HOME.d88", ""},
        {"a`b.d88", ""},
        {"a!b!.d88", ""},
        {u8"a\u201Cb.d88", ""},
        {u8"x\u202Egnp.d88", ""},
    };
#else
    const std::pair<std::string, std::string> cases[] = {
        {"set.d88", "'set.d88'"},
        {"", "''"},
        {"it's $HOME.d88", "'it'\\''s $HOME.d88'"},
        {"a\x01"
         "b.d88",
         "'a'$'\\001''b.d88'"},
        {"\x83.d88", "$'\\203''.d88'"},
        {"\\x83.d88", "'\\x83.d88'"},
        {"x\x1b\x7f", "'x'$'\\033\\177'"},
        {"a\xc2\x9b"
         "b",
         "'a'$'\\302\\233''b'"},
        {u8"x\u202Egnp.d88", "'x'$'\\342\\200\\256''gnp.d88'"},
        {u8"セット's.d88", u8"'セット'\\''s.d88'"},
    };
#endif
    for (const auto& [path, quoted] : cases) {
        EXPECT_EQ(QuoteForShell(path), quoted) << path;
    }
}

TEST(ShiftJisTable, EveryPairGoesBack) {
    int pairs = 0;
    int jisX0208 = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const std::uint8_t pair[2] = {static_cast<std::uint8_t>(lead),
                                          static_cast<std::uint8_t>(trail)};
            const ShiftJisChar ch = NextShiftJisChar(pair, 2);
            if (ch.length != 2) {
                continue;
            }
            ++pairs;
            std::string back;
            ASSERT_TRUE(AppendShiftJis(static_cast<std::uint32_t>(ch.codePoint), back))
                << std::hex << lead << trail;
            ASSERT_EQ(back.size(), 2u);
            const ShiftJisChar again =
                NextShiftJisChar(reinterpret_cast<const std::uint8_t*>(back.data()), 2);
            EXPECT_EQ(again.codePoint, ch.codePoint) << std::hex << lead << trail;
            std::string euc;
            if (AppendEucJp(pair, euc)) {
                ++jisX0208;
                EXPECT_TRUE(BytesEqual(ToBytes(std::string(pair, pair + 2)), ToBytes(back)));
            }
        }
    }
    EXPECT_EQ(pairs, 9604);    // code page 932's double-byte characters
    EXPECT_EQ(jisX0208, 6879); // JIS X 0208:1990's characters
}

#ifndef _WIN32
// The arithmetic from Shift_JIS to EUC-JP gives what the C library's converter gives, for every
// character of JIS X 0208 (the converter's Shift_JIS may know more than that; not these bytes).
TEST(ShiftJisTable, EucJpAsTheCLibraryConverts) {
    const iconv_t convert = iconv_open("EUC-JP", "SHIFT_JIS");
    if (convert == reinterpret_cast<iconv_t>(-1)) {
        GTEST_SKIP() << "the C library converts no Shift_JIS to EUC-JP";
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            std::string euc;
            if (!AppendEucJp(reinterpret_cast<const std::uint8_t*>(pair), euc) ||
                NextShiftJisChar(reinterpret_cast<const std::uint8_t*>(pair), 2).length != 2) {
                continue;
            }
            char converted[8];
            char* in = pair;
            std::size_t inLeft = 2;
            char* out = converted;
            std::size_t outLeft = sizeof converted;
            iconv(convert, nullptr, nullptr, nullptr, nullptr);
            ASSERT_NE(iconv(convert, &in, &inLeft, &out, &outLeft), static_cast<std::size_t>(-1))
                << std::hex << lead << trail;
            EXPECT_TRUE(BytesEqual(ToBytes(std::string(converted, out)), ToBytes(euc)))
                << std::hex << lead << trail;
        }
    }
    iconv_close(convert);
}
#endif

} // namespace
