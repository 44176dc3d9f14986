/*
 * Loads a schema file and decides whether it can be used. ReadSchemaFile opens the file and caps
 * its size, then ReadSchemaText parses the bytes with libxml2. A single walk over the whole tree
 * notes references to other files and collects the values admitted for the "Индекс" and "ВерсФорм"
 * attributes. The document is then re-serialized as UTF-8 text. The schema is refused with a
 * Russian sentence when it refers to other files, when no index maps to a book kind, or when it
 * admits no version. On success, TSchemaFile holds the path, bytes, text, kind and version
 * strings, and SchemaVersion picks one of those versions that the program knows.
 */
#include "validate/SchemaFile.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QDir>
#include <QFile>

#include "format/BookFormat.h"

namespace orv {

namespace {

const char kXsdNamespace[] = "http://www.w3.org/2001/XMLSchema";

// A schema is small; a file larger than this is not one.
constexpr qint64 kMaxSchemaBytes = qint64(16) << 20;

bool IsXsd(const xmlNode* aNode, const char* aLocalName) {
    return aNode != nullptr && aNode->type == XML_ELEMENT_NODE && aNode->ns != nullptr &&
           xmlStrEqual(aNode->ns->href, reinterpret_cast<const xmlChar*>(kXsdNamespace)) &&
           xmlStrEqual(aNode->name, reinterpret_cast<const xmlChar*>(aLocalName));
}

QString Attr(const xmlNode* aNode, const char* aName) {
    xmlChar* value = xmlGetNoNsProp(aNode, reinterpret_cast<const xmlChar*>(aName));
    const QString text =
        value != nullptr ? QString::fromUtf8(reinterpret_cast<char*>(value)) : QString();
    xmlFree(value);
    return text;
}

// What the walk over the schema finds.
struct TFound {
    // Set by any include, import, redefine or override anywhere in the tree, not only at the top
    // level.
    bool Includes = false;
    QStringList Indexes;   // values admitted for "Индекс"
    QStringList Versions;  // values admitted for "ВерсФорм"
};

// The fixed value or the enumerated values of an attribute declaration.
QStringList AdmittedValues(const xmlNode* aAttribute) {
    QStringList values;
    const QString fixed = Attr(aAttribute, "fixed");
    // The fixed value comes first; an empty fixed attribute adds nothing.
    if (!fixed.isEmpty()) values << fixed.trimmed();
    // The enumerations of its simple type, however deep.
    std::vector<const xmlNode*> stack{aAttribute->children};
    while (!stack.empty()) {
        const xmlNode* n = stack.back();
        stack.pop_back();
        for (; n != nullptr; n = n->next) {
            if (IsXsd(n, "enumeration")) values << Attr(n, "value").trimmed();
            if (n->children != nullptr) stack.push_back(n->children);
        }
    }
    return values;
}

// The same stack walk from the root: every attribute declaration named "ВерсФорм" or "Индекс"
// anywhere in the schema adds its values, and duplicates are kept.
void Walk(const xmlNode* aNode, TFound& aFound) {
    std::vector<const xmlNode*> stack{aNode};
    while (!stack.empty()) {
        const xmlNode* n = stack.back();
        stack.pop_back();
        for (; n != nullptr; n = n->next) {
            if (n->type != XML_ELEMENT_NODE) continue;
            if (IsXsd(n, "include") || IsXsd(n, "import") || IsXsd(n, "redefine") ||
                IsXsd(n, "override"))
                aFound.Includes = true;
            if (IsXsd(n, "attribute")) {
                const QString name = Attr(n, "name");
                if (name == QStringLiteral("ВерсФорм")) aFound.Versions << AdmittedValues(n);
                if (name == QStringLiteral("Индекс")) aFound.Indexes << AdmittedValues(n);
            }
            if (n->children != nullptr) stack.push_back(n->children);
        }
    }
}

QString Shown(const QString& aPath) { return QDir::toNativeSeparators(aPath); }

}  // namespace

bool ReadSchemaFile(const QString& aPath, TSchemaFile* aSchema, QString* aError) {
    QFile file(aPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *aError = QStringLiteral("Не удалось открыть файл схемы '%1': %2")
                      .arg(Shown(aPath), file.errorString());
        return false;
    }
    // Checked from the file size before reading: 16 << 20 is 16,777,216 bytes, which is still
    // accepted, while one byte more is refused.
    if (file.size() > kMaxSchemaBytes) {
        *aError = QStringLiteral("Файл '%1' не является схемой XML (XSD): он слишком велик.")
                      .arg(Shown(aPath));
        return false;
    }
    const QByteArray bytes = file.readAll();
    // A read error after a successful open is reported separately from an open failure.
    if (file.error() != QFileDevice::NoError) {
        *aError = QStringLiteral("Не удалось прочитать файл схемы '%1': %2")
                      .arg(Shown(aPath), file.errorString());
        return false;
    }
    return ReadSchemaText(bytes, aPath, aSchema, aError);
}

bool ReadSchemaText(const QByteArray& aBytes, const QString& aPath, TSchemaFile* aSchema,
                    QString* aError) {
    // Untrusted: no network, no entity substitution, no DTD loading; errors are not printed.
    xmlDocPtr doc = xmlReadMemory(aBytes.constData(), int(aBytes.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const xmlNode* root = doc != nullptr ? xmlDocGetRootElement(doc) : nullptr;
    if (!IsXsd(root, "schema")) {
        xmlFreeDoc(doc);
        *aError = QStringLiteral("Файл '%1' не является схемой XML (XSD).").arg(Shown(aPath));
        return false;
    }
    TFound found;
    Walk(root, found);
    xmlChar* utf8 = nullptr;
    int size = 0;
    // Re-serialized as UTF-8, so Text decodes the same way whatever encoding the file itself
    // declares.
    xmlDocDumpMemoryEnc(doc, &utf8, &size, "UTF-8");
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(utf8), size);
    xmlFree(utf8);
    xmlFreeDoc(doc);
    // Checked only after the dump so that the document is freed on this path as well.
    if (found.Includes) {
        *aError = QStringLiteral(
                      "Схема '%1' ссылается на другие файлы (xs:include, xs:import); "
                      "такие схемы не загружаются.")
                      .arg(Shown(aPath));
        return false;
    }
    BookKind kind = DefaultKind();
    bool known = false;
    // The first index KindFromIndex accepts decides the kind; until then, kind keeps DefaultKind.
    for (const QString& index : found.Indexes)
        if (KindFromIndex(index, &kind)) {
            known = true;
            break;
        }
    if (!known) {
        *aError = QStringLiteral(
                      "Схема '%1' описывает не раздел 8 и не раздел 8.1 декларации по "
                      "НДС (индекс документа: %2).")
                      .arg(Shown(aPath), found.Indexes.isEmpty()
                                             ? QStringLiteral("не указан")
                                             : found.Indexes.join(QStringLiteral(", ")));
        return false;
    }
    if (found.Versions.isEmpty()) {
        *aError = QStringLiteral("В схеме '%1' не указана версия формата (атрибут ВерсФорм).")
                      .arg(Shown(aPath));
        return false;
    }
    // The output is written only when every check has passed; on any refusal, *aSchema is
    // untouched.
    aSchema->Path = aPath;
    aSchema->Bytes = aBytes;
    aSchema->Text = text;
    aSchema->Kind = kind;
    aSchema->Versions = found.Versions;
    return true;
}

bool SchemaVersion(const TSchemaFile& aSchema, FormatVersion aWanted, FormatVersion* aVersion,
                   QString* aError) {
    // The wanted version when the schema admits it, else the newest it admits.
    bool any = false;
    // Strings VersionFromText does not accept are skipped. *aVersion is compared only after `any`
    // shows that it has been set.
    for (const QString& text : aSchema.Versions) {
        FormatVersion v;
        if (!VersionFromText(text, &v)) continue;
        if (v == aWanted) {
            *aVersion = v;
            return true;
        }
        // "Newest" means the greatest underlying integer value of FormatVersion.
        if (!any || int(v) > int(*aVersion)) *aVersion = v;
        any = true;
    }
    if (any) return true;
    // The sentence lists the schema's version strings and every version the program can write.
    QStringList writable;
    for (FormatVersion v : FormatVersions()) writable << VersionText(v);
    *aError = QStringLiteral(
                  "Схема '%1' описывает формат %2, а программа записывает только "
                  "форматы %3.")
                  .arg(Shown(aSchema.Path), aSchema.Versions.join(QStringLiteral(", ")),
                       writable.join(QStringLiteral(", ")));
    return false;
}

}  // namespace orv
