// The tool's console texts. The Japanese ones are Shift_JIS bytes, written as they stand to
// pipes, files and code page 932 consoles; Output converts them for a UTF-8 terminal.
#pragma once

#include "DiskSet.h"

// "ファイルをオープンできません.\n"
constexpr char kOpenFailedMessage[] = "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x83\x49\x81\x5B"
                                      "\x83\x76\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1"
                                      ".\n";

// "Disk Aを認識しました.\n" and its B and C forms.
#define D88CUT_RECOGNISED(letter)                                                                  \
    "Disk " letter "\x82\xF0\x94\x46\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n"
constexpr char kDiskAMessage[] = D88CUT_RECOGNISED("A");
constexpr char kDiskBMessage[] = D88CUT_RECOGNISED("B");
constexpr char kDiskCMessage[] = D88CUT_RECOGNISED("C");
#undef D88CUT_RECOGNISED
// In the set's order (kSetLetters).
constexpr const char* kRecognisedMessages[kSetDiskCount] = {kDiskAMessage, kDiskBMessage,
                                                            kDiskCMessage};

constexpr char kUsageFormat[] = "Usage: %s [d88file]\n";
constexpr char kProgressFormat[] = "cutting ... %s\n";

// Reports for output files that could not be written, in every stream; each names the file and
// the reason. Their line ends are SayNotWritten's (ExtraLines.h), which at a terminal adds more.
constexpr char kCreateFailedFormat[] = "d88cut: cannot create %s: %s";
constexpr char kWriteFailedFormat[] = "d88cut: cannot write %s: %s";
constexpr char kShortRunFormat[] =
    "d88cut: %s not written: only %ld of %ld bytes could be read from the image";
// An output name that is the image being read, or leads to it.
constexpr char kOutputIsImageFormat[] = "d88cut: %s not written: it is the image being read";
// At a terminal (or with -v) only: a file whose run cannot be read from its first sector on, with
// where that sector is.
constexpr char kFirstSectorUnreadFormat[] =
    "d88cut: %s not written: its first sector (track %ld C %ld H %ld R %ld) cannot be read";
// At a terminal (or with -v) only, after a report above: what became of an earlier file of that
// name.
constexpr char kEarlierFileStaysFormat[] = "; any earlier %s here stays as it was\n";
// At a terminal (or with -v) only, at the end of a run in which a file of Disk A was not written:
// how many of the files tried were.
constexpr char kFilesWrittenFormat[] = "d88cut: %ld of %ld files written\n";

// After the open-failure message, for an image that is a pipe, a FIFO or a terminal; the path is
// shown as QuotePath shows it at a terminal, and by its own bytes (control characters escaped)
// in a pipe or a file, as scripts always read it there.
constexpr char kCannotPositionFormat[] =
    "d88cut: cannot read %s as an image: it cannot be positioned (%s)\n";
// After a walk in which a read of the image failed (a failing medium): in every stream, for what
// the walk found missing may only be unreadable. The path is shown as kCannotPositionFormat's.
constexpr char kReadFailedFormat[] = "d88cut: cannot read %s: %s\n";
// After the open-failure message, at a terminal (or with -v) only: the path, quoted, and why.
constexpr char kCannotOpenFormat[] = "d88cut: cannot open %s: %s\n";
// The folder -C names cannot be written into: the path, as the lines above show it, and why.
constexpr char kOutputDirectoryFailedFormat[] = "d88cut: cannot write into %s: %s\n";

// At a terminal (or with -v) only, after a walk that recognised no disk of the set: the path,
// quoted, and the command that tells more.
constexpr char kNoSetDiskFormat[] =
    "d88cut: no disk of the set found in %s%s; d88info %s tells what it holds\n";
// The same where no quoting lets the shell give d88info the path as it is (Windows' cmd.exe
// expands % even between quotes): the line without the command.
constexpr char kNoSetDiskNoCommandFormat[] = "d88cut: no disk of the set found in %s%s\n";

// d88cut --help, after the usage line: the introduction, one line for each of Disk A's files
// (its name and length), and the end.
constexpr char kHelpIntro[] =
    "Cuts the driver and music files out of Disk A of the set in a D88 image file (one or\n"
    "more disk images back to back). Each disk is recognised by its identification sector,\n"
    "and a message says which disk of the set (A, B or C) it is. From Disk A four files are\n"
    "written into the current directory (or the folder -C names), replacing files of those\n"
    "names:\n";
constexpr char kHelpFileFormat[] = "  %-8s%ld bytes\n";
constexpr char kHelpEnd[] =
    "A file is only ever replaced whole; one that cannot be cut is left as it was.\n"
    "Exit status: 0 once the image was opened, 1 for a wrong command line or an image or\n"
    "folder that cannot be opened.\n"
    "  -C, --directory=DIR  write the files into DIR (the image's path read as given)\n"
    "  -v, --verbose   the lines a terminal gets (why a file was not written, the count of\n"
    "                  those written) on standard error, whatever it is\n"
    "  d88cut --extract [-C DIR] IMAGE [NAME...]\n"
    "                 writes the files of each disk's own file system (N88-BASIC, Hu-BASIC,\n"
    "                 F-BASIC, FAT12, CP/M) into DIR instead; status 1 unless all were written\n"
#ifdef _WIN32
    // No man page there: the zip's README.txt stands beside the program.
    "  -h, --help, /?  show this text\n"
    "  -V, --version   show the version\n"
    "An image named like an option is given as ./--help.\n"
    "More: README.txt, beside d88cut.exe\n";
#else
    "  -h, --help     show this text\n"
    "  -V, --version  show the version\n"
    "An image named like an option is given as ./--help. More: man d88cut\n";
#endif
