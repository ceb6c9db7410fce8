// Token reading and number conversion for the scene text.
#include "scene/tokens.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/failure.h"

namespace {

// The C locale's white space: space, \t, \n, \v, \f, \r.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// from_chars takes no leading '+'; C's conversions do (but not "+-").
std::string_view withoutPlus(std::string_view token) {
    if (token.size() > 1 && token[0] == '+' && token[1] != '-') token.remove_prefix(1);
    return token;
}

}  // namespace

std::optional<std::string_view> TokenStream::next() {
    while (position < text.size() && isSpace(text[position])) ++position;
    if (position >= text.size()) return std::nullopt;
    const size_t start = position;
    while (position < text.size() && !isSpace(text[position])) ++position;
    return text.substr(start, position - start);
}

int TokenStream::lineAt(size_t offset) const {
    int line = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) line += text[i] == '\n';
    return line;
}

void TokenStream::fail(const std::string& why) const {
    FatalError(fileName + ": line " + std::to_string(lineAt(position)) + ": " + why);
}

std::string_view TokenStream::readName(std::string_view what) {
    auto token = next();
    if (!token) fail("the file ends where " + std::string(what) + " should follow");
    return *token;
}

int32_t TokenStream::readInt(std::string_view what) {
    std::string_view token = readName(what);
    const std::string_view digits = withoutPlus(token);
    int32_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        fail("expected an integer for " + std::string(what) + ", found \"" + std::string(token) + "\"");
    return value;
}

float TokenStream::readFloat(std::string_view what) {
    std::string_view token = readName(what);
    const std::string_view digits = withoutPlus(token);
    float value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error == std::errc::result_out_of_range && end == digits.data() + digits.size()) {
        // from_chars refuses what underflows; C's conversion gives the nearest float (a
        // subnormal or zero), and so does this. What overflows stays refused as not finite.
        const std::string copy(digits);
        value = std::strtof(copy.c_str(), nullptr);
        error = std::errc();
    }
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value))
        fail("expected a number for " + std::string(what) + ", found \"" + std::string(token) + "\"");
    return value;
}

bool skipToToken(TokenStream& stream, std::string_view keyword) {
    while (auto token = stream.next())
        if (*token == keyword) return true;
    return false;
}
