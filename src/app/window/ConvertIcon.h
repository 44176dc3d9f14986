#pragma once
#include <QIcon>

namespace orv {

// The convert button's icon (24 × 24, drawn at double size as well for high-dpi screens): a
// green spreadsheet with an arrow into a red XML tag.
QIcon ConvertIcon();

}  // namespace orv
