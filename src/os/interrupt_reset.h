// What an ending signal does while the printer stream is open: SIGINT,
// SIGTERM and SIGHUP first send the printer its reset, so that the half-built
// side comes out and the next job does not meet landscape compressed print,
// and then end the run as they would have.
#pragma once

namespace folix {

// Installs the handlers for SIGINT, SIGTERM and SIGHUP, on top of whatever
// handles them already (the terminal's restore, or the default action),
// which still runs after this program's part. A signal the caller ignores
// stays ignored; the terminal's restore then leaves the cursor below the
// screen. Call once, after the terminal mode is set.
void installInterruptReset();

// The descriptor of the open printer stream, or -1 once it is closed.
void armPrinterReset(int fd);
void disarmPrinterReset();

// The bytes sent as the reset (ESC E), and how long the handler waits for a
// printer that takes nothing: a stalled printer must not hold the exit.
inline constexpr char interruptResetBytes[] = "\033E";
inline constexpr int interruptResetWaitMs = 1000;

}  // namespace folix
