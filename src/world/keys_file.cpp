#include "world/keys_file.h"

#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>
#include <utility>

#include "platform/files.h"
#include "platform/keys.h"

namespace keysfile {

const std::vector<KeyName>& keyNames() {
    // A key missing here can be neither read nor written, and Recorder does not ask about it.
    // Reordering the entries changes the text that write() gives for the same script.
    static const std::vector<KeyName> names = {{"Left", key::Left},
                                               {"Right", key::Right},
                                               {"Up", key::Up},
                                               {"Down", key::Down},
                                               {"LeftCtrl", key::LeftCtrl},
                                               {"LeftAlt", key::LeftAlt},
                                               {"F3", key::F3},
                                               {"F10", key::F10}};
    return names;
}

bool keyCode(const std::string& name, int& code) {
    for (const KeyName& k : keyNames()) {
        if (name == k.name) {
            code = k.code;
            return true;
        }
    }
    return false;
}

const char* keyName(int code) {
    for (const KeyName& k : keyNames()) {
        if (k.code == code) {
            return k.name;
        }
    }
    return nullptr;
}

bool parseCount(const std::string& text, long long& value) {
    // Ten characters are the length of kMaxSteps, so the sum below stays under 10^10 and cannot
    // overflow before the last comparison. Leading zeros use up places too.
    if (text.empty() || text.size() > 10) {
        return false;
    }
    // The caller's value changes even when the text is refused: "12a" leaves 12 behind.
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return value <= kMaxSteps;
}

bool ticksFit(long long tick, long long steps, const std::string& path, std::string& error) {
    if (tick <= kMaxSteps - steps) {
        return true;
    }
    error = path + ": the tick count would pass what the level can count";
    return false;
}

KeyMask::KeyMask(const world::KeySet& keys) {
    const auto& names = keyNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (keys.count(names[i].code) != 0) {
            bits_ = static_cast<std::uint8_t>(bits_ | (1u << i));
        }
    }
}

world::KeySet KeyMask::keys() const {
    world::KeySet keys;
    const auto& names = keyNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if ((bits_ >> i) & 1u) {
            keys.insert(names[i].code);
        }
    }
    return keys;
}

bool KeyMask::has(int code) const {
    const auto& names = keyNames();
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i].code == code) {
            return ((bits_ >> i) & 1u) != 0;
        }
    }
    return false;
}

KeyMask KeyMask::fromBits(std::uint8_t bits) {
    KeyMask mask;
    mask.bits_ = bits;
    return mask;
}

namespace {

// How a closed run is kept: a step without keys of its own after fewer than kRunTag entity
// steps is its count alone, one byte; anything else a tag and numbers of seven bits a byte.
constexpr std::uint8_t kRunTag = 0xF0;      // then after, times
constexpr std::uint8_t kOwnKeysTag = 0xF1;  // then after, the keys

void putNumber(std::vector<std::uint8_t>& out, unsigned long long n) {
    while (n >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(0x80 | (n & 0x7F)));
        n >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(n));
}

long long getNumber(const std::vector<std::uint8_t>& in, std::size_t& pos) {
    unsigned long long n = 0;
    for (int shift = 0; pos < in.size(); shift += 7) {
        const std::uint8_t b = in[pos++];
        n |= static_cast<unsigned long long>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) {
            break;
        }
    }
    return static_cast<long long>(n);
}

std::size_t digits(long long n) {
    std::size_t d = 1;
    for (; n >= 10; n /= 10) {
        d += 1;
    }
    return d;
}

// The key names as write() joins them: each after `gap` (" " on a segment's line, "+" but
// before the first in a lighting step's).
std::size_t namesText(KeyMask keys) {
    std::size_t n = 0;
    for (const KeyName& k : keyNames()) {
        if (keys.has(k.code)) {
            n += 1 + std::char_traits<char>::length(k.name);
        }
    }
    return n;
}

std::size_t segmentText(const Segment& s) {
    return digits(s.count) + namesText(s.keys) + 1;
}

}  // namespace

void LightingList::addReach(long long after, long long times) {
    // Past the most entity steps a script may have, the sum stops: it is too far either way.
    constexpr long long kFar = kMaxSteps + 1;
    reach_ = after > 0 && times > (kFar - reach_) / after ? kFar : reach_ + after * times;
    reach_ = reach_ > kFar ? kFar : reach_;
}

void LightingList::push(const Lighting& step) {
    count_ += 1;
    addReach(step.after, 1);
    if (pendingTimes_ > 0 && !step.ownKeys && !pending_.ownKeys && pending_.after == step.after) {
        pendingTimes_ += 1;
        return;
    }
    flush();
    pending_ = step;
    if (!step.ownKeys) {
        pending_.keys = KeyMask();
    }
    pendingTimes_ = 1;
}

void LightingList::pushRun(long long after, long long times) {
    if (times <= 0) {
        return;
    }
    count_ += times;
    addReach(after, times);
    if (pendingTimes_ > 0 && !pending_.ownKeys && pending_.after == after) {
        pendingTimes_ += times;
        return;
    }
    flush();
    pending_ = Lighting{after, false, KeyMask()};
    pendingTimes_ = times;
}

void LightingList::flush() {
    if (pendingTimes_ == 0) {
        return;
    }
    if (pending_.ownKeys) {
        data_.push_back(kOwnKeysTag);
        putNumber(data_, static_cast<unsigned long long>(pending_.after));
        data_.push_back(pending_.keys.bits());
    } else if (pending_.after < kRunTag && pendingTimes_ <= 2) {
        data_.insert(data_.end(), static_cast<std::size_t>(pendingTimes_),
                     static_cast<std::uint8_t>(pending_.after));
    } else {
        data_.push_back(kRunTag);
        putNumber(data_, static_cast<unsigned long long>(pending_.after));
        putNumber(data_, static_cast<unsigned long long>(pendingTimes_));
    }
    pendingTimes_ = 0;
}

std::vector<Lighting> LightingList::all() const {
    std::vector<Lighting> steps;
    for (Reader r(*this); !r.done(); r.pop()) {
        steps.push_back(r.peek());
    }
    return steps;
}

LightingList::Reader::Reader(const LightingList& list) : list_(list) {
    load();
}

void LightingList::Reader::load() {
    const std::vector<std::uint8_t>& data = list_.data_;
    if (pos_ < data.size()) {
        const std::uint8_t tag = data[pos_++];
        step_ = Lighting();
        left_ = 1;
        if (tag == kOwnKeysTag) {
            step_.after = getNumber(data, pos_);
            step_.ownKeys = true;
            step_.keys = KeyMask::fromBits(pos_ < data.size() ? data[pos_++] : 0);
        } else if (tag == kRunTag) {
            step_.after = getNumber(data, pos_);
            left_ = getNumber(data, pos_);
        } else {
            step_.after = tag;
        }
    } else if (!pendingRead_ && list_.pendingTimes_ > 0) {
        pendingRead_ = true;
        step_ = list_.pending_;
        left_ = list_.pendingTimes_;
    } else {
        left_ = 0;
    }
}

void LightingList::Reader::pop() {
    left_ -= 1;
    if (left_ <= 0) {
        load();
    }
}

long long LightingList::Reader::popRun(Lighting& step) {
    step = step_;
    long long times = left_;
    load();
    while (!step.ownKeys && !done() && !step_.ownKeys && step_.after == step.after) {
        times += left_;
        load();
    }
    return times;
}

void Script::append(const world::KeySet& held) {
    const KeyMask keys(held);
    if (segments.empty() || segments.back().keys != keys) {
        if (!segments.empty()) {
            segmentText_ += segmentText(segments.back());
        }
        segments.push_back(Segment{0, keys});
    }
    segments.back().count += 1;
    total += 1;
}

void Script::appendLighting(const world::KeySet& held) {
    Lighting l;
    l.after = total - lightingMark_;
    const KeyMask keys(held);
    const KeyMask before = segments.empty() || total == 0 ? KeyMask() : segments.back().keys;
    if (keys != before) {
        l.ownKeys = true;
        l.keys = keys;
    }
    lighting.push(l);
    lightingText_ += 1 + digits(l.after) + (l.ownKeys ? 1 + namesText(keys) : 0);
    lightingMark_ = total;
    lightingGiven = true;
    recorded = true;
}

world::KeySet Script::keysAt(long long index) const {
    for (const Segment& s : segments) {
        if (index < s.count) {
            return s.keys.keys();
        }
        index -= s.count;
    }
    return {};
}

std::size_t Script::textBound() const {
    // "tick", "clock" and "random" lines with the longest numbers they take.
    std::size_t n = recorded ? 96 : 0;
    n += segmentText_ + (segments.empty() ? 0 : segmentText(segments.back()));
    if (lightingGiven) {
        // Twenty entries a line, each line "lighting" and its end.
        const auto lines = static_cast<std::size_t>(lighting.size() / 20 + 1);
        n += lightingText_ + lines * 9;
    }
    return n;
}

std::size_t Script::memory() const {
    return sizeof *this + segments.capacity() * sizeof(Segment) + lighting.memory() -
           sizeof lighting;
}

const world::KeySet& Cursor::next() {
    const auto& segments = script_.segments;
    while (segment_ < segments.size() && used_ >= segments[segment_].count) {
        segment_ += 1;
        used_ = 0;
    }
    if (segment_ >= segments.size()) {
        return none_;
    }
    if (used_ == 0) {
        current_ = segments[segment_].keys.keys();
    }
    used_ += 1;
    return current_;
}

namespace {

// "KEY+KEY..." (or nothing) into a key set.
bool parseKeyList(const std::string& text, world::KeySet& keys, std::string& bad) {
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t plus = text.find('+', from);
        if (plus == std::string::npos) {
            // The last name runs to the end of the text, which puts `from` past the end and closes
            // the loop. Empty text gives no keys and succeeds.
            plus = text.size();
        }
        const std::string name = text.substr(from, plus - from);
        int code = 0;
        if (!keyCode(name, code)) {
            bad = name;
            return false;
        }
        keys.insert(code);
        from = plus + 1;
    }
    return true;
}

// A clock value as written: a finite decimal number, 0 or more.
bool parseClock(const std::string& text, double& value) {
    std::istringstream in(text);
    // The classic locale keeps the point as the decimal sign, whatever the global locale says.
    in.imbue(std::locale::classic());
    in >> value;
    // The number must fill the whole word, so "1.5s" is refused. fail() has to be asked before
    // peek(), which sets the fail state itself once the end has been reached.
    return !in.fail() && in.peek() == std::char_traits<char>::eof() && std::isfinite(value) &&
           value >= 0.0;
}

// The lines a recording adds. False with `error` set when the line is one of them and wrong;
// `handled` says whether it was one of them.
bool parseRecordingLine(const std::string& word, std::istringstream& words, Script& out,
                        const std::string& where, bool& handled, std::string& error) {
    handled = true;
    std::string value;
    if (word == "tick" || word == "random") {
        long long n = 0;
        if (!(words >> value) || !parseCount(value, n) || (words >> value)) {
            error = where + "malformed line: \"" + word + "\" takes one count";
            return false;
        }
        (word == "tick" ? out.startTick : out.randomDraws) = n;
    } else if (word == "clock") {
        if (!(words >> value) || !parseClock(value, out.startClock) || (words >> value)) {
            error = where + "malformed line: \"clock\" takes one time in seconds";
            return false;
        }
    } else if (word == "lighting") {
        out.lightingGiven = true;
        while (words >> value) {
            Lighting l;
            const std::size_t eq = value.find('=');
            // "AxN": N lighting steps, each A entity steps after the one before.
            const std::size_t x = value.find('x');
            long long times = 1;
            const bool run = x != std::string::npos && eq == std::string::npos;
            if (!parseCount(value.substr(0, run ? x : eq), l.after) ||
                (run && !parseCount(value.substr(x + 1), times)) ||
                out.lighting.size() > kMaxSteps - times) {
                error = where + "malformed lighting step \"" + value + "\"";
                return false;
            }
            if (run) {
                out.lighting.pushRun(l.after, times);
                continue;
            }
            if (eq != std::string::npos) {
                l.ownKeys = true;
                std::string bad;
                world::KeySet keys;
                if (!parseKeyList(value.substr(eq + 1), keys, bad)) {
                    error = where + "unknown key \"" + bad + "\"";
                    return false;
                }
                l.keys = keys;
            }
            out.lighting.push(l);
        }
    } else {
        handled = false;
        return true;
    }
    out.recorded = true;
    return true;
}

}  // namespace

bool parse(std::istream& in, const std::string& path, Script& out, std::string& error) {
    out = Script();
    std::string line;
    int number = 0;
    // Each lighting line and how many entity steps its last lighting step comes after: the game
    // runs no lighting step past the entity steps it recorded.
    std::vector<std::pair<int, long long>> lightingLines;
    while (std::getline(in, line)) {
        number += 1;
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream words(line);
        std::string word;
        if (!(words >> word)) {
            continue;  // blank or only a comment
        }
        const std::string where = path + ":" + std::to_string(number) + ": ";
        bool handled = false;
        const long long lightingBefore = out.lighting.size();
        if (!parseRecordingLine(word, words, out, where, handled, error)) {
            return false;
        }
        if (handled) {
            if (out.lighting.size() > lightingBefore) {
                lightingLines.emplace_back(number, out.lighting.reach());
            }
            continue;
        }
        Segment segment;
        if (!parseCount(word, segment.count)) {
            error = where + "malformed line: expected a step count, found \"" + word + "\"";
            return false;
        }
        world::KeySet keys;
        while (words >> word) {
            int code = 0;
            if (!keyCode(word, code)) {
                error = where + "unknown key \"" + word + "\"";
                return false;
            }
            keys.insert(code);
        }
        segment.keys = keys;
        out.total += segment.count;
        if (out.total > kMaxSteps) {
            error = where + "malformed line: more steps than can be run";
            return false;
        }
        out.segments.push_back(segment);
    }
    if (in.bad()) {
        error = path + ": cannot read the input file";
        return false;
    }
    for (const auto& [at, after] : lightingLines) {
        if (after > out.total) {
            error = path + ":" + std::to_string(at) + ": a lighting step after entity step " +
                    std::to_string(after) + ", past the last of " + std::to_string(out.total);
            return false;
        }
    }
    return true;
}

bool read(const std::string& path, Script& out, std::string& error) {
    // Only a regular file of sensible size: a device or a pipe in its place never ends.
    std::string text;
    if (!files::readFile(path, files::kKeysLimit, text)) {
        error = path + ": cannot read the input file";
        return false;
    }
    std::istringstream file(text);
    return parse(file, path, out, error);
}

std::string write(const Script& script) {
    std::string text;
    if (script.recorded) {
        char clock[40];
        std::snprintf(clock, sizeof clock, "%.17g", script.startClock);
        text += "tick " + std::to_string(script.startTick) + "\nclock " + clock + "\nrandom " +
                std::to_string(script.randomDraws) + "\n";
    }
    for (const Segment& s : script.segments) {
        text += std::to_string(s.count);
        for (const KeyName& k : keyNames()) {
            if (s.keys.has(k.code)) {
                text += ' ';
                text += k.name;
            }
        }
        text += '\n';
    }
    if (script.lightingGiven) {
        // Runs of three or more equal steps as "AxN", and twenty entries a line.
        constexpr int kPerLine = 20;
        int onLine = 0;
        const auto entry = [&](const std::string& token) {
            if (onLine == kPerLine) {
                text += "\nlighting";
                onLine = 0;
            }
            onLine += 1;
            text += ' ' + token;
        };
        text += "lighting";
        for (LightingList::Reader r(script.lighting); !r.done();) {
            Lighting l;
            const long long times = r.popRun(l);
            if (!l.ownKeys && times >= 3) {
                entry(std::to_string(l.after) + 'x' + std::to_string(times));
                continue;
            }
            std::string token = std::to_string(l.after);
            if (l.ownKeys) {
                token += '=';
                bool first = true;
                for (const KeyName& k : keyNames()) {
                    if (l.keys.has(k.code)) {
                        token += first ? "" : "+";
                        token += k.name;
                        first = false;
                    }
                }
            }
            for (long long i = 0; i < times; ++i) {
                entry(token);
            }
        }
        text += '\n';
    }
    return text;
}

namespace {

// As it is where that is safe, otherwise in single quotes, each of its own as '\''.
std::string shellWord(const std::string& text) {
    bool plain = !text.empty();
    for (char c : text) {
        plain =
            plain && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string("_-./:=@%+,").find(c) != std::string::npos);
    }
    if (plain) {
        return text;
    }
    std::string quoted = "'";
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

}  // namespace

std::string replayCommand(const std::string& name, const std::string& keysPath, bool cells) {
    return "brimvale-sim --input " + shellWord(keysPath) + (cells ? " --cells" : "") + " -- " +
           shellWord(name);
}

}  // namespace keysfile
