#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <variant>

namespace orv {

// Kind codes of a cell value: the OLE Automation variant numbering plus 256 (8-bit string in
// the workbook's code page) and 258 (UTF-16 string).
enum VarKind : uint16_t {
    vkEmpty = 0,
    vkNull = 1,
    vkSmallint = 2,
    vkInteger = 3,
    vkSingle = 4,
    vkDouble = 5,
    vkCurrency = 6,  // fixed point, 4 decimals (stored scaled by 10000)
    vkDate = 7,      // days since 1899-12-30, fraction = time of day
    vkOleStr = 8,    // wide string
    vkDispatch = 9,
    vkError = 10,
    vkBoolean = 11,
    vkVariant = 12,
    vkUnknown = 13,
    vkDecimal = 14,
    vkShortInt = 16,
    vkByte = 17,
    vkWord = 18,
    vkLongWord = 19,
    vkInt64 = 20,
    vkUInt64 = 21,
    vkString = 256,   // 8-bit string
    vkUString = 258,  // UTF-16 string
};

// A small tagged value. Strings of kinds 8 and 258 are QString, kind 256 is QByteArray.
class CellValue {
public:
    CellValue() = default;
    static CellValue Null() { return CellValue(vkNull); }
    static CellValue Double(double v) { return CellValue(vkDouble, v); }
    static CellValue Date(double days) { return CellValue(vkDate, days); }
    static CellValue Boolean(bool v) { return CellValue(vkBoolean, v); }
    static CellValue WideString(const QString& s) { return CellValue(vkOleStr, s); }
    static CellValue UString(const QString& s) { return CellValue(vkUString, s); }
    static CellValue AnsiString(const QByteArray& s) { return CellValue(vkString, s); }
    // Integer kinds 2, 3, 16..21 and the currency kind (value scaled by 10000).
    static CellValue Integer(VarKind kind, int64_t v) { return CellValue(kind, v); }
    static CellValue Single(float v) { return CellValue(vkSingle, double(v)); }
    // Any other kind code, with no payload (used to test that unsupported kinds are refused).
    static CellValue OfKind(VarKind kind) { return CellValue(kind); }

    VarKind Kind() const { return FKind; }
    bool IsEmpty() const { return FKind == vkEmpty; }
    bool IsEmptyOrNull() const { return FKind == vkEmpty || FKind == vkNull; }
    bool IsString() const { return FKind == vkOleStr || FKind == vkUString || FKind == vkString; }
    bool IsNumeric() const;  // integer, floating, currency kinds (not date, not Boolean)

    // Numeric value of number, date, currency and Boolean kinds; 0 otherwise.
    double AsDouble() const;
    bool AsBool() const { return std::holds_alternative<bool>(FData) && std::get<bool>(FData); }
    // Wide text of kinds 8 and 258; empty otherwise.
    QString AsWide() const {
        return std::holds_alternative<QString>(FData) ? std::get<QString>(FData) : QString();
    }
    // Bytes of kind 256; empty otherwise.
    QByteArray AsAnsi() const {
        return std::holds_alternative<QByteArray>(FData) ? std::get<QByteArray>(FData)
                                                         : QByteArray();
    }
    // The held wide text or bytes without copying them; null when the value holds none.
    const QString* WideText() const { return std::get_if<QString>(&FData); }
    const QByteArray* AnsiBytes() const { return std::get_if<QByteArray>(&FData); }
    // String length in characters (bytes for kind 256); 0 for non-strings.
    qsizetype StringLength() const;

    bool operator==(const CellValue& o) const { return FKind == o.FKind && FData == o.FData; }
    bool operator!=(const CellValue& o) const { return !(*this == o); }

private:
    using Payload = std::variant<std::monostate, double, int64_t, bool, QString, QByteArray>;
    explicit CellValue(VarKind k) : FKind(k) {}
    template <class T>
    CellValue(VarKind k, T v) : FKind(k), FData(std::move(v)) {}
    VarKind FKind = vkEmpty;
    Payload FData;
};

}  // namespace orv
