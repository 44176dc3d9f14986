/*
 * Answers questions about a CellValue's payload: which kinds count as numbers, the number that a
 * double, integer, currency or Boolean payload reads as, and the length of a held string.
 */
#include "common/CellValue.h"

namespace orv {

bool CellValue::IsNumeric() const {
    switch (FKind) {
        case vkSmallint: case vkInteger: case vkSingle: case vkDouble: case vkCurrency:
        case vkShortInt: case vkByte: case vkWord: case vkLongWord: case vkInt64: case vkUInt64:
            return true;
        default:
            return false;
    }
}

double CellValue::AsDouble() const {
    // Currency is stored scaled by 10000, so a payload of 12345 reads as 1.2345.
    if (FKind == vkCurrency && std::holds_alternative<int64_t>(FData))
        return double(std::get<int64_t>(FData)) / 10000.0;
    if (std::holds_alternative<double>(FData)) return std::get<double>(FData);
    if (std::holds_alternative<int64_t>(FData)) {
        // The unsigned kind keeps its bits in an int64_t, so they are read back as unsigned: a
        // stored -1 gives about 1.8e19, not -1.
        if (FKind == vkUInt64) return double(uint64_t(std::get<int64_t>(FData)));
        return double(std::get<int64_t>(FData));
    }
    // True reads as -1, not 1.
    if (std::holds_alternative<bool>(FData)) return std::get<bool>(FData) ? -1.0 : 0.0;
    return 0.0;
}

qsizetype CellValue::StringLength() const {
    if (std::holds_alternative<QString>(FData)) return std::get<QString>(FData).size();
    if (std::holds_alternative<QByteArray>(FData)) return std::get<QByteArray>(FData).size();
    return 0;
}

}  // namespace orv
