#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

#include "format/BookFormat.h"
#include "format/ConversionSettings.h"

namespace orv {

// A schema of the tax service given as a file (the official XSD of a format version), with
// what the program reads from it: the book kind whose "Индекс" it admits and the versions its
// "ВерсФорм" admits (the attribute's fixed value or its enumerated values).
struct TSchemaFile {
    QString Path;
    QByteArray Bytes;  // the file as read
    QString Text;      // the schema as text (whatever encoding the file declares)
    BookKind Kind = DefaultKind();
    QStringList Versions;  // as the schema writes them
};

// Reads and examines a schema file; false with *aError a Russian sentence saying why it cannot
// be used: it cannot be read, it is not an XSD, it refers to other files (includes and imports
// are not loaded), it is not the schema of section 8 or 8.1, or it names no version. The file is
// parsed without network access and without loading external entities or DTDs.
bool ReadSchemaFile(const QString& aPath, TSchemaFile* aSchema, QString* aError);

// The same on bytes already read (aPath names them in messages).
bool ReadSchemaText(const QByteArray& aBytes, const QString& aPath, TSchemaFile* aSchema,
                    QString* aError);

// The version of a schema the program can write, preferring aWanted when the schema admits it;
// false with *aError a Russian sentence when it admits none of them.
bool SchemaVersion(const TSchemaFile& aSchema, FormatVersion aWanted, FormatVersion* aVersion,
                   QString* aError);

}  // namespace orv
