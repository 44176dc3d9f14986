/*
 * Sums decimal texts exactly and rounds the result to a number of fraction digits. Short texts go
 * through AddSmall into two 64-bit sums, positive and negative, kept at kSmallScale fraction
 * digits. The others are parsed by Add into digit strings and kept as two base-10^9 magnitudes at
 * the common scale FScale, which only grows, rescaling both when a finer value arrives. The small
 * sums are folded into the magnitudes when they would overflow, and on a copy by Rounded, which
 * subtracts the negative part from the positive and rounds half to even. A refused text leaves the
 * sum unchanged.
 */
#include "book/DecimalSum.h"

#include <algorithm>
#include <string>

#include "common/Digits.h"

namespace orv {

namespace {

// Each limb of a magnitude holds nine decimal digits; limbs run from least to most significant.
constexpr uint32_t kBase = 1000000000;

// Compares two decimal digit strings without leading zeros.
int CompareDigits(const std::string& a, const std::string& b) {
    // Without leading zeros a longer string is larger; strings of equal length compare as text.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// a - b for digit strings without leading zeros, a >= b.
std::string SubtractDigits(const std::string& a, const std::string& b) {
    // Digits are subtracted right to left with a borrow; the result loses its leading zeros and is
    // "0" when a equals b.
    std::string r = a;
    int borrow = 0;
    for (size_t i = 0; i < r.size(); ++i) {
        const size_t ia = r.size() - 1 - i;
        int d = r[ia] - '0' - borrow - (i < b.size() ? b[b.size() - 1 - i] - '0' : 0);
        borrow = d < 0;
        if (borrow) d += 10;
        r[ia] = char('0' + d);
    }
    const size_t first = r.find_first_not_of('0');
    return first == std::string::npos ? std::string("0") : r.substr(first);
}

// Adds one to the last digit of a digit string.
void Increment(std::string& aDigits) {
    // Nines turn to zero and carry left, and a string of only nines grows a digit: "999" becomes
    // "1000".
    for (size_t i = aDigits.size(); i-- > 0;) {
        if (aDigits[i] != '9') {
            ++aDigits[i];
            return;
        }
        aDigits[i] = '0';
    }
    aDigits.insert(aDigits.begin(), '1');
}

}  // namespace

void TDecimalSum::MultiplyPow10(Magnitude& aValue, int aPower) {
    // At most nine powers per pass keep the factor at or below 10^9, so limb times factor plus
    // carry stays below 2^64. Example: aPower 11 is one pass by 10^9 and one by 100. An empty
    // magnitude (zero) stays empty.
    for (; aPower > 0; aPower -= 9) {
        const uint64_t factor = aPower >= 9 ? kBase : [aPower] {
            uint64_t f = 1;
            for (int i = 0; i < aPower; ++i) f *= 10;
            return f;
        }();
        uint64_t carry = 0;
        for (uint32_t& limb : aValue) {
            const uint64_t v = uint64_t(limb) * factor + carry;
            limb = uint32_t(v % kBase);
            carry = v / kBase;
        }
        if (carry != 0) aValue.push_back(uint32_t(carry));
    }
}

void TDecimalSum::AddTo(Magnitude& aTarget, const Magnitude& aValue) {
    if (aTarget.size() < aValue.size()) aTarget.resize(aValue.size(), 0);
    uint32_t carry = 0;
    for (size_t i = 0; i < aTarget.size(); ++i) {
        // Each limb sum is below 2*10^9, so it fits in 32 bits.
        uint32_t v = aTarget[i] + carry + (i < aValue.size() ? aValue[i] : 0);
        carry = v >= kBase;
        if (carry) v -= kBase;
        aTarget[i] = v;
        // Past the end of aValue only a carry can change anything, so the loop stops at the first
        // limb without one.
        if (i >= aValue.size() && carry == 0) break;
    }
    if (carry != 0) aTarget.push_back(carry);
}

TDecimalSum::Magnitude TDecimalSum::FromDigits(const std::string& aDigits) {
    Magnitude m;
    // Nine-digit chunks are taken from the right, least significant first: "1234567890" gives
    // limbs 234567890 and 1. High zero limbs are dropped, so zero is an empty magnitude.
    for (size_t end = aDigits.size(); end > 0;) {
        const size_t begin = end >= 9 ? end - 9 : 0;
        uint32_t limb = 0;
        for (size_t i = begin; i < end; ++i) limb = limb * 10 + uint32_t(aDigits[i] - '0');
        m.push_back(limb);
        end = begin;
    }
    while (!m.empty() && m.back() == 0) m.pop_back();
    return m;
}

std::string TDecimalSum::ToDigits(const Magnitude& aValue) {
    if (aValue.empty()) return "0";
    std::string out = std::to_string(aValue.back());
    // Lower limbs are padded to nine digits and the top one is not, so the result has no leading
    // zeros.
    for (size_t i = aValue.size() - 1; i-- > 0;) {
        const std::string limb = std::to_string(aValue[i]);
        out.append(9 - limb.size(), '0');
        out += limb;
    }
    return out;
}

bool TDecimalSum::AddSmall(QStringView aText, QChar aSeparator) {
    // kPow10[scale] lifts a value with scale fraction digits to kSmallScale: "12,5" reads as 125
    // with scale 1 and is stored as 125000.
    static constexpr uint64_t kPow10[kSmallScale + 1] = {10000, 1000, 100, 10, 1};
    const QChar* p = aText.data();
    const qsizetype n = aText.size();
    qsizetype i = 0;
    bool negative = false;
    if (i < n && (p[i] == QLatin1Char('+') || p[i] == QLatin1Char('-')))
        negative = p[i++] == QLatin1Char('-');
    uint64_t value = 0;
    int digits = 0, scale = 0;
    for (; i < n && IsAsciiDigit(p[i]); ++i) {
        if (++digits > kSmallDigits) return false;
        value = value * 10 + (p[i].unicode() - '0');
    }
    // The separator may have no digits after it ("12," reads as 12), and the whole part may be
    // empty (",5" reads as 0.5).
    if (i < n && p[i] == aSeparator)
        for (++i; i < n && IsAsciiDigit(p[i]); ++i) {
            if (++digits > kSmallDigits || ++scale > kSmallScale) return false;
            value = value * 10 + (p[i].unicode() - '0');
        }
    // A lone sign, too many digits, an exponent or any other character returns false before
    // anything is added, so Add takes the text instead.
    if (digits == 0 || i != n) return false;
    value *= kPow10[scale];  // below 10^19: fits
    uint64_t& sum = negative ? FSmallNegative : FSmallPositive;
    // When adding would pass UINT64_MAX, the sum is first folded into the exact magnitudes and
    // starts again at zero.
    if (sum > UINT64_MAX - value) FoldSmall(sum, negative);
    sum += value;
    return true;
}

void TDecimalSum::FoldSmall(uint64_t& aSum, bool aNegative) {
    if (aSum == 0) return;
    // The sum is a count of units at kSmallScale fraction digits, so it is added as a digit string
    // at that scale.
    AddDigits(std::to_string(aSum), kSmallScale, aNegative);
    aSum = 0;
}

bool TDecimalSum::Add(QStringView aText, QChar aSeparator) {
    if (AddSmall(aText, aSeparator)) return true;
    // A text AddSmall refused is parsed again without its limits, now also taking an exponent.
    qsizetype i = 0;
    const qsizetype n = aText.size();
    bool negative = false;
    if (i < n && (aText[i] == QLatin1Char('+') || aText[i] == QLatin1Char('-')))
        negative = aText[i++] == QLatin1Char('-');
    std::string digits;
    int scale = 0;
    while (i < n && IsAsciiDigit(aText[i])) digits += char(aText[i++].unicode());
    if (i < n && aText[i] == aSeparator) {
        ++i;
        while (i < n && IsAsciiDigit(aText[i])) {
            digits += char(aText[i++].unicode());
            ++scale;
        }
    }
    // The digit limit counts whole and fraction digits together, before the exponent.
    if (digits.empty() || int(digits.size()) > kMaxDigits) return false;
    if (i < n && (aText[i] == QLatin1Char('e') || aText[i] == QLatin1Char('E'))) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (aText[i] == QLatin1Char('+') || aText[i] == QLatin1Char('-')))
            negativeExponent = aText[i++] == QLatin1Char('-');
        if (i >= n || !IsAsciiDigit(aText[i])) return false;
        int exponent = 0;
        while (i < n && IsAsciiDigit(aText[i])) {
            exponent = exponent * 10 + (aText[i++].unicode() - '0');
            if (exponent > kMaxExponent) return false;
        }
        // The exponent moves the decimal point: "1,5e2" has digits "15" and scale 1 - 2 = -1,
        // while "12e-3" has scale 3.
        scale += negativeExponent ? exponent : -exponent;
    }
    // A character left over refuses the text, with the sum unchanged.
    if (i != n) return false;
    AddDigits(std::move(digits), scale, negative);
    return true;
}

void TDecimalSum::AddDigits(std::string aDigits, int aScale, bool aNegative) {
    // A negative scale becomes trailing zeros: "15" at scale -1 becomes "150" at scale 0.
    if (aScale < 0) {
        aDigits.append(size_t(-aScale), '0');
        aScale = 0;
    }
    // The stored magnitudes take the finer scale of the new value, so FScale never decreases.
    if (aScale > FScale) {
        MultiplyPow10(FPositive, aScale - FScale);
        MultiplyPow10(FNegative, aScale - FScale);
        FScale = aScale;
    }
    Magnitude value = FromDigits(aDigits);
    // The new value is brought to FScale: "7" at scale 0 with FScale 2 is stored as 700.
    MultiplyPow10(value, FScale - aScale);
    AddTo(aNegative ? FNegative : FPositive, value);
}

QString TDecimalSum::Rounded(int aDigits) const {
    // The small sums are folded into a copy, so this const call leaves the sum as it is; the copy
    // then has no small sums and its own call goes straight on.
    if (FSmallPositive != 0 || FSmallNegative != 0) {
        TDecimalSum exact = *this;
        exact.FoldSmall(exact.FSmallPositive, false);
        exact.FoldSmall(exact.FSmallNegative, true);
        return exact.Rounded(aDigits);
    }
    const std::string positive = ToDigits(FPositive), negative = ToDigits(FNegative);
    // The sign comes from comparing the two magnitudes, so the difference is always the larger
    // minus the smaller.
    const bool isNegative = CompareDigits(positive, negative) < 0;
    std::string digits =
        isNegative ? SubtractDigits(negative, positive) : SubtractDigits(positive, negative);
    int scale = FScale;
    if (scale > aDigits) {
        // Round away the digits past aDigits: up when they exceed one half, or equal it and
        // the last kept digit is odd.
        const size_t drop = size_t(scale - aDigits);
        // A value shorter than the dropped digits is padded so that one kept digit remains: "7" at
        // scale 3 rounded to 2 digits becomes "07", drops "7", which is above half, and ends as
        // 0.01.
        if (digits.size() <= drop) digits.insert(0, drop + 1 - digits.size(), '0');
        const std::string dropped = digits.substr(digits.size() - drop);
        digits.resize(digits.size() - drop);
        const std::string half = "5" + std::string(drop - 1, '0');
        const int c = dropped.compare(half);
        // With scale 4, "12350" rounded to 2 digits drops "50", equal to the half, after an odd 3,
        // giving 1.24; "12250" stays 1.22.
        if (c > 0 || (c == 0 && (digits.back() - '0') % 2 == 1)) Increment(digits);
        scale = aDigits;
    }
    // At least one whole digit is kept before the fraction is split off.
    if (int(digits.size()) <= scale) digits.insert(0, size_t(scale + 1) - digits.size(), '0');
    std::string whole = digits.substr(0, digits.size() - size_t(scale));
    std::string fraction = digits.substr(digits.size() - size_t(scale));
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    const size_t first = whole.find_first_not_of('0');
    whole = first == std::string::npos ? std::string("0") : whole.substr(first);
    // A zero result has no minus sign, and the separator is always a point, whatever the input
    // used.
    const bool zero = whole == "0" && fraction.empty();
    std::string out = (isNegative && !zero ? "-" : "") + whole;
    if (!fraction.empty()) out += "." + fraction;
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

}  // namespace orv
