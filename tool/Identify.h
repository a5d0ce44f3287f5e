#pragma once

// Reads the selected disk's identification sector, prints the message for Disks A, B and C
// (setting `recognised` for them) and cuts Disk A's files. Returns false when the sector cannot
// be read: the walk ends there.
bool IdentifyDisk(bool& recognised);
