#include <stdexcept>

#include "input/SheetOpen.h"

namespace orv {

// The native .xls reader is not plugged in yet: every open fails, which the table reader
// reports with its "cannot open" message box.
std::unique_ptr<SheetSource> OpenNativeSheet(const QString&, const RegionalSettings&) {
    throw std::runtime_error("the .xls reader is not available in this build");
}

}  // namespace orv
