// d88cut --extract [-C DIR] IMAGE [NAME...]: the files of every disk's own file system (fs/),
// written into DIR (the current directory without -C).
#pragma once

// Whether the command line asks for --extract (before any "--").
bool AsksForExtract(int argc, char** argv);

// The whole run; its exit status: 0 when every file asked for was written whole, 1 otherwise.
int RunExtract(int argc, char** argv);
