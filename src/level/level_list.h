#pragma once

#include <string>
#include <vector>

// Level names and their display titles, read once from "lvls/levels.txt".
struct LevelList {
    std::vector<std::string> names;
    std::vector<std::string> titles;

    std::size_t size() const { return names.size(); }
    // Reads the pairs of lines of the file; a file that cannot be opened leaves the list empty.
    void read(const std::string& path);
    // The same rules on text already in memory.
    void parse(const std::string& text);
};

extern LevelList levelList;
