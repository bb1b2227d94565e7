#pragma once

#include <cstddef>
#include <string>

// What must hold for any input bytes, shared by the fuzz targets and the unit test that
// replays their corpora and past findings. Each returns an empty string when all is well,
// otherwise a short description of what broke.
namespace fuzzcheck {

// platform::decodeTga on a map or texture file held in memory.
std::string tgaDecoding(const unsigned char* data, std::size_t size);
// The texture loader's path: the file read from disk by platform::readImage, and
// platform::scaleToPowerOfTwo on an arbitrary picture built from the bytes.
std::string textureDecoding(const unsigned char* data, std::size_t size);
// LevelList::parse against the line rules of a plain text stream.
std::string levelListParsing(const unsigned char* data, std::size_t size);
// Level::load of the bytes as a map picture, then a few entity and lighting steps.
std::string mapLoading(const unsigned char* data, std::size_t size);

// keysfile::parse of the bytes; a script it accepts is written and read back to the very same
// script, and written again to the very same text.
std::string keysFileRoundTrip(const unsigned char* data, std::size_t size);
// The game's catch-up loop on a small level with frame lengths and key changes (also between
// the steps of a pass) from the bytes, recorded; the recording, written and read back,
// replays to the state the loop reached.
std::string recordingReplay(const unsigned char* data, std::size_t size);

}  // namespace fuzzcheck
