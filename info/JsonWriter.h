// A small JSON writer: objects, arrays, strings, integers, booleans and null, indented two
// spaces a level, or all on one line. Strings are taken as UTF-8; a byte that is not part of valid
// UTF-8 is written as U+FFFD, so the document is always valid JSON whatever it is given.
#pragma once

#include "Output.h"

#include <cstdint>
#include <string>
#include <vector>

class JsonWriter {
public:
    explicit JsonWriter(Output& out, bool oneLine = false) : m_out(out), m_oneLine(oneLine) {}

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // The key of the next member of the object being written.
    void Key(const char* key);

    void String(const std::string& text);
    void Number(std::int64_t value);
    void Bool(bool value);
    void Null();

    // Key and value at once, for the common members.
    void Member(const char* key, const std::string& text);
    void Member(const char* key, const char* text) { Member(key, std::string(text)); }
    void Member(const char* key, std::int64_t value);
    void Member(const char* key, std::int32_t value) { Member(key, std::int64_t{value}); }
    void Member(const char* key, bool value);
    void NullMember(const char* key);

    // Ends the document with a line feed.
    void Finish();

private:
    void BeforeValue();
    void Open(char bracket);
    void Close(char bracket);
    void Indent();
    void WriteString(const std::string& text);

    Output& m_out;
    bool m_oneLine;
    std::vector<bool> m_hasItems; // per open level: whether it has a member or element yet
    bool m_afterKey = false;
};
