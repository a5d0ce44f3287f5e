// d88cut from its command line: help and version, the usage line, then the run on the image
// (Cut.cpp), and standard output's end.
#include "Arguments.h"
#include "Cut.h"
#include "Escape.h"
#include "Interrupts.h"
#include "Messages.h"
#include "Output.h"

#include <cstring>
#include <string>

namespace {

// --help and --version (and on Windows /?), each only as the one argument: every other command
// line is the usage rule's, and an image of that name is given as ./--help. True when `arg` was
// one of them, with the status in `status`: 0, or 1 when standard output failed.
bool AnswerHelpOrVersion(const char* arg, int& status) {
    const bool help =
        std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 || AsksForWindowsHelp(arg);
    const bool version = std::strcmp(arg, "--version") == 0 || std::strcmp(arg, "-V") == 0;
    if (!help && !version) {
        return false;
    }
    Output& out = StandardOutput();
    if (help) {
        out.Printf(kUsageFormat, "d88cut");
        out.Put(kHelpIntro);
        for (const DiskAFile& file : kDiskAFiles) {
            out.Printf(kHelpFileFormat, file.name, static_cast<long>(file.length));
        }
        out.Put(kHelpEnd);
    } else {
        out.Put("d88cut " D88CUT_VERSION "\n");
    }
    status = out.Finish() ? 0 : 1;
    return true;
}

// The usage line names the program as it was started. A pipe gets argument 0's very bytes; at a
// terminal it is outside text like any path, escaped, as a link or `exec -a` can give it
// control bytes.
void SayUsage(int argc, char** argv) {
    Output& err = StandardError();
    const std::string program = argc > 0 ? argv[0] : "d88cut";
    const std::string shown = err.IsConsole() ? EscapeText(program, TextKind::System) : program;
    err.Printf(kUsageFormat, shown.c_str());
}

// The command line: help or version, the usage line for anything but one argument, or the
// run on the image it names. Returns the exit status.
int RunCommandLine(int argc, char** argv) {
    int status = 0;
    if (argc == 2 && AnswerHelpOrVersion(argv[1], status)) {
        return status;
    }
    if (argc != 2) {
        SayUsage(argc, argv);
        return 1;
    }
    return CutDiskSet(argv[1]);
}

int RunD88cut(int argc, char** argv) {
    KeepStandardDescriptors();
    InstallInterruptHandlers();
    const int status = RunCommandLine(argc, argv);
    // The files are cut whatever became of standard output; the status stays the walk's. A
    // reader that left (`d88cut image | head -n1`) left on purpose.
    FinishStandardOutput("d88cut", ClosedPipe::Quiet);
    return status;
}

} // namespace

D88CUT_PROGRAM_ENTRY(RunD88cut)
