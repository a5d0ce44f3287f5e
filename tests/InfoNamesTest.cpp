// Disk names as d88info shows them: Shift_JIS decoded by the table in the repository (the same
// on every platform, so this test runs in the Windows build too), the text report's escaping
// and decoding, and the names of archived images.
#include "Model.h"
#include "ShiftJis.h"
#include "TextReport.h"

#include "TestSupport.h"

using namespace testsupport;

namespace {

std::string Decode(const std::string& bytes) {
    return ShiftJisToUtf8(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

struct NameCase {
    const char* what;
    std::string shiftJis;
    std::string utf8; // the JSON text
    std::string text; // the text report, between its quotes: UTF-8, what is no character escaped
};

D88CUT_PRINTS_AS_WHAT(NameCase)

using Names = CaseTable<::testing::Test, NameCase>;

TEST_P(Names, DecodeAndEscape) {
    const NameCase& c = GetParam();
    EXPECT_TRUE(BytesEqual(ToBytes(c.utf8), ToBytes(Decode(c.shiftJis))));
    EXPECT_TRUE(BytesEqual(ToBytes(c.text), ToBytes(DiskNameText(c.shiftJis))));
}

INSTANTIATE_TEST_SUITE_P(
    InfoNamesTest, Names,
    ::testing::Values(
        // 日本語 (kanji of JIS X 0208 level 1)
        NameCase{"kanji", "\x93\xFA\x96\x7B\x8C\xEA", u8"日本語", u8"日本語"},
        // ゲームディスク (katakana, a long vowel mark)
        NameCase{"kana", "\x83\x51\x81\x5B\x83\x80\x83\x66\x83\x42\x83\x58\x83\x4E",
                 u8"ゲームディスク", u8"ゲームディスク"},
        // ｹﾞｰﾑ 1 (half-width katakana, as PC-88 and X1 software names it)
        NameCase{"half-width kana", "\xB9\xDE\xB0\xD1 1", u8"ｹﾞｰﾑ 1", u8"ｹﾞｰﾑ 1"},
        // ソフト: the trail byte of ソ is 0x5C, a backslash only when it stands alone
        NameCase{"trail byte 0x5C", "\x83\x5C\x83\x74\x83\x67", u8"ソフト", u8"ソフト"},
        // 檗滌 (JIS X 0208 level 2): the last lead byte of the first range, the first and last
        // trail bytes
        NameCase{"lead byte 0x9F", "\x9F\x40\x9F\xFC", u8"檗滌", u8"檗滌"},
        // ①: an NEC extension of code page 932
        NameCase{"code page 932 extension", "\x87\x40", u8"①", u8"①"},
        // The user-defined area F040 to F9FC decodes as code page 932 has it, to the Private Use
        // Area U+E000 to U+E757, as the README says: a name the user's own fonts draw.
        NameCase{"user-defined area", "\xF0\x40\xF9\xFC", u8"\uE000\uE757", u8"\uE000\uE757"},
        NameCase{"invalid bytes",
                 std::string("A\x80"
                             "B\xFF\xA0",
                             5),
                 u8"A\uFFFDB\uFFFD\uFFFD", "A\\x80B\\xFF\\xA0"},
        // A lead byte whose next byte is no trail byte stands alone; the next byte is ASCII.
        NameCase{"lead byte without trail", "\x88\x20Z\x88", u8"\uFFFD Z\uFFFD", "\\x88 Z\\x88"},
        // 0x7F lies between the two trail ranges: the lead byte stands alone.
        NameCase{"trail byte 0x7F", "\x81\x7F", u8"\uFFFD\x7F", "\\x81\\x7F"},
        NameCase{"controls, quote and backslash", "\x01\"\\\x7F", "\x01\"\\\x7F",
                 "\\x01\\\"\\\\\\x7F"},
        // C2 9B is UTF-8 for U+009B (CSI), which a UTF-8 terminal obeys as it obeys ESC [:
        // escaped whatever Shift_JIS makes of it (here ﾂ and the kanji 9B 48).
        NameCase{"C1 control in UTF-8", "p\xC2\x9BH", u8"pﾂ姨", "p\\xC2\\x9BH"},
        // The last of them, C2 9F, where 9F stands alone as a lead byte without its trail.
        NameCase{"last C1 control in UTF-8", "\xC2\x9F", u8"ﾂ\uFFFD", "\\xC2\\x9F"},
        // The same pair as the trail byte of 按 and the next byte: the lead is escaped too.
        NameCase{"C1 control after a lead byte", "\x88\xC2\x9B\xC2\x80\xC2\xA0",
                 u8"按崢\uFFFDﾂ\uFFFD", u8"\\x88\\xC2\\x9B\\xC2\\x80ﾂ\\xA0"}),
    NamedByWhat());

} // namespace

// How an archived image is named: the member between brackets, with its brackets and
// backslashes escaped, so that the name reads back from its end whatever the archive's path
// holds; a name that is not UTF-8 decoded from code page 932 (controls are the renderings').
TEST(InfoNamesTest, ArchivedImageNamesEscapeWhatWouldMakeThemAmbiguous) {
    struct Case {
        std::string archive;
        std::string member;
        std::string expected;
    };
    const Case cases[] = {
        {"set.zip", "diskA.d88", "set.zip[diskA.d88]"},
        {"a[b].zip", "x]y[z\\w.d88", "a[b].zip[x\\]y\\[z\\\\w.d88]"},
        {"set.lzh", "\x83\x66\x83\x42.d88", "set.lzh[\xE3\x83\x87\xE3\x82\xA3.d88]"},
        {"set.zip", "esc\x1B\x7F.d88", "set.zip[esc\x1B\x7F.d88]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ArchivedImageName(c.archive, c.member), c.expected) << c.member;
    }
}
