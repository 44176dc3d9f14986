#pragma once
#include <QString>

#include "format/BookFormat.h"
#include "format/ConversionSettings.h"

namespace orv {

// What an exchange file says of itself before its book: the root's "ИдФайл" and "ВерсФорм" and
// the document's "Индекс", and the book kind they name.
struct TDeclaredFormat {
    QString FileId;
    QString Version;  // as written; empty when absent
    QString Index;
    bool KindKnown = false;  // the kind below is the file's own
    BookKind Kind = DefaultKind();
};

// Reads the start of an XML file (up to its second element) without network access or external
// entities and tells its kind: by the prefix of "ИдФайл" ("NO_NDS.8", "NO_NDS.81"), else by
// the prefix of the file's name, else by "Индекс". A file that cannot be read or is no XML
// gives what was found before the problem (the full check says what the problem is).
TDeclaredFormat ReadDeclaredFormat(const QString& aPath);

// The book kind whose file-name prefix starts a name or an "ИдФайл" ("NO_NDS.81_…"); false for
// none.
bool KindFromFileId(const QString& aName, BookKind* aKind);

}  // namespace orv
