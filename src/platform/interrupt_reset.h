// What an ending signal does while the printer stream is open: SIGINT,
// SIGTERM and SIGHUP first send the printer its reset, so that the half-built
// side comes out and the next job does not meet landscape compressed print,
// and then end the run as they would have.
#pragma once

namespace folix {

// Installs the handlers for SIGINT, SIGTERM and SIGHUP, on top of whatever
// handles them already (the terminal's restore, or the default action),
// which still runs after this program's part. A signal the caller ignores
// stays ignored. screenFd: the terminal that shows the screen, or -1 when
// the screen is no terminal. Call once, after the terminal mode is set.
void installInterruptReset(int screenFd);

// The descriptor of the open printer stream, or -1 once it is closed.
void armPrinterReset(int fd);
void disarmPrinterReset();

// How many rows the cursor must go down to stand below the status row; the
// handler moves it so before the run ends, so that what the shell writes next
// does not cover the row. 0 leaves it where it is.
void setRowsBelowStatusRow(int rows);

// The bytes sent as the reset (ESC E), and how long the handler waits for a
// printer that takes nothing: a stalled printer must not hold the exit.
inline constexpr char interruptResetBytes[] = "\x1B" "E";
inline constexpr int interruptResetWaitMs = 1000;

}  // namespace folix
