// Pieces of C++20 that the C++ library of Debian's emscripten (libc++ 14) lacks, added for the
// browser build only (force-included by web/CMakeLists.txt) so that the show's code stays as it
// is. Each is defined only when the library does not have it.
#pragma once

// libxmp's header includes emscripten.h inside its extern "C" block, where the C++ templates of
// em_asm.h cannot be declared: included here first, its guard makes that inclusion empty.
#include <emscripten.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#if defined(_LIBCPP_VERSION) && !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 170000
namespace std {
// from_chars for float in its general format: strtof (correctly rounded, as from_chars is) on a
// copy, refusing what from_chars refuses and strtof takes (leading spaces or '+', hex, "inf").
inline from_chars_result from_chars(const char* first, const char* last, float& value) {
    const std::string text(first, last);
    size_t length = 0;
    if (!text.empty() && text[0] == '-') ++length;
    const bool start = length < text.size() && (isdigit(static_cast<unsigned char>(text[length])) ||
                                                text[length] == '.');
    if (!start) return {first, errc::invalid_argument};
    length = text.find_first_not_of("0123456789-.eE+");
    if (length == std::string::npos) length = text.size();
    const std::string number = text.substr(0, length);
    char* stop = nullptr;
    errno = 0;
    const float parsed = strtof(number.c_str(), &stop);
    if (stop == number.c_str()) return {first, errc::invalid_argument};
    const char* end = first + (stop - number.c_str());
    if (errno == ERANGE) return {end, errc::result_out_of_range};
    value = parsed;
    return {end, errc{}};
}
}  // namespace std
#endif
