// d88info's JSON writer, in this process: strings escaped and made valid UTF-8 whatever bytes
// they are given, and the document's layout. Run in the Windows build too.
#include "JsonWriter.h"
#include "Output.h"

#include "TestSupport.h"
#include "WrittenOutput.h"

#include <cstdint>
#include <string>

using namespace testsupport;

namespace {

TEST(JsonWriterTest, EscapesStringsAndKeepsThemValidUtf8) {
    const std::string json = Written([](Output& out) {
        JsonWriter writer(out);
        writer.BeginObject();
        writer.Member("text", std::string("q\"b\\c\x01n\n\xFF\xC3\xA9\xED\xA0\x80", 14));
        // 0x1F is the last control byte; C0 AF is an overlong '/'.
        writer.Member("more", std::string("\x1F\xC0\xAF"));
        // U+007F and the C1 controls U+0080 to U+009F (CSI among them) drive a terminal that
        // shows the document; U+00A0 is text.
        writer.Member("c1", "\x7F\xC2\x80\xC2\x9B\xC2\x9F\xC2\xA0");
        writer.Member("n", std::int64_t{-5});
        writer.Key("list");
        writer.BeginArray();
        writer.Bool(true);
        writer.Null();
        writer.BeginObject();
        writer.EndObject();
        writer.EndArray();
        writer.EndObject();
        writer.Finish();
    });
    // A surrogate (ED A0 80) is no valid UTF-8: three replacement characters.
    EXPECT_EQ(json, "{\n  \"text\": \"q\\\"b\\\\c\\u0001n\\n\xEF\xBF\xBD\xC3\xA9"
                    "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\",\n"
                    "  \"more\": \"\\u001F\xEF\xBF\xBD\xEF\xBF\xBD\",\n"
                    "  \"c1\": \"\\u007F\\u0080\\u009B\\u009F\xC2\xA0\",\n"
                    "  \"n\": -5,\n  \"list\": [\n    true,\n    null,\n    {}\n  ]\n}\n");
}

} // namespace
