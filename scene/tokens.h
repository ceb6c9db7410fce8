// The scene text as a stream of white-space separated tokens, with C-style number conversions.
// Every read that cannot be satisfied ends the load with a message naming the file and line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TokenStream {
    std::string_view text;
    std::string fileName;  // for messages only
    size_t position = 0;

    TokenStream(std::string_view text, std::string_view fileName) : text(text), fileName(fileName) {}

    std::optional<std::string_view> next();  // the next token, or nullopt at the end of the text
    // An optional sign and decimal digits, within 32 bits.
    int32_t readInt(std::string_view what);
    // A finite decimal floating-point number, rounded to single precision.
    float readFloat(std::string_view what);
    // Everything up to the next white space.
    std::string_view readName(std::string_view what);

    size_t mark() const { return position; }
    void restore(size_t mark) { position = mark; }
    void rewind() { position = 0; }

    int lineAt(size_t offset) const;  // 1-based line of a byte offset
    [[noreturn]] void fail(const std::string& why) const;  // "<file>: line N: why"
};

// Reads tokens up to and including one equal to keyword: true, or false at the end of the text.
bool skipToToken(TokenStream& stream, std::string_view keyword);
