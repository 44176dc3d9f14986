#pragma once
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <vector>

#include "format/ConversionSettings.h"
#include "format/BookFormat.h"

namespace orv {

namespace embedded {
// A schema file carried inside the program (generated from the schemas folder at build time).
struct TEmbeddedSchema {
    const char* FileName;
    const unsigned char* Bytes;
    std::size_t Size;
};
const std::vector<TEmbeddedSchema>& Schemas();
}  // namespace embedded

// The schemas of the book kinds carried inside the program: the tax service's schema of each
// kind in format 5.08, and for every other version of the descriptions the same schema with
// that version as the value of "ВерсФорм".

// The file name of the kind's embedded schema: "NO_NDS.8_1_003_01_05_08_01.xsd".
QString SchemaFileName(BookKind aKind);
// The file name of a format's schema ("NO_NDS.8_1_003_01_05_12_01.xsd").
QString SchemaFileName(const TBookFormat& aFormat);

// The schema text of a kind in format 5.08 as stored: windows-1251 bytes, as the schema's XML
// declaration says.
QByteArray SchemaBytes(BookKind aKind);
// The schema text of a format: its base schema with the format's version put in.
QByteArray SchemaBytes(const TBookFormat& aFormat);
// The same decoded, ready for the validator: the schema is loaded from memory, never through a
// file.
QString SchemaText(const TBookFormat& aFormat);

// A schema text with the value of its "ВерсФорм" attribute (the one enumerated or fixed value
// in the declaration of that attribute) replaced by aVersion; the text unchanged when it
// declares no such value.
QByteArray WithFormVersion(const QByteArray& aSchema, const QString& aVersion);

}  // namespace orv
