#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Reading the data files and writing the tools' outputs, safe against whatever stands in a
// file's place: a device that never ends, a named pipe without a writer, a file that grows
// while it is read. Plain C library and POSIX calls only, so anything may use it.
namespace files {

// The most each kind of file may hold; a larger one counts as unreadable (the level list is
// cut to the whole lines within its limit instead).
// Level list: 16 MiB is hundreds of thousands of levels.
constexpr std::size_t kLevelListLimit = std::size_t(16) << 20;
// Map and texture pictures: a 4096 x 4096 TGA stored in the least compact way (run-length
// packets of one 32-bit pixel each, a full palette and a comment) is just over 80 MiB.
constexpr std::size_t kPictureLimit = std::size_t(96) << 20;
// Sound effects: a minute and a half of CD-quality stereo.
constexpr std::size_t kSoundLimit = std::size_t(16) << 20;
// The font: the largest system fonts (faces with every script, collections of weights) are
// tens of MiB.
constexpr std::size_t kFontLimit = std::size_t(256) << 20;
// A level source for the map tool (at most 64 x 64 cells and a few settings).
constexpr std::size_t kMapSourceLimit = std::size_t(1) << 20;
// A keys file for the simulator and the contact sheet. A recording of play grows by about half
// a megabyte an hour, so this is over a hundred hours; the game ends a recording here.
constexpr std::size_t kKeysLimit = std::size_t(64) << 20;

// Reads the whole file at `path` into `out`. False, with `out` empty, unless it is a regular
// file of at most `limit` bytes that could be opened and read to its end. Never blocks in
// opening: a named pipe is refused like a device.
bool readFile(const std::string& path, std::size_t limit, std::vector<unsigned char>& out);
bool readFile(const std::string& path, std::size_t limit, std::string& out);
// The same, except that a longer file gives its first `limit` bytes, with `cut` set.
bool readHead(const std::string& path, std::size_t limit, std::string& out, bool& cut);

// Gives every closed standard descriptor (0, 1, 2) /dev/null, so that no file or connection
// opened later takes its number and receives what is meant for that stream. Call first in main.
void openStandardStreams();
// A reader of standard output that has gone costs the write, not the process.
void ignoreBrokenPipe();

// True when both paths name the same existing file (the same device and inode).
bool sameFile(const std::string& a, const std::string& b);

// Writes `size` bytes to `path` through a temporary file beside it, flushed to disk and
// renamed over `path` only once complete: whatever fails, `path` keeps its old content and
// no temporary file is left behind.
bool replaceFile(const std::string& path, const void* data, std::size_t size);

// Files that are created, never replaced: made inside a directory held open by its
// descriptor, each opened exclusively and never through a link, so that nothing planted in
// the directory can send a write elsewhere or have a file written over.
//
// The directory at `path`, opened for creating files in it; -1 when it cannot be.
int openDirectory(const std::string& path);
// Creates `name` in the directory with `data` in it. False, with `error` an errno value,
// when the name exists (EEXIST: nothing is touched) or the file could not be written whole
// (what was made of it is removed).
bool createNew(int directory, const std::string& name, const std::string& data, int& error);
// The same, but `name` appears only once complete: the data goes to a temporary file first,
// which then takes the name only if nothing has it.
bool publishNew(int directory, const std::string& name, const std::string& data, int& error);

}  // namespace files
