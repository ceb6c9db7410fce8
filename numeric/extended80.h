// X87Float, the type of the scene set-up arithmetic that is done in the x87's extended
// precision (64-bit significand, round to nearest even), and Extended80, the same arithmetic in
// software for targets without the x87 (WebAssembly) or, with RU99_SOFT_X87, natively to check
// it against the real one.
//
// Extended80 holds an IEEE binary128 value (113-bit significand, the same exponent range as the
// x87's 80-bit format) and rounds it to a 64-bit significand, ties to even, after every
// operation. The binary128 operation is itself rounded; where that lands exactly on a halfway
// point of the 64-bit grid, the operation's exact error decides, so + - * / and the square root
// round once, as the x87 does. The elementary functions are computed in binary128 and rounded.
// Values are kept in the x87's range, subnormals included (both formats' subnormals have their
// last bit 49 places apart); only the x87's unnormals and pseudo-NaNs, which no operation
// makes, have no counterpart.
#pragma once

#include <cmath>
#include <cstdint>
#include <bit>
#include <type_traits>

#if defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 113
#define RU99_EXTENDED80_LONG_DOUBLE 1  // long double is binary128 (WebAssembly, AArch64 Linux)
#elif defined(__SIZEOF_FLOAT128__) && defined(__GNUC__) && !defined(__clang__)
#define RU99_EXTENDED80_FLOAT128 1  // GCC's __float128; the functions need libquadmath
#include <quadmath.h>
#endif

#if defined(RU99_EXTENDED80_LONG_DOUBLE) || defined(RU99_EXTENDED80_FLOAT128)

class Extended80 {
public:
#if defined(RU99_EXTENDED80_LONG_DOUBLE)
    using Binary128 = long double;
#else
    using Binary128 = __float128;
#endif

    constexpr Extended80() = default;
    // From any arithmetic type, as a conversion to long double: exact from integers up to 64
    // bits, float and double; rounded from a wider floating type.
    template <class T, class = std::enable_if_t<std::is_arithmetic_v<T> || std::is_same_v<T, Binary128>>>
    constexpr Extended80(T value) : value_(FromArithmetic(value)) {}

    // The value rounded to 64 significant bits, ties to even.
    static constexpr Extended80 FromBinary128(Binary128 value) { return Raw(Round(value)); }
    constexpr Binary128 Value() const { return value_; }

    template <class T, class = std::enable_if_t<std::is_arithmetic_v<T>>>
    constexpr explicit operator T() const {
        return static_cast<T>(value_);
    }

    // The four operations and the square root round once, as the x87 does: the binary128
    // result decides, except where it lies exactly halfway between two 64-bit values; there
    // the sign of its own rounding error (computed exactly, only then) says which way the exact
    // result lies.
    friend constexpr Extended80 operator+(Extended80 a, Extended80 b) { return Sum(a.value_, b.value_); }
    friend constexpr Extended80 operator-(Extended80 a, Extended80 b) { return Sum(a.value_, -b.value_); }
    friend constexpr Extended80 operator*(Extended80 a, Extended80 b) {
        const Binary128 p = a.value_ * b.value_;
        return Raw(Round(p, [&] { return Fma(a.value_, b.value_, -p); }));
    }
    friend constexpr Extended80 operator/(Extended80 a, Extended80 b) {
        const Binary128 q = a.value_ / b.value_;
        // a - q b is exact; the exact quotient is q + (a - q b) / b.
        return Raw(Round(q, [&] {
            const Binary128 r = Fma(-q, b.value_, a.value_);
            return b.value_ < 0 ? -r : r;
        }));
    }
    friend Extended80 Sqrt(Extended80 x) {
        const Binary128 s = SqrtOf(x.value_);
        return Raw(Round(s, [&] { return Fma(-s, s, x.value_); }));
    }
    friend constexpr Extended80 operator-(Extended80 a) { return Raw(-a.value_); }
    friend constexpr Extended80 operator+(Extended80 a) { return a; }
    constexpr Extended80& operator+=(Extended80 b) { return *this = *this + b; }
    constexpr Extended80& operator-=(Extended80 b) { return *this = *this - b; }
    constexpr Extended80& operator*=(Extended80 b) { return *this = *this * b; }
    constexpr Extended80& operator/=(Extended80 b) { return *this = *this / b; }

    friend constexpr bool operator==(Extended80 a, Extended80 b) { return a.value_ == b.value_; }
    friend constexpr bool operator!=(Extended80 a, Extended80 b) { return a.value_ != b.value_; }
    friend constexpr bool operator<(Extended80 a, Extended80 b) { return a.value_ < b.value_; }
    friend constexpr bool operator<=(Extended80 a, Extended80 b) { return a.value_ <= b.value_; }
    friend constexpr bool operator>(Extended80 a, Extended80 b) { return a.value_ > b.value_; }
    friend constexpr bool operator>=(Extended80 a, Extended80 b) { return a.value_ >= b.value_; }

    // Rounds a binary128 value to a 64-bit significand, ties to even: the low 49 of its 112
    // stored fraction bits are cleared, rounding up past half (or at half when the kept part
    // is odd). The carry may run into the exponent, which is then right (and infinity at the
    // top of the range). Infinities and NaNs are left alone.
    static constexpr Binary128 Round(Binary128 value) {
        return Round(value, [] { return Binary128(0); });
    }
    // The same for the binary128 rounding `value` of an exact result; at a halfway point
    // `error()` gives a number of the sign of the exact result minus `value` (0: the result is
    // exactly there, a true tie).
    template <class Error>
    static constexpr Binary128 Round(Binary128 value, Error error) {
        static_assert(sizeof(Binary128) == 16);
        unsigned __int128 bits = std::bit_cast<unsigned __int128>(value);
        constexpr int kExponentShift = 112;
        if (((bits >> kExponentShift) & 0x7fff) == 0x7fff) return value;
        constexpr unsigned __int128 kDropped = (unsigned __int128)1 << 49;
        constexpr unsigned __int128 kHalf = kDropped >> 1;
        const unsigned __int128 low = bits & (kDropped - 1);
        bits -= low;
        bool up = low > kHalf;
        if (low == kHalf) {
            const Binary128 beyond = error();
            up = beyond == 0 ? (bits & kDropped) != 0 : (beyond > 0) == (value > 0);
        }
        if (up) bits += kDropped;
        return std::bit_cast<Binary128>(bits);
    }

private:
    static constexpr Extended80 Sum(Binary128 a, Binary128 b) {
        const Binary128 s = a + b;
        return Raw(Round(s, [&] {  // the exact error of s (Knuth's two-sum)
            const Binary128 bPart = s - a, aPart = s - bPart;
            return (a - aPart) + (b - bPart);
        }));
    }
#if defined(RU99_EXTENDED80_LONG_DOUBLE)
    static Binary128 Fma(Binary128 a, Binary128 b, Binary128 c) { return std::fma(a, b, c); }
    static Binary128 SqrtOf(Binary128 x) { return std::sqrt(x); }
#else
    static Binary128 Fma(Binary128 a, Binary128 b, Binary128 c) { return fmaq(a, b, c); }
    static Binary128 SqrtOf(Binary128 x) { return sqrtq(x); }
#endif
    static constexpr Extended80 Raw(Binary128 value) {
        Extended80 result;
        result.value_ = value;
        return result;
    }
    template <class T>
    static constexpr Binary128 FromArithmetic(T value) {
        if constexpr (std::is_floating_point_v<T> && sizeof(T) <= sizeof(double))
            return Binary128(value);
        else if constexpr (std::is_integral_v<T> && sizeof(T) <= 8)
            return Binary128(value);
        else
            return Round(Binary128(value));
    }

    Binary128 value_ = 0;
};

Extended80 Sqrt(Extended80 x);

// The elementary functions: binary128 results rounded to 64 bits (the nearest value nearly
// always; the C library's long double functions are within an ulp of it, not always the same).
#if defined(RU99_EXTENDED80_LONG_DOUBLE)
#define RU99_EXTENDED80_FUNCTION(name, libname) \
    inline Extended80 name(Extended80 x) { return Extended80::FromBinary128(std::libname(x.Value())); }
#else
#define RU99_EXTENDED80_FUNCTION(name, libname) \
    inline Extended80 name(Extended80 x) { return Extended80::FromBinary128(libname##q(x.Value())); }
#endif
RU99_EXTENDED80_FUNCTION(Sin, sin)
RU99_EXTENDED80_FUNCTION(Cos, cos)
RU99_EXTENDED80_FUNCTION(Asin, asin)
RU99_EXTENDED80_FUNCTION(Atan, atan)
#undef RU99_EXTENDED80_FUNCTION

inline Extended80 Fabs(Extended80 x) { return Extended80::FromBinary128(x.Value() < 0 ? -x.Value() : x.Value()); }

#if defined(RU99_EXTENDED80_LONG_DOUBLE)
inline Extended80 Atan2(Extended80 y, Extended80 x) { return Extended80::FromBinary128(std::atan2(y.Value(), x.Value())); }
inline Extended80 Pow(Extended80 x, Extended80 y) { return Extended80::FromBinary128(std::pow(x.Value(), y.Value())); }
inline long long LlRint(Extended80 x) { return std::llrint(x.Value()); }
#else
inline Extended80 Atan2(Extended80 y, Extended80 x) { return Extended80::FromBinary128(atan2q(y.Value(), x.Value())); }
inline Extended80 Pow(Extended80 x, Extended80 y) { return Extended80::FromBinary128(powq(x.Value(), y.Value())); }
inline long long LlRint(Extended80 x) { return llrintq(x.Value()); }
#endif

#endif  // Extended80

// The x87 set-up arithmetic: the processor's extended precision where there is one (unless
// RU99_SOFT_X87 asks for the software one), Extended80 where binary128 is at hand, and double
// elsewhere.
#if (defined(__x86_64__) || defined(__i386__)) && !defined(RU99_SOFT_X87)
using X87Float = long double;
#define RU99_X87_IS_LONG_DOUBLE 1
#elif defined(RU99_EXTENDED80_LONG_DOUBLE) || defined(RU99_EXTENDED80_FLOAT128)
using X87Float = Extended80;
#define RU99_X87_IS_EXTENDED80 1
#else
using X87Float = double;
#endif

// The elementary functions on X87Float, whatever it is: the C library's long double (or
// double) functions, or Extended80's above.
#if !defined(RU99_X87_IS_EXTENDED80)
inline X87Float Sin(X87Float x) { return std::sin(x); }
inline X87Float Cos(X87Float x) { return std::cos(x); }
inline X87Float Asin(X87Float x) { return std::asin(x); }
inline X87Float Atan(X87Float x) { return std::atan(x); }
inline X87Float Sqrt(X87Float x) { return std::sqrt(x); }
inline X87Float Fabs(X87Float x) { return std::fabs(x); }
inline X87Float Atan2(X87Float y, X87Float x) { return std::atan2(y, x); }
inline X87Float Pow(X87Float x, X87Float y) { return std::pow(x, y); }
inline long long LlRint(X87Float x) { return std::llrint(x); }
#endif
