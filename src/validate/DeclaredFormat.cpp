/*
 * Reads the start of an exchange file with libxml2's streaming reader, taking the root's "ИдФайл"
 * and "ВерсФорм" and the second element's "Индекс", then names the book kind from them. The
 * reader's error messages are dropped, and whatever attributes were read before a failure are
 * kept.
 */
#include "validate/DeclaredFormat.h"

#include <libxml/xmlreader.h>

#include <QFile>
#include <QFileInfo>

#include "format/BookFormat.h"

namespace orv {

namespace {

// Gives a null QString when the element lacks the attribute, so callers see absence as emptiness.
QString Attribute(xmlTextReaderPtr aReader, const char* aName) {
    xmlChar* value = xmlTextReaderGetAttribute(aReader, reinterpret_cast<const xmlChar*>(aName));
    const QString text =
        value != nullptr ? QString::fromUtf8(reinterpret_cast<const char*>(value)) : QString();
    xmlFree(value);
    return text;
}

// Keeps the reader's errors from being printed: the full check reports them.
void IgnoreError(void*, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {}

}  // namespace

bool KindFromFileId(const QString& aName, BookKind* aKind) {
    // The prefix ends at the first "_": "NO_NDS.81_7700_..." has the prefix "NO_NDS.81".
    const qsizetype dot = aName.indexOf(QLatin1Char('.'));
    if (dot < 0) return false;
    // The search for "_" starts at the dot, so the underscore inside "NO_NDS" does not cut the
    // prefix: in "NO_NDS.81_7700" the dot is at 6, "_" at 9, and left(9) is "NO_NDS.81".
    const qsizetype end = aName.indexOf(QLatin1Char('_'), dot);
    return KindFromPrefix(end < 0 ? aName : aName.left(end), aKind);
}

TDeclaredFormat ReadDeclaredFormat(const QString& aPath) {
    TDeclaredFormat d;
    const QByteArray path = QFile::encodeName(aPath);
    xmlTextReaderPtr reader = xmlReaderForFile(path.constData(), nullptr, XML_PARSE_NONET);
    if (reader != nullptr) {
        xmlTextReaderSetErrorHandler(reader, IgnoreError, nullptr);
        int elements = 0;
        // Stopping after the second element keeps the read to the file's start, however long the
        // book is.
        while (elements < 2 && xmlTextReaderRead(reader) == 1) {
            if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT) continue;
            if (++elements == 1) {
                d.FileId = Attribute(reader, "ИдФайл");
                d.Version = Attribute(reader, "ВерсФорм");
            } else {
                d.Index = Attribute(reader, "Индекс");
            }
        }
        xmlFreeTextReader(reader);
    }
    // The fallbacks are tried in this order and stop at the first that names a kind.
    d.KindKnown = KindFromFileId(d.FileId.trimmed(), &d.Kind) ||
                  KindFromFileId(QFileInfo(aPath).fileName(), &d.Kind) ||
                  KindFromIndex(d.Index.trimmed(), &d.Kind);
    return d;
}

}  // namespace orv
