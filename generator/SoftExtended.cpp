#include "generator/SoftExtended.h"

#include "generator/UInt128.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace cylgen {

namespace {

constexpr int ExpBias = 16383;
constexpr std::uint16_t MaxExp = 0x7FFF;
constexpr std::uint64_t IntegerBit = 0x8000000000000000u;
constexpr std::uint64_t QuietBit = 0x4000000000000000u;

// What the remaining bits below a significand amount to, against half a unit in its last place.
constexpr std::uint64_t BelowHalf = 0x4000000000000000u;
constexpr std::uint64_t Half = 0x8000000000000000u;
constexpr std::uint64_t AboveHalf = 0xC000000000000000u;

enum class Kind { Zero, Finite, Inf, NaN };

// A value taken apart: |value| = sig × 2^(exp − ExpBias − 63), with sig normalised (integer bit set) for a
// finite non-zero value, whose exp may then lie below 1 (a subnormal).
struct Parts {
    Kind kind;
    bool neg;
    int exp;
    std::uint64_t sig;
};

Parts Unpack(SoftExtended v)
{
    const bool neg = SignBit(v);
    const int exp = v.SignExp() & MaxExp;
    const std::uint64_t sig = v.Significand();
    if (IsNaN(v))
        return {Kind::NaN, neg, exp, sig};
    if (exp == MaxExp)
        return {Kind::Inf, neg, exp, sig};
    if (sig == 0)
        return {Kind::Zero, neg, 0, 0};
    if (exp == 0) {
        // Subnormal (or the x87's pseudo-denormal, whose exponent also counts as 1).
        const int shift = std::countl_zero(sig);
        return {Kind::Finite, neg, 1 - shift, sig << shift};
    }
    return {Kind::Finite, neg, exp, sig};
}

constexpr SoftExtended Pack(bool neg, unsigned exp, std::uint64_t sig)
{
    return SoftExtended::FromBits(static_cast<std::uint16_t>((neg ? 0x8000u : 0u) | exp), sig);
}

constexpr SoftExtended Zero(bool neg)
{
    return Pack(neg, 0, 0);
}
constexpr SoftExtended Infinity(bool neg)
{
    return Pack(neg, MaxExp, IntegerBit);
}
// The x87's "real indefinite", the result of an invalid operation.
constexpr SoftExtended DefaultNaN()
{
    return Pack(true, MaxExp, IntegerBit | QuietBit);
}

// x87 NaN propagation: a NaN operand comes back quiet; of a signalling and a quiet NaN, the quiet one; of two
// alike, the one with the larger significand, and of two with the same significand the positive one.
SoftExtended PropagateNaN(SoftExtended a, SoftExtended b)
{
    auto quiet = [](SoftExtended v) {
        if ((v.SignExp() & MaxExp) != MaxExp)
            return DefaultNaN();  // an encoding the x87 refuses
        return SoftExtended::FromBits(v.SignExp(), v.Significand() | IntegerBit | QuietBit);
    };
    if (!IsNaN(b))
        return quiet(a);
    if (!IsNaN(a))
        return quiet(b);
    const bool quietA = (a.Significand() & QuietBit) != 0, quietB = (b.Significand() & QuietBit) != 0;
    if (quietA != quietB)
        return quiet(quietA ? a : b);
    const std::uint64_t sigA = a.Significand() | QuietBit, sigB = b.Significand() | QuietBit;
    if (sigA != sigB)
        return quiet(sigA > sigB ? a : b);
    return quiet(a.SignExp() < b.SignExp() ? a : b);
}

// Shifts the 128 bits right by n, keeping a lost non-zero bit as a 1 in the lowest place ("sticky").
UInt128 ShiftRightJam(UInt128 x, unsigned n)
{
    if (n == 0)
        return x;
    if (n >= 128)
        return UInt128((x.hi | x.lo) != 0 ? 1u : 0u);
    UInt128 out = x >> n;
    if ((x << (128 - n)) != UInt128())
        out.lo |= 1;
    return out;
}

// Rounds sig (integer bit set, or clear only for a result that is already tiny) with the bits below it in
// extra to 64 bits, nearest with ties to even, at exponent exp; below the normal range the result becomes
// subnormal first and is rounded there, above it an infinity.
SoftExtended RoundPack(bool neg, int exp, std::uint64_t sig, std::uint64_t extra)
{
    if (exp <= 0) {
        const UInt128 shifted = ShiftRightJam(UInt128(sig, extra), static_cast<unsigned>(1 - exp));
        sig = shifted.hi;
        extra = shifted.lo;
        if (extra > Half || (extra == Half && (sig & 1)))
            ++sig;  // a carry into the integer bit makes it the smallest normal value
        return Pack(neg, (sig & IntegerBit) ? 1 : 0, sig);
    }
    if (extra > Half || (extra == Half && (sig & 1))) {
        if (++sig == 0) {
            sig = IntegerBit;
            ++exp;
        }
    }
    if (exp >= MaxExp)
        return Infinity(neg);
    return Pack(neg, static_cast<unsigned>(exp), sig);
}

SoftExtended Canonical(const Parts& p)
{
    return RoundPack(p.neg, p.exp, p.sig, 0);
}

// |a| + |b| for finite non-zero values, with the given sign.
SoftExtended AddMagnitudes(bool neg, Parts a, Parts b)
{
    if (a.exp < b.exp)
        std::swap(a, b);
    const UInt128 big(a.sig, 0);
    const UInt128 small = ShiftRightJam(UInt128(b.sig, 0), static_cast<unsigned>(a.exp - b.exp));
    UInt128 sum = big + small;
    int exp = a.exp;
    if (sum < big) {  // carried out of 128 bits
        sum = ShiftRightJam(sum, 1);
        sum.hi |= IntegerBit;
        ++exp;
    }
    return RoundPack(neg, exp, sum.hi, sum.lo);
}

// |a| − |b| for finite non-zero values, a result of the sign neg (which flips when |b| is the larger).
SoftExtended SubtractMagnitudes(bool neg, Parts a, Parts b)
{
    if (a.exp < b.exp || (a.exp == b.exp && a.sig < b.sig)) {
        std::swap(a, b);
        neg = !neg;
    } else if (a.exp == b.exp && a.sig == b.sig) {
        return Zero(false);  // x − x is +0 when rounding to nearest
    }
    // Aligning b by two or more places leaves at most one place of cancellation, so the sticky bit stays far
    // below the rounding place; by less, the shift is exact.
    const UInt128 diff = UInt128(a.sig, 0) - ShiftRightJam(UInt128(b.sig, 0), static_cast<unsigned>(a.exp - b.exp));
    const int lead = diff.hi != 0 ? std::countl_zero(diff.hi) : 64 + std::countl_zero(diff.lo);
    const UInt128 norm = diff << static_cast<unsigned>(lead);
    return RoundPack(neg, a.exp - lead, norm.hi, norm.lo);
}

}  // namespace

SoftExtended SoftExtended::FromInteger(bool negative, std::uint64_t magnitude)
{
    if (magnitude == 0)
        return Zero(false);
    const int lead = std::countl_zero(magnitude);
    return Pack(negative, static_cast<unsigned>(ExpBias + 63 - lead), magnitude << lead);
}

SoftExtended::SoftExtended(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const bool neg = (bits >> 63) != 0;
    const int exp = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t frac = bits & 0xFFFFFFFFFFFFFu;
    if (exp == 0x7FF)
        *this = frac == 0 ? Infinity(neg) : Pack(neg, MaxExp, IntegerBit | QuietBit | (frac << 11));
    else if (exp != 0)
        *this = Pack(neg, static_cast<unsigned>(exp - 1023 + ExpBias), IntegerBit | (frac << 11));
    else if (frac == 0)
        *this = Zero(neg);
    else {
        // A subnormal double is a normal extended value.
        const int lead = std::countl_zero(frac);
        *this = Pack(neg, static_cast<unsigned>(ExpBias + 63 - 1074 - lead), frac << lead);
    }
}

SoftExtended::operator double() const
{
    const Parts p = Unpack(*this);
    const std::uint64_t sign = p.neg ? IntegerBit : 0;
    switch (p.kind) {
    case Kind::NaN:
        return std::bit_cast<double>(sign | 0x7FF8000000000000u | ((sig_ & ~(IntegerBit | QuietBit)) >> 11));
    case Kind::Inf: return std::bit_cast<double>(sign | 0x7FF0000000000000u);
    case Kind::Zero: return std::bit_cast<double>(sign);
    case Kind::Finite: break;
    }
    // The biased double exponent of the value, and how many of the 64 significand bits a double drops there:
    // 11 when it is normal, more when it is subnormal.
    int exp = p.exp - ExpBias + 1023;
    const int drop = exp > 0 ? 11 : 11 + 1 - exp;
    if (drop > 64)
        return std::bit_cast<double>(sign);  // below half the smallest subnormal double
    std::uint64_t kept = drop == 64 ? 0 : p.sig >> drop;
    const std::uint64_t rest = drop == 64 ? p.sig : p.sig & ((std::uint64_t(1) << drop) - 1);
    const std::uint64_t half = std::uint64_t(1) << (drop - 1);
    if (rest > half || (rest == half && (kept & 1)))
        ++kept;
    if (exp <= 0)
        return std::bit_cast<double>(sign | kept);  // a carry into bit 52 is the smallest normal double
    if (kept >> 53) {
        kept >>= 1;
        ++exp;
    }
    if (exp >= 0x7FF)
        return std::bit_cast<double>(sign | 0x7FF0000000000000u);
    return std::bit_cast<double>(sign | (std::uint64_t(exp) << 52) | (kept & 0xFFFFFFFFFFFFFu));
}

SoftExtended::operator std::int64_t() const
{
    const Parts p = Unpack(*this);
    constexpr std::int64_t indefinite = INT64_MIN;
    if (p.kind == Kind::NaN || p.kind == Kind::Inf)
        return indefinite;
    if (p.kind == Kind::Zero || p.exp < ExpBias)
        return 0;
    const int whole = p.exp - ExpBias;  // the integer part has whole + 1 bits
    if (whole > 63 || (whole == 63 && !(p.neg && p.sig == IntegerBit)))
        return indefinite;
    const std::uint64_t magnitude = p.sig >> (63 - whole);
    return p.neg ? static_cast<std::int64_t>(0u - magnitude) : static_cast<std::int64_t>(magnitude);
}

SoftExtended::operator std::int32_t() const
{
    const std::int64_t v = static_cast<std::int64_t>(*this);
    return v < INT32_MIN || v > INT32_MAX ? INT32_MIN : static_cast<std::int32_t>(v);
}

SoftExtended operator+(SoftExtended a, SoftExtended b)
{
    const Parts pa = Unpack(a), pb = Unpack(b);
    if (pa.kind == Kind::NaN || pb.kind == Kind::NaN)
        return PropagateNaN(a, b);
    if (pa.kind == Kind::Inf || pb.kind == Kind::Inf) {
        if (pa.kind == Kind::Inf && pb.kind == Kind::Inf && pa.neg != pb.neg)
            return DefaultNaN();
        return Infinity(pa.kind == Kind::Inf ? pa.neg : pb.neg);
    }
    if (pa.kind == Kind::Zero)
        return pb.kind == Kind::Zero ? Zero(pa.neg && pb.neg) : Canonical(pb);
    if (pb.kind == Kind::Zero)
        return Canonical(pa);
    return pa.neg == pb.neg ? AddMagnitudes(pa.neg, pa, pb) : SubtractMagnitudes(pa.neg, pa, pb);
}

SoftExtended operator-(SoftExtended a, SoftExtended b)
{
    if (IsNaN(a) || IsNaN(b))
        return PropagateNaN(a, b);
    return a + (-b);
}

SoftExtended operator*(SoftExtended a, SoftExtended b)
{
    const Parts pa = Unpack(a), pb = Unpack(b);
    if (pa.kind == Kind::NaN || pb.kind == Kind::NaN)
        return PropagateNaN(a, b);
    const bool neg = pa.neg != pb.neg;
    if (pa.kind == Kind::Inf || pb.kind == Kind::Inf)
        return pa.kind == Kind::Zero || pb.kind == Kind::Zero ? DefaultNaN() : Infinity(neg);
    if (pa.kind == Kind::Zero || pb.kind == Kind::Zero)
        return Zero(neg);
    UInt128 product = Multiply(pa.sig, pb.sig);
    int exp = pa.exp + pb.exp - ExpBias + 1;
    if (!(product.hi & IntegerBit)) {
        product = product << 1;
        --exp;
    }
    return RoundPack(neg, exp, product.hi, product.lo);
}

SoftExtended operator/(SoftExtended a, SoftExtended b)
{
    const Parts pa = Unpack(a), pb = Unpack(b);
    if (pa.kind == Kind::NaN || pb.kind == Kind::NaN)
        return PropagateNaN(a, b);
    const bool neg = pa.neg != pb.neg;
    if (pa.kind == Kind::Inf)
        return pb.kind == Kind::Inf ? DefaultNaN() : Infinity(neg);
    if (pb.kind == Kind::Inf)
        return Zero(neg);
    if (pb.kind == Kind::Zero)
        return pa.kind == Kind::Zero ? DefaultNaN() : Infinity(neg);
    if (pa.kind == Kind::Zero)
        return Zero(neg);
    // Long division, one quotient bit at a time: the integer bit, 63 more, then the rounding bit; the
    // remainder that is left decides the sticky bit. The remainder stays below the divisor, so doubling it
    // needs 65 bits: the bit shifted out is kept in carry.
    const std::uint64_t divisor = pb.sig;
    std::uint64_t rem = pa.sig;
    int exp = pa.exp - pb.exp + ExpBias;
    if (rem >= divisor) {
        rem -= divisor;
    } else {
        rem = (rem << 1) - divisor;  // 2·rem exceeds the divisor, as rem has its integer bit
        --exp;
    }
    std::uint64_t quotient = 1;
    for (int i = 0; i < 64; ++i) {
        const bool carry = (rem >> 63) != 0;
        rem <<= 1;
        quotient <<= 1;
        if (carry || rem >= divisor) {
            rem -= divisor;
            quotient |= 1;
        }
    }
    // quotient now holds 65 bits: drop the rounding bit into extra.
    const std::uint64_t roundBit = quotient & 1;
    const std::uint64_t sig = (quotient >> 1) | IntegerBit;
    const std::uint64_t extra = (roundBit ? Half : 0) | (rem != 0 ? 1u : 0u);
    return RoundPack(neg, exp, sig, extra);
}

bool operator==(SoftExtended a, SoftExtended b)
{
    const Parts pa = Unpack(a), pb = Unpack(b);
    if (pa.kind == Kind::NaN || pb.kind == Kind::NaN)
        return false;
    if (pa.kind == Kind::Zero || pb.kind == Kind::Zero)
        return pa.kind == pb.kind;
    return pa.neg == pb.neg && pa.kind == pb.kind && pa.exp == pb.exp && pa.sig == pb.sig;
}

bool operator<(SoftExtended a, SoftExtended b)
{
    const Parts pa = Unpack(a), pb = Unpack(b);
    if (pa.kind == Kind::NaN || pb.kind == Kind::NaN)
        return false;
    // Signed magnitudes: zero below every finite value, an infinity above.
    auto key = [](const Parts& p) {
        return p.kind == Kind::Zero ? UInt128() : UInt128(std::uint64_t(p.exp + 0x10000), p.sig);
    };
    const bool negA = pa.kind != Kind::Zero && pa.neg, negB = pb.kind != Kind::Zero && pb.neg;
    if (negA != negB)
        return negA;
    const UInt128 ka = key(pa), kb = key(pb);
    return negA ? kb < ka : ka < kb;
}

SoftExtended Trunc(SoftExtended a)
{
    const Parts p = Unpack(a);
    switch (p.kind) {
    case Kind::NaN: return PropagateNaN(a, a);
    case Kind::Inf:
    case Kind::Zero: return a;
    case Kind::Finite: break;
    }
    if (p.exp < ExpBias)
        return Zero(p.neg);
    const int fractionBits = 63 - (p.exp - ExpBias);
    if (fractionBits <= 0)
        return Canonical(p);
    return Pack(p.neg, static_cast<unsigned>(p.exp), p.sig & ~((std::uint64_t(1) << fractionBits) - 1));
}

// ---------------------------------------------------------------------------------------------------------
// Decimal conversions, exact with unbounded integers.

namespace {

// A natural number of any size, in 32-bit words, least significant first, without leading zero words.
class BigNat {
public:
    explicit BigNat(std::uint64_t v = 0)
    {
        if (v != 0)
            words_.push_back(static_cast<std::uint32_t>(v));
        if ((v >> 32) != 0)
            words_.push_back(static_cast<std::uint32_t>(v >> 32));
    }

    bool IsZero() const { return words_.empty(); }
    std::size_t BitLength() const { return words_.empty() ? 0 : words_.size() * 32 - std::countl_zero(words_.back()); }

    // this = this × m + add
    void MulAdd(std::uint32_t m, std::uint32_t add)
    {
        std::uint64_t carry = add;
        for (auto& w : words_) {
            const std::uint64_t t = std::uint64_t(w) * m + carry;
            w = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        if (carry != 0)
            words_.push_back(static_cast<std::uint32_t>(carry));
    }
    void MulPow5(std::uint64_t n)
    {
        for (; n >= 13; n -= 13)
            MulAdd(1220703125u, 0);  // 5^13, the largest power of five in 32 bits
        std::uint32_t p = 1;
        while (n-- > 0)
            p *= 5;
        MulAdd(p, 0);
    }
    void ShiftLeft(std::uint64_t n)
    {
        if (words_.empty())
            return;
        const unsigned bits = n % 32;
        if (bits != 0) {
            std::uint32_t carry = 0;
            for (auto& w : words_) {
                const std::uint32_t next = w >> (32 - bits);
                w = (w << bits) | carry;
                carry = next;
            }
            if (carry != 0)
                words_.push_back(carry);
        }
        words_.insert(words_.begin(), static_cast<std::size_t>(n / 32), 0u);
    }
    void ShiftRight1()
    {
        for (std::size_t i = 0; i < words_.size(); ++i)
            words_[i] = (words_[i] >> 1) | (i + 1 < words_.size() ? words_[i + 1] << 31 : 0u);
        Trim();
    }
    // this −= b, where b <= this.
    void Subtract(const BigNat& b)
    {
        std::uint32_t borrow = 0;
        for (std::size_t i = 0; i < words_.size(); ++i) {
            const std::uint64_t sub = std::uint64_t(i < b.words_.size() ? b.words_[i] : 0u) + borrow;
            borrow = words_[i] < sub ? 1u : 0u;
            words_[i] = static_cast<std::uint32_t>(words_[i] - sub);
        }
        Trim();
    }
    friend int Compare(const BigNat& a, const BigNat& b)
    {
        if (a.words_.size() != b.words_.size())
            return a.words_.size() < b.words_.size() ? -1 : 1;
        for (std::size_t i = a.words_.size(); i-- > 0;)
            if (a.words_[i] != b.words_[i])
                return a.words_[i] < b.words_[i] ? -1 : 1;
        return 0;
    }

private:
    void Trim()
    {
        while (!words_.empty() && words_.back() == 0)
            words_.pop_back();
    }
    std::vector<std::uint32_t> words_;
};

struct Quotient {
    std::uint64_t q;
    std::uint64_t extra;  // the remainder against half the divisor: 0, BelowHalf, Half or AboveHalf
};

// floor(num / den) for num < den × 2^64, with where the remainder lies.
Quotient Divide(BigNat num, const BigNat& den)
{
    BigNat step = den;
    step.ShiftLeft(63);
    std::uint64_t q = 0;
    for (int i = 63; i >= 0; --i) {
        if (Compare(num, step) >= 0) {
            num.Subtract(step);
            q |= std::uint64_t(1) << i;
        }
        if (i > 0)
            step.ShiftRight1();
    }
    if (num.IsZero())
        return {q, 0};
    num.ShiftLeft(1);
    const int c = Compare(num, den);
    return {q, c < 0 ? BelowHalf : c == 0 ? Half : AboveHalf};
}

// Every halfway point between neighbouring extended values is a multiple of 2^-16446, so of 10^-16446:
// digits below this place only ever matter as "something more".
constexpr std::int64_t LowestDigitPlace = -16460;

}  // namespace

SoftExtended SoftExtended::FromDecimalText(std::string_view text)
{
    bool neg = false;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') {
        neg = true;
        ++i;
    }
    const std::size_t e = text.find_first_of("eE", i);
    std::string_view digits = text.substr(i, e == std::string_view::npos ? std::string_view::npos : e - i);
    std::int64_t power = 0;
    if (e != std::string_view::npos) {
        std::size_t j = e + 1;
        bool powerNeg = false;
        if (j < text.size() && (text[j] == '-' || text[j] == '+'))
            powerNeg = text[j++] == '-';
        for (; j < text.size(); ++j)
            power = power * 10 + (text[j] - '0');
        if (powerNeg)
            power = -power;
    }
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string_view::npos)
        return Zero(neg);
    digits.remove_prefix(first);
    const std::size_t last = digits.find_last_not_of('0');
    power += static_cast<std::int64_t>(digits.size() - 1 - last);
    digits = digits.substr(0, last + 1);

    // value = digits × 10^power lies in [10^(n−1+power), 10^(n+power)).
    const auto n = static_cast<std::int64_t>(digits.size());
    if (n - 1 + power >= 4933)
        return Infinity(neg);  // above the largest value, about 1.19e4932
    if (n + power <= -4951)
        return Zero(neg);  // below half the smallest subnormal, about 3.65e-4951
    bool sticky = false;
    if (power < LowestDigitPlace) {
        const std::int64_t keep = n - (LowestDigitPlace - power);
        digits = digits.substr(0, static_cast<std::size_t>(keep));
        power = LowestDigitPlace;
        sticky = true;  // the last digit dropped was not zero
    }

    BigNat num;
    std::size_t k = 0;
    while (k < digits.size()) {
        std::uint32_t chunk = 0, scale = 1;
        for (int c = 0; c < 9 && k < digits.size(); ++c, ++k) {
            chunk = chunk * 10 + static_cast<std::uint32_t>(digits[k] - '0');
            scale *= 10;
        }
        num.MulAdd(scale, chunk);
    }
    if (sticky) {
        num.MulAdd(10, 1);
        --power;
    }
    BigNat den(1);
    if (power >= 0)
        num.MulPow5(static_cast<std::uint64_t>(power));
    else
        den.MulPow5(static_cast<std::uint64_t>(-power));
    // Scale by 2^s so that the quotient has exactly 64 bits: value = quotient × 2^(power − s).
    std::int64_t s = 64 - (static_cast<std::int64_t>(num.BitLength()) - static_cast<std::int64_t>(den.BitLength()));
    if (s >= 0)
        num.ShiftLeft(static_cast<std::uint64_t>(s));
    else
        den.ShiftLeft(static_cast<std::uint64_t>(-s));
    BigNat limit = den;
    limit.ShiftLeft(64);
    if (Compare(num, limit) >= 0) {
        den.ShiftLeft(1);
        --s;
    }
    const Quotient r = Divide(std::move(num), den);
    return RoundPack(neg, static_cast<int>(power - s + ExpBias + 63), r.q, r.extra);
}

void SoftExtended::Decimal18(SoftExtended magnitude, char digits[18], int& exp10)
{
    const Parts p = Unpack(magnitude);
    const int e2 = p.exp - ExpBias - 63;  // |value| = sig × 2^e2, in [2^(e2+63), 2^(e2+64))
    constexpr std::uint64_t Lower = 100000000000000000u, Upper = 1000000000000000000u;
    // An estimate of the decimal power of the value, exact or one short; corrected below.
    int k = 17 - static_cast<int>(std::floor((e2 + 63) * 0.30102999566398120));
    Quotient r{};
    for (;;) {
        // r = |value| × 10^k = sig × 5^k × 2^(e2 + k)
        BigNat num(p.sig), den(1);
        if (k >= 0)
            num.MulPow5(static_cast<std::uint64_t>(k));
        else
            den.MulPow5(static_cast<std::uint64_t>(-k));
        if (e2 + k >= 0)
            num.ShiftLeft(static_cast<std::uint64_t>(e2 + k));
        else
            den.ShiftLeft(static_cast<std::uint64_t>(-(e2 + k)));
        r = Divide(std::move(num), den);
        if (r.q >= Upper)
            --k;
        else if (r.q < Lower)
            ++k;
        else
            break;
    }
    if (r.extra > Half || (r.extra == Half && (r.q & 1)))
        ++r.q;
    exp10 = 17 - k;
    if (r.q == Upper) {
        r.q = Lower;
        ++exp10;
    }
    for (int i = 17; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + r.q % 10);
        r.q /= 10;
    }
}

}  // namespace cylgen
