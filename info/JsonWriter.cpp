/*
 * Streams JSON to an Output as the calls arrive, keeping only a stack of open levels and a mark
 * that a key was just written. Values and keys pass through BeforeValue, which puts the comma and
 * line break their place needs. Callers must pair each Begin with its End and, inside an object,
 * write a key before each value.
 */
#include "JsonWriter.h"

#include "Utf8.h"

void JsonWriter::Indent() {
    if (m_oneLine) {
        return;
    }
    // The depth is the stack's size, so Open calls BeforeValue before it pushes, and Close pops
    // before it indents its bracket.
    m_out.Put('\n');
    for (std::size_t level = 0; level < m_hasItems.size(); ++level) {
        m_out.Put("  ");
    }
}

void JsonWriter::BeforeValue() {
    // Key has already written the comma and indent for this member, so its value follows on the
    // same line.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasItems.empty()) {
        if (m_hasItems.back()) {
            m_out.Put(',');
        }
        m_hasItems.back() = true;
        Indent();
    }
}

void JsonWriter::Open(char bracket) {
    BeforeValue();
    m_out.Put(bracket);
    m_hasItems.push_back(false);
}

void JsonWriter::Close(char bracket) {
    // Needs an open level. An empty one closes right behind its opening bracket, as [] or {}.
    const bool hadItems = m_hasItems.back();
    m_hasItems.pop_back();
    if (hadItems) {
        Indent();
    }
    m_out.Put(bracket);
}

void JsonWriter::BeginObject() {
    Open('{');
}

void JsonWriter::EndObject() {
    Close('}');
}

void JsonWriter::BeginArray() {
    Open('[');
}

void JsonWriter::EndArray() {
    Close(']');
}

void JsonWriter::Key(const char* key) {
    BeforeValue();
    WriteString(key);
    m_out.Put(m_oneLine ? ":" : ": ");
    m_afterKey = true;
}

void JsonWriter::WriteString(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    m_out.Put('"');
    for (std::size_t i = 0; i < size;) {
        const unsigned char byte = p[i];
        if (byte == '"' || byte == '\\') {
            m_out.Put('\\');
            m_out.Put(static_cast<char>(byte));
            ++i;
        } else if (byte == '\n') {
            m_out.Put("\\n");
            ++i;
        } else if (byte < 0x20 || byte == 0x7F) {
            m_out.Printf("\\u%04X", byte);
            ++i;
        } else {
            const std::size_t length = Utf8Length(p + i, size - i);
            if (length == 0) {
                m_out.Put("\xEF\xBF\xBD"); // U+FFFD
                // Only one byte is given up, so a valid character right after a stray byte is
                // kept.
                ++i;
            } else if (IsUtf8C1(p + i, size - i)) {
                // U+0080 to U+009F, the C1 controls: a terminal that shows the document would
                // obey them (U+009B acts as ESC [).
                m_out.Printf("\\u%04X", p[i + 1]);
                i += 2;
            } else {
                m_out.Write(text.data() + i, length);
                i += length;
            }
        }
    }
    m_out.Put('"');
}

void JsonWriter::String(const std::string& text) {
    BeforeValue();
    WriteString(text);
}

void JsonWriter::Number(std::int64_t value) {
    BeforeValue();
    m_out.Printf("%lld", static_cast<long long>(value));
}

void JsonWriter::Bool(bool value) {
    BeforeValue();
    m_out.Put(value ? "true" : "false");
}

void JsonWriter::Null() {
    BeforeValue();
    m_out.Put("null");
}

void JsonWriter::Member(const char* key, const std::string& text) {
    Key(key);
    String(text);
}

void JsonWriter::Member(const char* key, std::int64_t value) {
    Key(key);
    Number(value);
}

void JsonWriter::Member(const char* key, bool value) {
    Key(key);
    Bool(value);
}

void JsonWriter::NullMember(const char* key) {
    Key(key);
    Null();
}

void JsonWriter::Finish() {
    m_out.Put('\n');
}
