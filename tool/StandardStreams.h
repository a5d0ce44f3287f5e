// Standard output carries the messages, the files are the product: a standard output that is
// closed, full or a closed pipe never changes the cutting. Its first failure is remembered and
// reported once, at the end.
#pragma once

// Called first: a standard descriptor (0, 1 or 2) that the tool was started without is held by
// /dev/null opened read-only, so that no image or output file can take its number and receive
// messages, while writing to it still fails as writing to a closed descriptor does.
void KeepStandardDescriptors();

// Writes `text` to standard output; a failure is noted, not reported here.
void PrintOut(const char* text);
// Writes `text` (Shift_JIS or ASCII) to standard error.
void PrintErr(const char* text);
// Pushes what standard output holds to its destination now, so that it comes before anything
// written to standard error after it.
void FlushOut();

// At the end of the run: flushes standard output and, if any write to it failed, says so on
// standard error with the first failure's reason. A closed pipe (`d88cut image | head -n1`) is
// not reported: the reader left on purpose.
void ReportStandardOutputFailure();
