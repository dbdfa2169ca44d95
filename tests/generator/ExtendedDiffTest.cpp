// The software extended type against the x87 on the same operands: every operation the core uses must give
// the same bits. Random operands over the whole format and the places where rounding goes wrong first: ties,
// signed zeros, subnormals, the largest values, the edges of the double range, 64-bit integers.
// CYLGEN_DIFF_CASES sets the number of operand pairs (the decimal conversions, much dearer, get a hundredth of it).
#include "generator/SoftExtended.h"
#include "generator/UInt128.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale.h>
#ifdef _WIN32
#include <quadmath.h>
#endif
#include <random>
#include <string>
#include <vector>

using namespace cylgen;

namespace {

static_assert(std::numeric_limits<long double>::digits == 64, "the reference is the x87's long double");

struct Bits {
    std::uint16_t signExp;
    std::uint64_t sig;
    bool operator==(const Bits&) const = default;
};

Bits BitsOf(long double v)
{
    Bits b{};
    std::memcpy(&b.sig, &v, 8);
    std::memcpy(&b.signExp, reinterpret_cast<const char*>(&v) + 8, 2);
    return b;
}
Bits BitsOf(SoftExtended v)
{
    return {v.SignExp(), v.Significand()};
}
long double Hard(Bits b)
{
    long double v = 0;
    std::memcpy(&v, &b.sig, 8);
    std::memcpy(reinterpret_cast<char*>(&v) + 8, &b.signExp, 2);
    return v;
}
SoftExtended Soft(Bits b)
{
    return SoftExtended::FromBits(b.signExp, b.sig);
}

std::string Hex(Bits b)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04x:%016llx", b.signExp, static_cast<unsigned long long>(b.sig));
    return buf;
}

std::uint64_t CaseCount()
{
    const char* env = std::getenv("CYLGEN_DIFF_CASES");
    return env ? std::strtoull(env, nullptr, 10) : 2000000;
}

// A canonical encoding: the integer bit set exactly when the exponent is not zero.
Bits Make(bool neg, unsigned exp, std::uint64_t sig)
{
    sig = exp == 0 ? sig & ~0x8000000000000000u : sig | 0x8000000000000000u;
    return {static_cast<std::uint16_t>((neg ? 0x8000u : 0u) | exp), sig};
}

// Values where formats and roundings change: zeros, subnormal and normal limits of both formats, infinity.
std::vector<Bits> EdgeValues()
{
    std::vector<Bits> v;
    const long double lds[] = {
        0.0L,
        1.0L,
        2.0L,
        3.0L,
        0.5L,
        0.1L,
        1e-5L,
        1e14L,
        1e18L,
        LDBL_MIN,
        LDBL_MAX,
        LDBL_TRUE_MIN,
        LDBL_MIN - LDBL_TRUE_MIN,
        LDBL_EPSILON,
        DBL_MAX,
        DBL_MIN,
        DBL_TRUE_MIN,
        DBL_TRUE_MIN / 2,
        DBL_TRUE_MIN * 1.5L,
        DBL_MIN - DBL_TRUE_MIN,
        std::nextafter(static_cast<long double>(DBL_MAX), LDBL_MAX),
        std::nextafter(static_cast<long double>(DBL_MAX), 0.0L),
        static_cast<long double>(DBL_MAX) + std::ldexp(1.0L, 970),
        std::ldexp(1.0L, 1024),
        std::ldexp(1.0L, -1075),
        std::ldexp(3.0L, -1076),
        9223372036854775807.0L,
        9223372036854775808.0L,
        18446744073709551615.0L,
        2147483647.0L,
        2147483648.0L,
        99999.0L,
        100000.0L,
        4503599627370496.5L,
        std::numeric_limits<long double>::infinity(),
    };
    for (long double x : lds) {
        v.push_back(BitsOf(x));
        v.push_back(BitsOf(-x));
    }
    v.push_back(BitsOf(std::numeric_limits<long double>::quiet_NaN()));
    v.push_back(Make(true, 0x7FFF, 0xC000000000000000u));   // the x87's default NaN
    v.push_back(Make(false, 0x7FFF, 0xA000000000000001u));  // signalling
    return v;
}

class OperandSource {
public:
    explicit OperandSource(std::uint64_t seed) : rng_(seed), edges_(EdgeValues()) {}

    std::uint64_t Next() { return rng_(); }

    Bits Any()
    {
        const bool neg = rng_() & 1;
        std::uint64_t sig = rng_() | 0x8000000000000000u;
        if (rng_() % 4 == 0)
            sig &= ~((std::uint64_t(1) << (rng_() % 64)) - 1);  // short significands make exact results and ties
        switch (rng_() % 9) {
        case 0: return edges_[rng_() % edges_.size()];
        case 1: {
            double d;
            const std::uint64_t raw = rng_();
            std::memcpy(&d, &raw, 8);
            return BitsOf(static_cast<long double>(d));
        }
        case 2: return BitsOf(static_cast<long double>(static_cast<std::int64_t>(rng_() >> (rng_() % 64))));
        case 3: return Make(neg, static_cast<unsigned>(rng_() % 0x7FFF), sig);
        case 4: return Make(neg, static_cast<unsigned>(16383 - 70 + rng_() % 140), sig);
        case 5: return Make(neg, static_cast<unsigned>(16383 + 1024 - 4 + rng_() % 8), sig);    // double overflow
        case 6: return Make(neg, static_cast<unsigned>(16383 - 1074 - 70 + rng_() % 80), sig);  // double subnormals
        case 7: return rng_() & 1 ? Make(neg, 0, sig >> (1 + rng_() % 63)) : Make(neg, 1 + rng_() % 3, sig);
        default: return Make(neg, static_cast<unsigned>(0x7FFE - rng_() % 4), sig);
        }
    }

    // A second operand: often close to the first, so that sums cancel and roundings tie.
    Bits Near(Bits a)
    {
        if (rng_() % 3 == 0 || (a.signExp & 0x7FFF) == 0x7FFF)
            return Any();
        const int exp = (a.signExp & 0x7FFF) + static_cast<int>(rng_() % 141) - 70;
        if (exp <= 0 || exp >= 0x7FFF)
            return Any();
        std::uint64_t sig = a.sig;
        switch (rng_() % 3) {
        case 0: sig += rng_() % 5 - 2; break;
        case 1: sig ^= rng_() >> (rng_() % 64); break;
        default: break;
        }
        return Make(rng_() & 1, static_cast<unsigned>(exp), sig | 0x8000000000000000u);
    }

private:
    std::mt19937_64 rng_;
    std::vector<Bits> edges_;
};

// Bits of a double, so that NaNs compare too.
std::uint64_t Raw(double d)
{
    std::uint64_t r;
    std::memcpy(&r, &d, 8);
    return r;
}

}  // namespace

TEST(SoftExtended, ArithmeticMatchesTheX87)
{
    OperandSource src(20261216);
    const std::uint64_t n = CaseCount();
    std::uint64_t differences = 0;
    auto expect = [&](bool same, const char* op, Bits a, Bits b) {
        if (!same && ++differences <= 20)
            ADD_FAILURE() << op << " " << Hex(a) << " " << Hex(b);
    };
    for (std::uint64_t i = 0; i < n; ++i) {
        const Bits a = src.Any();
        const Bits b = src.Near(a);
        const long double ha = Hard(a), hb = Hard(b);
        const SoftExtended sa = Soft(a), sb = Soft(b);
        expect(BitsOf(ha + hb) == BitsOf(sa + sb), "+", a, b);
        expect(BitsOf(ha - hb) == BitsOf(sa - sb), "-", a, b);
        expect(BitsOf(ha * hb) == BitsOf(sa * sb), "*", a, b);
        expect(BitsOf(ha / hb) == BitsOf(sa / sb), "/", a, b);
        expect((ha < hb) == (sa < sb) && (ha <= hb) == (sa <= sb) && (ha == hb) == (sa == sb) &&
                   (ha > hb) == (sa > sb) && (ha >= hb) == (sa >= sb) && (ha != hb) == (sa != sb),
               "compare", a, b);
        expect(BitsOf(std::trunc(ha)) == BitsOf(Trunc(sa)), "trunc", a, a);
        expect(Raw(static_cast<double>(ha)) == Raw(static_cast<double>(sa)), "to double", a, a);
        if (std::fabs(ha) < 9223372036854775808.0L)
            expect(static_cast<std::int64_t>(ha) == static_cast<std::int64_t>(sa), "to int64", a, a);
        if (std::fabs(ha) < 2147483648.0L)
            expect(static_cast<std::int32_t>(ha) == static_cast<std::int32_t>(sa), "to int32", a, a);
        expect(IsNaN(sa) == std::isnan(ha) && IsInf(sa) == std::isinf(ha) && SignBit(sa) == std::signbit(ha),
               "classify", a, a);

        double d;
        const std::uint64_t raw = src.Next();
        std::memcpy(&d, &raw, 8);
        expect(BitsOf(static_cast<long double>(d)) == BitsOf(SoftExtended(d)), "from double", Bits{0, raw}, a);
        const auto k = static_cast<std::int64_t>(src.Next() >> (src.Next() % 64)) * (raw & 1 ? -1 : 1);
        expect(BitsOf(static_cast<long double>(k)) == BitsOf(SoftExtended(k)), "from int64", Bits{0, std::uint64_t(k)},
               a);
        const auto k32 = static_cast<std::int32_t>(k);
        expect(BitsOf(static_cast<long double>(k32)) == BitsOf(SoftExtended(k32)), "from int32", a, a);
    }
    EXPECT_EQ(differences, 0u) << "of " << n << " operand pairs";
}

namespace {

// The C library's reading of a decimal text to the extended format, in the C locale.
long double ReadLongDouble(const std::string& text)
{
#ifdef _WIN32
    // MinGW-w64's own strtold; the texts read here have no decimal point, which is all a locale changes.
    return std::strtold(text.c_str(), nullptr);
#else
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return strtold_l(text.c_str(), nullptr, c);
#endif
}

// The exact decimal text of the point halfway between a finite extended value and its upper neighbour (the
// quad format holds it exactly), as "<digits>e<power>".
std::string HalfwayText(Bits a)
{
    const long double v = std::fabs(Hard(a));
    int e = 0;
    std::frexp(v, &e);
    const int ulpExp = std::max(e - 64, -16445);
    const __float128 mid = static_cast<__float128>(v) + static_cast<__float128>(std::ldexp(1.0L, ulpExp - 1));
    const int precision = 80 + std::abs(ulpExp);
    std::string buf(precision + 40, '\0');
#ifdef _WIN32
    const std::string format = "%." + std::to_string(precision) + "Qe";
    buf.resize(static_cast<std::size_t>(quadmath_snprintf(buf.data(), buf.size(), format.c_str(), mid)));
#else
    const std::string format = "%." + std::to_string(precision) + "e";
    buf.resize(strfromf128(buf.data(), buf.size(), format.c_str(), mid));
#endif
    // "d.ddd…e±x" to digits and the power of the last digit.
    const std::size_t ePos = buf.find('e');
    std::string digits = buf.substr(0, 1) + buf.substr(2, ePos - 2);
    int power = std::atoi(buf.c_str() + ePos + 1) - static_cast<int>(digits.size() - 1);
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++power;
    }
    return digits + "e" + std::to_string(power);
}

}  // namespace

TEST(SoftExtended, DecimalConversionsMatchTheCLibrary)
{
    OperandSource src(4711);
    std::mt19937_64 rng(99);
    const std::uint64_t n = CaseCount() / 100;
    std::uint64_t differences = 0;
    auto readBoth = [&](const std::string& text) {
        const long double hard = ReadLongDouble(text);
        const SoftExtended soft = SoftExtended::FromDecimalText(text);
        if (BitsOf(hard) != BitsOf(soft) && ++differences <= 20)
            ADD_FAILURE() << "read " << text.substr(0, 200) << " " << Hex(BitsOf(hard)) << " " << Hex(BitsOf(soft));
    };
    auto writeBoth = [&](Bits a) {
        const long double hard = std::fabs(Hard(a));
        if (!std::isfinite(hard) || hard == 0)
            return;
        char buf[64];
        const auto res = std::to_chars(buf, buf + sizeof buf, hard, std::chars_format::scientific, 17);
        char digits[18];
        int exp10 = 0;
        SoftExtended::Decimal18(Abs(Soft(a)), digits, exp10);
        char mine[64];
        std::snprintf(mine, sizeof mine, "%c.%.17se%c%02d", digits[0], digits + 1, exp10 < 0 ? '-' : '+',
                      std::abs(exp10));
        if (std::string(buf, res.ptr) != mine && ++differences <= 20)
            ADD_FAILURE() << "write " << Hex(a) << " " << std::string(buf, res.ptr) << " " << mine;
    };

    for (std::uint64_t i = 0; i < n; ++i) {
        // Random texts: a few or many digits, any power, signs.
        std::string text = rng() & 1 ? "-" : "";
        const int length = rng() % 8 == 0 ? 1 + rng() % 400 : 1 + rng() % 25;
        for (int k = 0; k < length; ++k)
            text += static_cast<char>('0' + (k == 0 ? 1 + rng() % 9 : rng() % 10));
        const int power = rng() % 4 == 0 ? static_cast<int>(rng() % 10200) - 5100 : static_cast<int>(rng() % 700) - 350;
        readBoth(text + "e" + std::to_string(power));

        // The exact halfway point between two neighbours, and just above it.
        const Bits a = src.Any();
        if ((a.signExp & 0x7FFF) != 0x7FFF && i % 4 == 0) {
            const std::string half = HalfwayText(a);
            readBoth(half);
            const std::size_t e = half.find('e');
            readBoth(half.substr(0, e) + "000001e" + std::to_string(std::stoi(half.substr(e + 1)) - 6));
        }

        // 18 digits: any value, and values whose nineteenth digit is a 5 followed by nothing.
        writeBoth(a);
        const std::uint64_t eighteen = 100000000000000000u + rng() % 900000000000000000u;
        writeBoth(BitsOf(static_cast<long double>(eighteen) + 0.5L));
        if (eighteen < 1844674407370955161u)
            writeBoth(BitsOf(static_cast<long double>(eighteen * 10 + 5)));
    }
    EXPECT_EQ(differences, 0u) << "of " << n << " rounds";
}

// 32-bit targets build the 128-bit product from halves; it must equal the compiler's 128-bit product.
TEST(UInt128, ProductFromHalvesMatchesTheCompilers)
{
    std::mt19937_64 rng(7);
    for (std::uint64_t i = 0; i < CaseCount(); ++i) {
        const std::uint64_t a = rng() >> (rng() % 64), b = i % 7 == 0 ? ~0ull : rng() >> (rng() % 64);
        const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
        const UInt128 halves = MultiplyByHalves(a, b);
        ASSERT_EQ(halves.hi, static_cast<std::uint64_t>(p >> 64)) << a << " " << b;
        ASSERT_EQ(halves.lo, static_cast<std::uint64_t>(p)) << a << " " << b;
    }
}
