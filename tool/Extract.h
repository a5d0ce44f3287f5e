#pragma once

// Cuts Disk A's files (ListDiskAFiles) from the selected disk into the current directory. A
// file that cannot be cut does not stop the others.
void ExtractDiskA();
