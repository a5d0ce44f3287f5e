/*
 * Turns the file list into cuts, handing each listed run to CutFile in list order.
 */
#include "Extract.h"

#include "CutFile.h"
#include "SetFacts.h"

void ExtractDiskA() {
    DiskAFile files[kDiskAFileCount];
    ListDiskAFiles(files);
    for (const DiskAFile& file : files) {
        CutFile(file.name, file.track, file.c, file.h, file.r, file.n, file.skip, file.length);
    }
}
