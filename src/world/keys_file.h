#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "world/step.h"

// The ".keys" format: which keys are held for how many entity steps. One line per run of
// steps, "COUNT [KEY...]", keys by name; '#' starts a comment; blank lines are skipped.
// brimvale-sim replays it, the contact sheet plays levels with it, recordings write it.
namespace keysfile {

// The names a script may use, in the order they are written: the player's controls and
// the skip-level chord.
struct KeyName {
    const char* name;
    int code;
};
const std::vector<KeyName>& keyNames();
// False when the name is not one of keyNames().
bool keyCode(const std::string& name, int& code);
// Null when the key has no name in the format.
const char* keyName(int code);

// The largest count of steps a script (or the simulator's --steps) may ask for: what the
// level's tick counter can hold. The lighting steps of a recording are bounded alike.
constexpr long long kMaxSteps = 2147483647LL;
// A count: decimal digits only, at most kMaxSteps.
bool parseCount(const std::string& text, long long& value);
// Whether `steps` entity steps from the tick count `tick` stay within what the level can
// count; if not, `error` says so of the script at `path`.
bool ticksFit(long long tick, long long steps, const std::string& path, std::string& error);

// Some of the named keys, one bit each in keyNames() order: a step's keys in a byte, so that
// a recording of many hours stays small in memory. Keys without a name are left out.
class KeyMask {
  public:
    KeyMask() = default;
    KeyMask(const world::KeySet& keys);  // NOLINT: a key set stands for its mask
    world::KeySet keys() const;
    bool empty() const { return bits_ == 0; }
    bool has(int code) const;
    friend bool operator==(KeyMask a, KeyMask b) { return a.bits_ == b.bits_; }
    friend bool operator!=(KeyMask a, KeyMask b) { return a.bits_ != b.bits_; }
    std::uint8_t bits() const { return bits_; }
    static KeyMask fromBits(std::uint8_t bits);

  private:
    std::uint8_t bits_ = 0;
};

// Keys held for the next `count` entity steps.
struct Segment {
    long long count = 0;
    KeyMask keys;
};

// A lighting step as the game ran it: after how many entity steps since the lighting step
// before it (or since the level began), and the keys it saw when they were not those of the
// entity step before it.
struct Lighting {
    long long after = 0;
    bool ownKeys = false;
    KeyMask keys;
};

// The lighting steps of a recording, in order, at about a byte each (a run of equal steps in a
// few bytes): the game's catch-up loop adds some fifty a second, for hours.
class LightingList {
  public:
    // Adds one step; `times` equal steps without keys of their own at once with pushRun.
    void push(const Lighting& step);
    void pushRun(long long after, long long times);
    // Steps in the list.
    long long size() const { return count_; }
    // After how many entity steps the last step runs (at most kMaxSteps + 1).
    long long reach() const { return reach_; }
    // The bytes it holds.
    std::size_t memory() const { return data_.capacity() + sizeof *this; }
    // Every step, one entry each (for small lists).
    std::vector<Lighting> all() const;

    // Walks the list one step at a time.
    class Reader {
      public:
        explicit Reader(const LightingList& list);
        bool done() const { return left_ == 0; }
        const Lighting& peek() const { return step_; }
        void pop();
        // Moves past the whole run of equal steps the next one starts (ones with keys of their
        // own are runs of one): that step, and how many there are.
        long long popRun(Lighting& step);

      private:
        void load();
        const LightingList& list_;
        std::size_t pos_ = 0;
        bool pendingRead_ = false;
        Lighting step_;
        long long left_ = 0;  // steps of the run in step_ still to come
    };

  private:
    void flush();
    void addReach(long long after, long long times);
    std::vector<std::uint8_t> data_;  // closed runs
    Lighting pending_;                // the run still growing, pendingTimes_ long
    long long pendingTimes_ = 0;
    long long count_ = 0;
    long long reach_ = 0;
};

struct Script {
    std::vector<Segment> segments;
    long long total = 0;  // entity steps in all segments

    // What a recording of the game adds so that its replay is exact: the game's tick count,
    // clock and random sequence run on from level to level, and its catch-up loop places
    // each lighting step by the frame times. A script with any of it is a recording.
    bool recorded = false;
    long long startTick = 0;    // "tick N": the tick count when the level began
    double startClock = 0.0;    // "clock T": the level clock then
    long long randomDraws = 0;  // "random N": numbers drawn from the game's sequence before
    // "lighting A AxN A=KEY+KEY ...": every lighting step, where it ran (AxN: N of them, each
    // A entity steps after the one before). Without it a lighting step follows every second
    // entity step.
    bool lightingGiven = false;
    LightingList lighting;

    // Adds one entity step with `held` held; a run of equal steps stays one segment.
    void append(const world::KeySet& held);
    // Adds a lighting step after the entity steps so far, which saw `held`.
    void appendLighting(const world::KeySet& held);
    // The keys of entity step `index` (from 0); none past the end.
    world::KeySet keysAt(long long index) const;
    // For a script built by append and appendLighting: at least the length of its write().
    std::size_t textBound() const;
    // The bytes it holds in memory.
    std::size_t memory() const;

  private:
    long long lightingMark_ = 0;    // total at the last appended lighting step
    std::size_t segmentText_ = 0;   // write()'s lines of every segment but the last
    std::size_t lightingText_ = 0;  // the most write() gives the lighting steps, but lines
};

// Walks a script one entity step at a time.
class Cursor {
  public:
    explicit Cursor(const Script& script) : script_(script) {}
    // The keys of the next entity step; none once the script has run out.
    const world::KeySet& next();

  private:
    const Script& script_;
    std::size_t segment_ = 0;
    long long used_ = 0;
    world::KeySet current_;
    world::KeySet none_;
};

// Reads a script. On failure `error` says where and what, as
// "PATH:LINE: unknown key \"Jump\"" or "PATH: cannot read the input file".
bool read(const std::string& path, Script& out, std::string& error);
// The same rules on text from a stream; `path` only names it in errors.
bool parse(std::istream& in, const std::string& path, Script& out, std::string& error);
// The script as text: a recording's "tick", "clock" and "random" lines, one "COUNT KEY..."
// line per segment with keys in keyNames() order, then a recording's "lighting" lines. Keys
// without a name are left out.
std::string write(const Script& script);

// The brimvale-sim command that replays the keys file at `keysPath` on the level `name`,
// every word quoted for a POSIX shell, the name after "--" (a level may be called "-rf").
std::string replayCommand(const std::string& name, const std::string& keysPath, bool cells);

}  // namespace keysfile
