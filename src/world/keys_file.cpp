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
    if (text.empty() || text.size() > 10) {
        return false;
    }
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

void Script::append(const world::KeySet& held) {
    if (segments.empty() || segments.back().keys != held) {
        segments.push_back(Segment{0, held});
    }
    segments.back().count += 1;
    total += 1;
}

void Script::appendLighting(const world::KeySet& held) {
    Lighting l;
    l.after = total - lightingMark_;
    const world::KeySet none;
    const world::KeySet& before = segments.empty() || total == 0 ? none : segments.back().keys;
    if (held != before) {
        l.ownKeys = true;
        l.keys = held;
    }
    lighting.push_back(l);
    lightingMark_ = total;
    lightingGiven = true;
    recorded = true;
}

world::KeySet Script::keysAt(long long index) const {
    for (const Segment& s : segments) {
        if (index < s.count) {
            return s.keys;
        }
        index -= s.count;
    }
    return {};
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
    used_ += 1;
    return segments[segment_].keys;
}

namespace {

// "KEY+KEY..." (or nothing) into a key set.
bool parseKeyList(const std::string& text, world::KeySet& keys, std::string& bad) {
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t plus = text.find('+', from);
        if (plus == std::string::npos) {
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
    in.imbue(std::locale::classic());
    in >> value;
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
                static_cast<long long>(out.lighting.size()) + times > kMaxLightingSteps) {
                error = where + "malformed lighting step \"" + value + "\"";
                return false;
            }
            if (run) {
                out.lighting.insert(out.lighting.end(), static_cast<std::size_t>(times), l);
                continue;
            }
            if (eq != std::string::npos) {
                l.ownKeys = true;
                std::string bad;
                if (!parseKeyList(value.substr(eq + 1), l.keys, bad)) {
                    error = where + "unknown key \"" + bad + "\"";
                    return false;
                }
            }
            out.lighting.push_back(l);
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
    long long lightingAt = 0;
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
        const std::size_t lightingBefore = out.lighting.size();
        if (!parseRecordingLine(word, words, out, where, handled, error)) {
            return false;
        }
        if (handled) {
            for (std::size_t j = lightingBefore; j < out.lighting.size(); ++j) {
                lightingAt += out.lighting[j].after;
            }
            if (out.lighting.size() > lightingBefore) {
                lightingLines.emplace_back(number, lightingAt);
            }
            continue;
        }
        Segment segment;
        if (!parseCount(word, segment.count)) {
            error = where + "malformed line: expected a step count, found \"" + word + "\"";
            return false;
        }
        while (words >> word) {
            int code = 0;
            if (!keyCode(word, code)) {
                error = where + "unknown key \"" + word + "\"";
                return false;
            }
            segment.keys.insert(code);
        }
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
            if (s.keys.count(k.code) != 0) {
                text += ' ';
                text += k.name;
            }
        }
        text += '\n';
    }
    if (script.lightingGiven) {
        // Runs of equal steps as "AxN", and twenty entries a line.
        constexpr int kPerLine = 20;
        const std::vector<Lighting>& list = script.lighting;
        int onLine = 0;
        text += "lighting";
        for (std::size_t j = 0; j < list.size();) {
            const Lighting& l = list[j];
            std::size_t same = 1;
            while (!l.ownKeys && j + same < list.size() && !list[j + same].ownKeys &&
                   list[j + same].after == l.after) {
                same += 1;
            }
            if (onLine == kPerLine) {
                text += "\nlighting";
                onLine = 0;
            }
            onLine += 1;
            text += ' ' + std::to_string(l.after);
            if (same >= 3) {
                text += 'x' + std::to_string(same);
                j += same;
                continue;
            }
            j += 1;
            if (l.ownKeys) {
                text += '=';
                bool first = true;
                for (const KeyName& k : keyNames()) {
                    if (l.keys.count(k.code) != 0) {
                        text += first ? "" : "+";
                        text += k.name;
                        first = false;
                    }
                }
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
