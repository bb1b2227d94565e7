#include "level/level_list.h"

#include "platform/files.h"

LevelList levelList;

namespace {

// Reads lines the way a text stream does: a read at the end of the text finds nothing and
// stops further reads, and a read on a stopped stream leaves the line as it was.
struct LineReader {
    const std::string& text;
    std::size_t pos = 0;
    bool good = true;

    void getline(std::string& line) {
        if (!good) {
            return;
        }
        line.clear();
        if (pos >= text.size()) {
            good = false;
            return;
        }
        const std::size_t lf = text.find('\n', pos);
        if (lf == std::string::npos) {
            line.assign(text, pos, std::string::npos);
            pos = text.size();
            good = false;
        } else {
            line.assign(text, pos, lf - pos);
            pos = lf + 1;
        }
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
    }
};

}  // namespace

void LevelList::parse(const std::string& text) {
    LineReader reader{text};
    std::string line;
    while (reader.good) {
        reader.getline(line);
        if (line.empty()) {
            continue;
        }
        names.push_back(line);
        reader.getline(line);
        titles.push_back(line);
    }
}

void LevelList::read(const std::string& path) {
    // Anything but a regular file reads as a missing list; past the size limit, the lines
    // that end within it are the list.
    std::string content;
    bool cut = false;
    if (files::readHead(path, files::kLevelListLimit, content, cut)) {
        if (cut) {
            content.erase(content.rfind('\n') + 1);
        }
        parse(content);
    }
}
