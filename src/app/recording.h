#pragma once

#include <cstddef>
#include <string>

#include "platform/files.h"
#include "world/step.h"

struct Level;

// Recording by playing: with BRIMVALE_RECORD naming a directory, every level played writes
// NAME-N.keys, which brimvale-sim replays to the state the game reached, and NAME-N.json,
// that state as brimvale-sim prints it (with --cells on all but the largest levels). N counts
// up from 1 past the files there; nothing there is ever replaced or written through.
namespace recording {

// Starts recording into `directory` (created when missing, relative to the working
// directory); null or empty turns it off. A directory that cannot take files is reported
// here, and recording stays off. A level being recorded is dropped. A recording ends (its
// files written there and then) where its keys file would pass `keysLimit` bytes, the most
// brimvale-sim reads: well over a hundred hours of play.
void start(const char* directory, std::size_t keysLimit = files::kKeysLimit);
// A level of the level list has been loaded and starts now.
void levelBegun(int index);
// The level being played is left (another level, Restart, the title screen, the end of the
// game): its files are written. Nothing happens when no level is being recorded.
void levelLeft();
// What the recording watches while the world steps; null when no level is being recorded.
world::StepObserver* observer();

// The browser's workshop: the level at `index` of the list is recorded in memory, without
// files, each time it begins (Restart too); -1 stops that.
void recordInMemory(int index);
// The keys of that level since it last began, in the keys format with a comment line first.
std::string keysInMemory();

// The cells are written beside a recording only up to this many (256 x 256): the state of a
// larger level would take hundreds of megabytes.
constexpr long long kMaxCellsWritten = 65536;
bool cellsWritten(const Level& lvl);

}  // namespace recording
