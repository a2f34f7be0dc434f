// Named temporary files removed when a signal ends the process: SIGTERM, SIGHUP and SIGINT, where
// the program left the signal's default action in place. The handler removes every registered
// file (async-signal-safe: unlinkat on a fixed table) and then lets the signal take its course.
// Registration is thread-safe; a full table only means that the file is not removed on a signal.
#pragma once

// Registers the file name in the folder; the slot to release, or -1 when the table is full.
int RegisterTemporary(int folder, const char* name);
// Releases a slot from RegisterTemporary (-1 is ignored).
void ReleaseTemporary(int slot);
