#pragma once

// Cuts DRIVER, MUS00, MUS01 and MUS02 from the selected disk, recognised as Disk A, into the
// current directory. A file that cannot be cut does not stop the others.
void ExtractDiskA();
