#pragma once

// Renames `from` over `to`, replacing an existing file of that name in one step. On failure
// returns false with errno set to the reason, and `to` is untouched.
bool ReplaceOutputFile(const char* from, const char* to);
