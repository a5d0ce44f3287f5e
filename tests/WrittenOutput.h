// What a piece of the programs writes through an Output, captured in a temporary file, for the
// tests that render in their own process.
#pragma once

#include "Output.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace testsupport {

// What `write` puts out through an Output, as bytes.
template <typename Write>
std::string Written(Write write) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return {};
    }
    Output out(file);
    write(out);
    EXPECT_TRUE(out.Finish());
    std::rewind(file);
    std::string text;
    for (int ch; (ch = std::fgetc(file)) != EOF;) {
        text += static_cast<char>(ch);
    }
    std::fclose(file);
    return text;
}

} // namespace testsupport
