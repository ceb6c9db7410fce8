// The words of the pictures (data/texts.txt): sections "[name]" of lines, one per picture that
// carries text. Lines starting with '#' are comments; blank lines inside a section are kept
// (poems), blank lines at a section's ends are dropped.
#pragma once

#include <map>
#include <string>
#include <vector>

struct TextSection {
    std::vector<std::string> lines;
    int line = 0;   // where "[name]" stands, for messages
};

struct Texts {
    std::string source;                          // file name, for messages
    std::map<std::string, TextSection> sections;
    // The section's lines, or null.
    const std::vector<std::string>* Find(const std::string& name) const;
};

bool ReadTexts(const std::string& path, Texts& out, std::string& error);
bool ParseTexts(const std::string& text, const std::string& sourceName, Texts& out, std::string& error);
