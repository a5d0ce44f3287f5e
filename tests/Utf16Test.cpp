// The conversions between UTF-8, which the programs carry, and UTF-16, which Windows' wide API
// takes: every name NTFS can hold goes there and back unchanged, lone surrogates included.
// Portable code, so the test runs in every build, the Windows one under wine too.
#include "Utf16.h"

#include "TestSupport.h"

#include <cerrno>

using namespace testsupport;

namespace {

struct ConversionCase {
    const char* what;
    std::u16string utf16;
    std::string utf8;     // Utf16ToUtf8, the form the programs carry
    std::string reported; // ReplaceLoneSurrogates of it, the form a report shows
};

D88CUT_PRINTS_AS_WHAT(ConversionCase)

using Conversions = CaseTable<::testing::Test, ConversionCase>;

TEST_P(Conversions, GoThereAndBack) {
    const ConversionCase& c = GetParam();
    const std::string utf8 = Utf16ToUtf8(c.utf16.data(), c.utf16.size());
    EXPECT_TRUE(BytesEqual(ToBytes(c.utf8), ToBytes(utf8)));
    EXPECT_TRUE(Utf8ToUtf16(utf8.data(), utf8.size()) == c.utf16) << "not back to the same UTF-16";
    EXPECT_TRUE(BytesEqual(ToBytes(c.reported), ToBytes(ReplaceLoneSurrogates(utf8))));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Conversions,
    ::testing::Values(
        ConversionCase{"ascii", u"set.d88", "set.d88", "set.d88"},
        ConversionCase{"latin", u"caf\u00E9.d88", "caf\xC3\xA9.d88", "caf\xC3\xA9.d88"},
        ConversionCase{"japanese", u"\u30C7\u30A3\u30B9\u30AF \u96C6\\\u30BB\u30C3\u30C8.d88",
                       u8"ディスク 集\\セット.d88", u8"ディスク 集\\セット.d88"},
        // Outside the basic plane, outside every code page: surrogate pairs.
        ConversionCase{"surrogate pairs", u"\U0001F600 \U00020BB7.d88", u8"😀 𠮷.d88", u8"😀 𠮷.d88"},
        // The edges: U+07FF, U+0800, U+FFFF, U+10000, U+10FFFF.
        ConversionCase{"edges", u"\u07FF\u0800\uFFFF\U00010000\U0010FFFF",
                       "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
                       "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        // Names NTFS holds that are no valid UTF-16: each lone surrogate in its own form.
        ConversionCase{"lone high surrogate at the end", std::u16string(u"a") + char16_t(0xD83D),
                       "a\xED\xA0\xBD", u8"a\uFFFD"},
        ConversionCase{"lone low surrogate", std::u16string(1, char16_t(0xDE00)) + u"b",
                       "\xED\xB8\x80"
                       "b",
                       u8"\uFFFDb"},
        ConversionCase{"high surrogate before no low one",
                       std::u16string(1, char16_t(0xDBFF)) + char16_t(0xD800) + u"c",
                       "\xED\xAF\xBF\xED\xA0\x80"
                       "c",
                       u8"\uFFFD\uFFFDc"},
        ConversionCase{"low before high", std::u16string(1, char16_t(0xDC00)) + char16_t(0xD800),
                       "\xED\xB0\x80\xED\xA0\x80", u8"\uFFFD\uFFFD"}),
    NamedByWhat());

TEST(Utf8ToUtf16Test, AByteThatStartsNoSequenceIsReplaced) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"\xFF"
         "a",
         u"\uFFFDa"},
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // an overlong '/'
        {"\xE3\x83", u"\uFFFD\uFFFD"},                     // cut off
        {"\xE3\x83z", u"\uFFFD\uFFFDz"},                   // cut off before ASCII
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // past U+10FFFF
        {"\x80", u"\uFFFD"},                               // a continuation byte alone
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(Utf8ToUtf16(c.utf8.data(), c.utf8.size()) == c.utf16) << CaseName(c.utf8);
        // A report keeps such bytes as they are: its own writer deals with them.
        EXPECT_EQ(ReplaceLoneSurrogates(c.utf8), c.utf8);
    }
}

#ifdef _WIN32
TEST(WidePathTest, FitsUpToTheLongestPathTheWideApiTakes) {
    static wchar_t wide[kWidePathSize];
    ASSERT_TRUE(WidePath(u8"ディスク 集\\😀.d88", wide));
    EXPECT_EQ(std::wstring(wide), std::wstring(L"\u30C7\u30A3\u30B9\u30AF \u96C6\\\U0001F600.d88"));
    EXPECT_EQ(WideFromUtf8(u8"ディスク 集\\😀.d88"), std::wstring(wide));
    EXPECT_EQ(Utf8FromWide(wide), u8"ディスク 集\\😀.d88");

    const std::string longest(kWidePathSize - 1, 'x');
    EXPECT_TRUE(WidePath(longest.c_str(), wide));
    EXPECT_EQ(std::wstring(wide).size(), longest.size());
    const std::string tooLong = longest + "x";
    errno = 0;
    EXPECT_FALSE(WidePath(tooLong.c_str(), wide));
    EXPECT_EQ(errno, ENAMETOOLONG);
    // A character outside the basic plane takes two units: one short of room is too long.
    const std::string pairTooLong = std::string(kWidePathSize - 2, 'x') + u8"😀";
    EXPECT_FALSE(WidePath(pairTooLong.c_str(), wide));
}
#endif

} // namespace
