#pragma once
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace orv {

// A sum of decimal numbers kept exactly (no binary floating point), so that a total of many
// amounts comes out to the kopeck at any size.
class TDecimalSum {
public:
    // Adds a number written [+-]digits[S digits][e[+-]digits], S being aSeparator, with at least
    // one digit before the exponent. False, and nothing added, for any other text (empty
    // included) and for absurd sizes (more than kMaxDigits digits or exponents beyond
    // kMaxExponent).
    bool Add(QStringView aText, QChar aSeparator);

    // The sum rounded to aDigits fraction digits, ties to the even neighbour, as a plain
    // decimal: "." as separator, no trailing zeros, no exponent, "-" when negative ("0" for
    // zero).
    QString Rounded(int aDigits) const;

    static constexpr int kMaxDigits = 400;
    static constexpr int kMaxExponent = 100;

private:
    using Magnitude = std::vector<uint32_t>;  // base 10^9, least significant limb first

    // Amounts of up to kSmallDigits digits and kSmallScale decimals (nearly every amount of a
    // book) are summed in machine words at that scale, without allocating, and folded into the
    // exact sum before it is read or a word would overflow.
    static constexpr int kSmallDigits = 15;
    static constexpr int kSmallScale = 4;
    bool AddSmall(QStringView aText, QChar aSeparator);
    void FoldSmall(uint64_t& aSum, bool aNegative);
    // Adds the number digits * 10^-aScale (digits without a sign, aScale may be negative).
    void AddDigits(std::string aDigits, int aScale, bool aNegative);

    static void MultiplyPow10(Magnitude& aValue, int aPower);
    static void AddTo(Magnitude& aTarget, const Magnitude& aValue);
    static Magnitude FromDigits(const std::string& aDigits);
    static std::string ToDigits(const Magnitude& aValue);

    Magnitude FPositive, FNegative;  // the sums of the positive and the negative numbers
    int FScale = 0;                  // both are whole multiples of 10^-FScale
    uint64_t FSmallPositive = 0, FSmallNegative = 0;  // in units of 10^-kSmallScale
};

}  // namespace orv
