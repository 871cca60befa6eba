// A request from outside to end the program (SIGTERM at logout, shut-down or
// `kill`; SIGHUP when the terminal goes). The handler only records which
// signal came; the program's frame loop asks for it and ends in its own time,
// so nothing but a flag is touched inside the handler.
#pragma once

// Installs the handler for SIGTERM and SIGHUP: the first of each is
// recorded, a second one ends the process at once (call again to catch it).
void CatchEndSignals();
// The signal that asked the program to end, 0 while none came.
int EndSignalCaught();
// Forgets a caught signal (the request was served, or a test is done with it).
void ForgetEndSignal();
