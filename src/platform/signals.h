#pragma once

// Ctrl+C in the terminal, SIGTERM (logout, kill) and SIGHUP (the terminal closed) end the game
// the way closing its window does: the world stops stepping at once (world::requestStop), the
// window and the sound shut down, the level being recorded is written, and then the process
// ends by the same signal, so whoever started it sees how it ended.
namespace platform {

// Installs the handlers for SIGINT, SIGTERM and SIGHUP. A signal the process was started with
// ignored (SIGINT in a background job of some shells) stays ignored. Call before the sound
// library starts, so it finds handlers in place.
void catchQuitSignals();

// The first of those signals received, or 0.
int quitSignal();

// After shutdown: if a signal asked to quit, ends the process by it with its default action.
// Returns only when none did.
void endByQuitSignal();

}  // namespace platform
