#pragma once
#include <QString>

namespace orv {

// Whether the additional sheet's typed total tax of the purchase book can be added to the
// book's total and written: a decimal number with "," or "." before at most two decimals, no
// spaces (empty is refused). aDecimalSeparator is the regional one the total is parsed with.
bool TypedTotalTaxAccepted(const QString& aText, QChar aDecimalSeparator);

}  // namespace orv
