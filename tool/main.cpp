#include "Arguments.h"
#include "DiskWalk.h"
#include "Interrupts.h"
#include "Output.h"

namespace {

int Run(int argc, char** argv) {
    KeepStandardDescriptors();
    InstallInterruptHandlers();
    const int status = RunDiskWalk(argc, argv);
    // The files are cut whatever became of standard output; the status stays the walk's. A
    // reader that left (`d88cut image | head -n1`) left on purpose.
    FinishStandardOutput("d88cut", ClosedPipe::Quiet);
    return status;
}

} // namespace

D88CUT_PROGRAM_ENTRY(Run)
