// The system's text for a failure's errno, as both programs name it.
#pragma once

#include <cstring>

// An error the system gave no errno for reads "unknown error", never "Success".
inline const char* Reason(int error) {
    return error != 0 ? std::strerror(error) : "unknown error";
}
