// A request from outside to end the program (SIGTERM at logout, shut-down or
// `kill`; SIGHUP when the terminal goes). The handler only records which
// signal came and writes one byte to a pipe; the program's frame loop asks
// for the signal and ends in its own time. The pipe wakes a toolkit that
// waits for input (an open question or requester of the system's own), so
// that whatever is open can be closed at once.
#pragma once

// Installs the handler for SIGTERM and SIGHUP: the first of each is
// recorded, a second one ends the process at once (call again to catch it).
void CatchEndSignals();
// The signal that asked the program to end, 0 while none came.
int EndSignalCaught();
// Forgets a caught signal (the request was served, or a test is done with it)
// and empties the wake pipe.
void ForgetEndSignal();
// The read end of the wake pipe: readable once an end signal came, until
// DrainEndSignalWake or ForgetEndSignal; -1 when no pipe could be made.
// Made by CatchEndSignals, or here when asked first.
int EndSignalWakeDescriptor();
// Empties the wake pipe (the signal stays recorded).
void DrainEndSignalWake();
