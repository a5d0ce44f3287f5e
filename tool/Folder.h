// The folders --extract writes into: the one given (-C DIR, else the current directory), then
// below it the folders it makes (disk0, disk1, ..., a file system's own folders). Each is entered
// as the current directory, so every file is written relative to it: a path is never put
// together and opened again. Below the top, a name that is not a folder this run may enter (a
// planted link, a file) is refused, never followed. Each platform's half in FolderPosix.cpp and
// FolderWindows.cpp (UTF-8 names there).
#pragma once

// Enters `dir` (created when it does not exist yet), as the user named it, links and all; the
// top that ReturnToTop comes back to. 0 or an errno.
int EnterTop(const char* dir);
// Comes back to the top EnterTop entered. 0 or an errno.
int ReturnToTop();
// Enters the folder `name` of the current directory, made when it does not exist; a link there
// (ELOOP) or anything else than a folder (ENOTDIR) is refused. 0 or an errno.
int EnterFolder(const char* name);
