#pragma once
#include <QByteArray>
#include <QString>

#include "common/ConversionSettings.h"

namespace orv {

// The tax service's schema of each book kind (format 5.08), carried inside the program.

// The schema's file name: "NO_NDS.8_1_003_01_05_08_01.xsd" or "NO_NDS.81_1_003_02_05_08_01.xsd".
QString SchemaFileName(BookKind aKind);

// The schema text as stored: windows-1251 bytes, as the schema's XML declaration says.
QByteArray SchemaBytes(BookKind aKind);

}  // namespace orv
