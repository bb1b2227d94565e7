// The workshop's judge, run in a worker of the editor page: a level source compiled as
// brimvale-map compiles it, the map checker's findings, and the solver's verdict.

#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "map_format.h"
#include "platform/platform.h"
#include "platform/scripted.h"
#include "solver.h"

namespace {

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string list(const std::vector<std::string>& lines) {
    std::string out = "[";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += (i == 0 ? "" : ", ") + jsonString(lines[i]);
    }
    return out + "]";
}

// The source compiled into lvls/judge.tga, where the checker and the solver read it.
bool store(const char* text, std::string& error) {
    content::MapSource source;
    if (!content::parseSource(text != nullptr ? text : "", source, error)) {
        return false;
    }
    if (!content::writeFile("lvls/judge.tga", content::encodeTga(content::compile(source)))) {
        error = "the level could not be stored";
        return false;
    }
    return true;
}

std::string answer;

}  // namespace

extern "C" {

// {"error": ...} for a source that does not parse, else {"facts": [...], "warnings": [...]}
// as brimvale-map check prints them for the compiled picture.
EMSCRIPTEN_KEEPALIVE const char* brimvale_check(const char* text) {
    std::string error;
    content::CheckReport report;
    if (!store(text, error)) {
        answer = "{\"error\": " + jsonString(error) + "}";
    } else if (!content::checkFile("lvls/judge.tga", false, report)) {
        answer = "{\"error\": \"the compiled level cannot be read\"}";
    } else {
        answer =
            "{\"facts\": " + list(report.facts) + ", \"warnings\": " + list(report.warnings) + "}";
    }
    return answer.c_str();
}

// The solver's report as brimvale-solve prints it, or {"error": ...}.
EMSCRIPTEN_KEEPALIVE const char* brimvale_solve(const char* text) {
    std::string error;
    solver::Report report;
    if (!store(text, error)) {
        answer = "{\"error\": " + jsonString(error) + "}";
    } else if (!solver::solve("judge", report)) {
        answer = "{\"error\": \"the solver cannot load the level\"}";
    } else {
        answer = solver::reportJson(report);
    }
    return answer.c_str();
}

}  // extern "C"

int main() {
    static platform::ScriptedBackend backend;
    platform::setBackend(&backend);
    platform::setMessageSink([](const std::string&) {});
    mkdir("lvls", 0755);
    return 0;
}
