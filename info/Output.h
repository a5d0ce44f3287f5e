#pragma once

#include <cstddef>
#include <cstdio>

// d88info's report is its product, so a write that fails must not pass in silence. Every piece
// of the report goes through here; the first failure is kept with its errno, and nothing more is
// written after it (a full disk does not get fuller, a closed stream is not hammered).
class Output {
public:
    explicit Output(std::FILE* file);

    void Put(const char* text);
    void Put(char ch);
    void Write(const char* bytes, std::size_t size);
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    void
    Printf(const char* format, ...);

    // Flushes; true when every byte reached the stream. Otherwise Error() is the errno of the
    // first failure (0 when the system gave none).
    bool Finish();
    int Error() const {
        return m_error;
    }

private:
    bool Failed() const {
        return m_error != 0;
    }
    void Fail();

    std::FILE* m_file;
    int m_error;
    bool m_console; // a Windows console, written as UTF-16
};
