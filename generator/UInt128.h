// A 128-bit unsigned integer as two 64-bit halves, for the exact integer steps of the extended arithmetic and
// of the number writer. The full 64 × 64-bit product uses the compiler's 128-bit integer where it has one
// (64-bit targets); 32-bit targets such as armhf build it from four 32-bit products.
#pragma once

#include <cstdint>

namespace cylgen {

struct UInt128 {
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;

    constexpr UInt128() = default;
    constexpr UInt128(std::uint64_t low) : lo(low) {}
    constexpr UInt128(std::uint64_t high, std::uint64_t low) : hi(high), lo(low) {}

    friend constexpr bool operator==(UInt128 a, UInt128 b) = default;
    friend constexpr bool operator<(UInt128 a, UInt128 b) { return a.hi != b.hi ? a.hi < b.hi : a.lo < b.lo; }
    friend constexpr bool operator>(UInt128 a, UInt128 b) { return b < a; }
    friend constexpr bool operator<=(UInt128 a, UInt128 b) { return !(b < a); }
    friend constexpr bool operator>=(UInt128 a, UInt128 b) { return !(a < b); }

    friend constexpr UInt128 operator+(UInt128 a, UInt128 b)
    {
        const std::uint64_t lo = a.lo + b.lo;
        return {a.hi + b.hi + (lo < a.lo ? 1u : 0u), lo};
    }
    friend constexpr UInt128 operator-(UInt128 a, UInt128 b)
    {
        return {a.hi - b.hi - (a.lo < b.lo ? 1u : 0u), a.lo - b.lo};
    }
    friend constexpr UInt128 operator&(UInt128 a, UInt128 b) { return {a.hi & b.hi, a.lo & b.lo}; }
    friend constexpr UInt128 operator|(UInt128 a, UInt128 b) { return {a.hi | b.hi, a.lo | b.lo}; }
    // Shifts by 0..127 bits.
    friend constexpr UInt128 operator<<(UInt128 a, unsigned n)
    {
        if (n == 0)
            return a;
        if (n >= 64)
            return {a.lo << (n - 64), 0};  // NOLINT(clang-analyzer-core.UndefinedBinaryOperatorResult): n < 128
        return {(a.hi << n) | (a.lo >> (64 - n)), a.lo << n};
    }
    friend constexpr UInt128 operator>>(UInt128 a, unsigned n)
    {
        if (n == 0)
            return a;
        if (n >= 64)
            return {0, a.hi >> (n - 64)};
        return {a.hi >> n, (a.lo >> n) | (a.hi << (64 - n))};
    }
};

// The full product from four 32-bit products; what 32-bit targets use, kept testable everywhere.
constexpr UInt128 MultiplyByHalves(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t a0 = a & 0xFFFFFFFFu, a1 = a >> 32, b0 = b & 0xFFFFFFFFu, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFFu)};
}

constexpr UInt128 Multiply(std::uint64_t a, std::uint64_t b)
{
#if defined(__SIZEOF_INT128__) && !defined(CYLGEN_NO_INT128)
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
    return MultiplyByHalves(a, b);
#endif
}

}  // namespace cylgen
