#pragma once

// Ctrl+C in the terminal and SIGTERM (logout, kill) end the game the way closing its window
// does: the main loop finishes its frame, the window and the sound shut down, and then the
// process ends by the same signal, so whoever started it sees how it ended.
namespace platform {

// Installs the handlers for SIGINT and SIGTERM. A signal the process was started with
// ignored (SIGINT in a background job of some shells) stays ignored. Call before the sound
// library starts, so it finds handlers in place.
void catchQuitSignals();

// The first of the two signals received, or 0.
int quitSignal();

// After shutdown: if a signal asked to quit, ends the process by it with its default action.
// Returns only when none did.
void endByQuitSignal();

}  // namespace platform
