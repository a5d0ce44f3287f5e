#include "DiskWalk.h"
#include "Interrupts.h"
#include "StandardStreams.h"

int main(int argc, char** argv) {
    KeepStandardDescriptors();
    InstallInterruptHandlers();
    const int status = RunDiskWalk(argc, argv);
    // The files are cut whatever became of standard output; the status stays the walk's.
    ReportStandardOutputFailure();
    return status;
}
