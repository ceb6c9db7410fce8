// Reader of the pictures' text file.
#include "tools/forge/pictures/texts.h"

#include <fstream>
#include <sstream>

// The pointer aims into `sections`, so it stays usable only while this Texts and that entry live.
const std::vector<std::string>* Texts::Find(const std::string& name) const {
    auto it = sections.find(name);
    return it == sections.end() ? nullptr : &it->second.lines;
}

bool ReadTexts(const std::string& path, Texts& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    std::stringstream all;
    // The file is read whole in binary mode, so any '\r' before a newline reaches ParseTexts,
    // which strips it.
    all << in.rdbuf();
    return ParseTexts(all.str(), path, out, error);
}

bool ParseTexts(const std::string& text, const std::string& sourceName, Texts& out, std::string& error) {
    // Starts from an empty Texts, so nothing already in `out` mixes into the result.
    out = Texts{};
    out.source = sourceName;
    std::istringstream in(text);
    std::string line;
    TextSection* current = nullptr;
    int number = 0;
    // Drops the blank or whitespace-only lines at a section's end; blank lines at its start are
    // skipped as they arrive.
    auto trimEnds = [](TextSection* s) {
        if (!s) return;
        while (!s->lines.empty() && s->lines.back().find_first_not_of(" \t") == std::string::npos) s->lines.pop_back();
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only a '#' in the very first column makes a comment line.
        if (!line.empty() && line[0] == '#') continue;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
        if (!line.empty() && line[0] == '[') {
            const size_t close = line.find(']');
            const std::string name = close == std::string::npos ? "" : line.substr(1, close - 1);
            // A heading must end at its first ']': "[intro]" passes, while "[a] b", "[]" and "[a"
            // fail.
            if (close != line.size() - 1 || name.empty() || name.find_first_of(" \t[") != std::string::npos) {
                error = sourceName + ":" + std::to_string(number) + ": a section heading is \"[name]\" alone on its line";
                return false;
            }
            // The section being left is finished before the next one starts.
            trimEnds(current);
            // try_emplace keeps the first section of a name, so the message can cite that
            // section's line.
            auto [it, fresh] = out.sections.try_emplace(name);
            if (!fresh) {
                error = sourceName + ":" + std::to_string(number) + ": section [" + name +
                        "] given twice (first at line " + std::to_string(it->second.line) + ")";
                return false;
            }
            current = &it->second;
            current->line = number;
            continue;
        }
        if (!current) {
            if (line.empty()) continue;
            error = sourceName + ":" + std::to_string(number) + ": text before the first \"[name]\" heading";
            return false;
        }
        if (current->lines.empty() && line.empty()) continue;   // leading blank lines
        current->lines.push_back(line);
    }
    // The last section never meets another heading, so it is trimmed here.
    trimEnds(current);
    return true;
}
