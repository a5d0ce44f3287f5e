// d88cut from its command line: help and version, the usage line, then the run on the image
// (Cut.cpp), and standard output's end.
#include "Arguments.h"
#include "Cut.h"
#include "Escape.h"
#include "ExtraLines.h"
#include "Extract.h"
#include "Interrupts.h"
#include "Messages.h"
#include "Output.h"

#include <getopt.h>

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

// The options of a run on an image, read with getopt_long beside it; an option d88cut does not
// know, and any count of images but one, is a wrong command line.
struct RunOptions {
    const char* image = nullptr;
    const char* directory = nullptr; // -C, --directory
    bool verbose = false;            // -v, --verbose
};

bool ParseRunOptions(int argc, char** argv, RunOptions& options) {
    static const option kLongOptions[] = {{"directory", required_argument, nullptr, 'C'},
                                          {"verbose", no_argument, nullptr, 'v'},
                                          {nullptr, 0, nullptr, 0}};
    opterr = 0; // the usage line says it
    for (int opt; (opt = getopt_long(argc, argv, "C:v", kLongOptions, nullptr)) != -1;) {
        if (opt == 'C') {
            options.directory = optarg;
        } else if (opt == 'v') {
            options.verbose = true;
        } else {
            return false;
        }
    }
    if (argc - optind != 1) {
        return false;
    }
    options.image = argv[optind];
    return true;
}

// The command line: help or version, the usage line for a wrong one, or the run on the image
// it names. Returns the exit status.
int RunCommandLine(int argc, char** argv) {
    int status = 0;
    if (AsksForExtract(argc, argv)) {
        return RunExtract(argc, argv);
    }
    if (argc == 2 && AnswerHelpOrVersion(argv[1], status)) {
        return status;
    }
    // One argument is the image, whatever it looks like, as it always was: options come with
    // an image beside them.
    RunOptions options;
    if (argc == 2) {
        options.image = argv[1];
    } else if (argc < 2 || !ParseRunOptions(argc, argv, options)) {
        SayUsage(argc, argv);
        return 1;
    }
    SetVerbose(options.verbose);
    return CutDiskSet(options.image, options.directory);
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
