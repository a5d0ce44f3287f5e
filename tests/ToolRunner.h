// Runs the built d88cut as a separate process, the way a user does, and captures what it did.
#pragma once

#include "TestSupport.h"

#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
    int status = -1; // exit status, or -1 when the process did not exit normally
    Bytes out;
    Bytes err;
};

struct RunOptions {
    // The program to run; d88cut when empty.
    std::string exe;
    // Argument 0 as the tool sees it; the tool's path when empty. Ignored under an emulator.
    std::string argv0;
    // A file-size limit in bytes for the run (RLIMIT_FSIZE, with SIGXFSZ ignored); none if < 0.
    long fileSizeLimit = -1;
};

// Runs d88cut (or options.exe) with `args` in the directory `cwd`. The tool is the one this
// build made, or the one named by D88CUT_EXE; D88CUT_EMULATOR (words separated by spaces) is put in
// front of it, for a Windows build run under wine.
RunResult RunTool(const std::vector<std::string>& args, const std::string& cwd,
                  const RunOptions& options = {});

// Whether the tool runs under an emulator (D88CUT_EMULATOR is set).
bool ToolRunsEmulated();
// Whether the tool under test ends its console lines with CR LF (D88CUT_CRLF=1).
bool ToolWritesCrLf();
// The lines joined with the tool's line end, each line ended by it.
Bytes ConsoleLines(const std::vector<std::string>& lines);

} // namespace testsupport
