#pragma once

#include <string>
#include <vector>

namespace world {

// Every sound the world can ask for. The table below is the one list of them: the sound
// generator makes a file for each row, the build lists the files, the shell plays them and
// the tests check them from it.
enum class Sound { Explosion, Win, Kick, Light, Drain };

struct SoundRow {
    Sound id;
    const char* name;   // the file is sfx/NAME.wav
    double loudnessDb;  // A-weighted over the loudest 100 ms: the generator sets it, the
                        // loudness test holds the file to it
    double maxSeconds;  // the longest the file may play
};

// The blast is the loudest thing in the game, the win fanfare next; the kick and the light
// are one-off actions of about equal weight; the slurp repeats every 0.4 s while the player
// drains darkness, so it sits under them and is no longer than that.
// The build reads the names from these lines (tools/CMakeLists.txt): one row a line.
// clang-format off
inline constexpr SoundRow kSounds[] = {
    {Sound::Explosion, "expl", -9.5, 2.0},
    {Sound::Win, "win", -12.0, 1.5},
    {Sound::Kick, "shoe", -14.5, 0.4},
    {Sound::Light, "pop", -15.5, 0.4},
    {Sound::Drain, "suck", -18.0, 0.4},
};
// clang-format on

const SoundRow& soundRow(Sound id);
// "sfx/NAME.wav", relative to the game's directory.
std::string soundFile(Sound id);

// What a step asks of the shell, in the order it happened: today, sounds to play.
struct Event {
    Sound sound;
    bool operator==(const Event& other) const { return sound == other.sound; }
};
using Events = std::vector<Event>;

}  // namespace world
