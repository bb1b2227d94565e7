#include "world/keys_file.h"

#include <fstream>
#include <sstream>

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

void Script::append(const world::KeySet& held) {
    if (segments.empty() || segments.back().keys != held) {
        segments.push_back(Segment{0, held});
    }
    segments.back().count += 1;
    total += 1;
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

bool parse(std::istream& in, const std::string& path, Script& out, std::string& error) {
    out = Script();
    std::string line;
    int number = 0;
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
    return true;
}

bool read(const std::string& path, Script& out, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = path + ": cannot read the input file";
        return false;
    }
    return parse(file, path, out, error);
}

std::string write(const Script& script) {
    std::string text;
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
    return text;
}

}  // namespace keysfile
