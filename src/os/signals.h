// What the signals that end or stop the run do, in one place and in one
// order. SIGINT, SIGTERM and SIGHUP: (1) the printer stream, when one is
// armed, gets its reset, so that the half-built side comes out and the next
// job does not meet this job's set-up; (2) a job open on a print queue is
// canceled: while its holder holds the signals, the signal is only noted,
// and the holder cancels the job and then lets the signal take its course;
// (3) the terminal is put back; then the signal's own action ends the run.
// The signals of a crash (SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGXCPU) put the terminal back and take their own action. SIGTSTP puts
// the terminal back before the stop and takes it up again on SIGCONT.
//
// Everything here touches only plain static data, so the handlers are
// async-signal-safe.
#pragma once

#include <string_view>

namespace folix::signals {

// Installs the handlers; once, at the start of the run, before anything is
// armed. A signal the caller ignores (nohup, a shell's background job)
// stays ignored: it cannot end the run, so nothing is done for it.
void install();

// (1) The printer stream on fd gets bytes (at most 16) when an ending
// signal comes; the handler waits at most printerResetWaitMs for a printer
// that takes nothing. Armed by the output that holds the stream, disarmed
// when it closes.
void armPrinterReset(int fd, std::string_view bytes);
void disarmPrinterReset();
inline constexpr int printerResetWaitMs = 1000;

// (2) While held, SIGINT, SIGTERM and SIGHUP only note that they came.
void holdEndingSignals();
// The signal noted while held; 0 for none.
int pendingEndingSignal();
// How many ending signals were noted while held, ever: a second one after
// the first can be told apart (the user insists).
int notedEndingSignals();
// Stops holding: a signal noted meanwhile now takes its course (and the run
// ends there).
void releaseEndingSignals();

// (3) The terminal's own steps: restore puts the terminal as it was found
// (modes, colours, the cursor below the screen); resume takes the raw mode
// up again after a stop. Both must be async-signal-safe; null for none.
void setTerminalHooks(void (*restore)(), void (*resume)());

}  // namespace folix::signals
