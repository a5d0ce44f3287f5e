// Disk identification.
#include "Identify.h"

#include "Extract.h"
#include "Globals.h"
#include "Messages.h"
#include "Output.h"
#include "SetFacts.h"

bool IdentifyDisk(bool& recognised) {
    if (ReadIdentificationSector(g_image, g_buffer) == 0) {
        return false;
    }
    const int disk = SetDiskIndex(g_buffer);
    // A readable sector without a known signature still returns true, so the walk goes on to the
    // next disk; only an unreadable one ends it.
    if (disk < 0) {
        return true;
    }
    recognised = true;
    StandardOutput().PutShiftJis(kRecognisedMessages[disk]);
    if (disk == kDiskA) {
        ExtractDiskA();
    }
    return true;
}
