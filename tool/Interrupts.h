// Interrupts (Ctrl-C, kill, a closed terminal) during a run: the temporary file being written is
// removed, then the process ends as the interrupt would have ended it. A closed pipe on standard
// output and a file-size limit are failures to report, not reasons to die.
#pragma once

// Called once at start-up. POSIX: SIGPIPE and SIGXFSZ are ignored; every other signal whose
// default action ends the process is handled, but for SIGKILL and SIGSTOP, which cannot be. A
// signal that was ignored when the tool started (nohup, a background job), or already had a
// handler, is left as it was. Windows: Ctrl-C, Ctrl-Break and closing the console are handled.
void InstallInterruptHandlers();

// Between these two an interrupt waits. Creating the temporary file and naming it to the
// handler, and renaming or removing it and forgetting its name, each happen in one such span,
// so that no interrupt can fall between them and leave a stray file.
void HoldInterrupts();
void ReleaseInterrupts();

// The temporary file an interrupt removes, or nullptr for none. Only while interrupts are held.
void SetPendingTempFile(const char* path);
