#include "validate/EmbeddedSchemas.h"

#include <cstddef>

#include "common/CodePage.h"

namespace orv {

namespace embedded {
// Generated at build time from schemas/*.xsd.
extern const unsigned char kSchemaPurchaseBook[];
extern const std::size_t kSchemaPurchaseBookSize;
extern const unsigned char kSchemaAdditionalSheet[];
extern const std::size_t kSchemaAdditionalSheetSize;
}  // namespace embedded

QString SchemaFileName(BookKind aKind) {
    return BookFormatOf(aKind, FormatVersion::v5_08).BaseSchema;
}

QString SchemaFileName(const TBookFormat& aFormat) { return aFormat.SchemaFile; }

QByteArray SchemaBytes(BookKind aKind) {
    using namespace embedded;
    switch (aKind) {
        case BookKind::PurchaseBook:
            return QByteArray::fromRawData(reinterpret_cast<const char*>(kSchemaPurchaseBook),
                                           qsizetype(kSchemaPurchaseBookSize));
        case BookKind::AdditionalSheet:
            return QByteArray::fromRawData(reinterpret_cast<const char*>(kSchemaAdditionalSheet),
                                           qsizetype(kSchemaAdditionalSheetSize));
    }
    return QByteArray();
}

QByteArray SchemaBytes(const TBookFormat& aFormat) {
    return WithFormVersion(SchemaBytes(aFormat.Kind), QString::fromLatin1(aFormat.VersionText));
}

QString SchemaText(const TBookFormat& aFormat) {
    const QByteArray bytes = SchemaBytes(aFormat);
    QString text(bytes.size(), Qt::Uninitialized);
    DecodeCp1251(bytes.constData(), bytes.size(), reinterpret_cast<char16_t*>(text.data()));
    return text;
}

QByteArray WithFormVersion(const QByteArray& aSchema, const QString& aVersion) {
    // The embedded schemas are windows-1251: the attribute's name is looked for in that form.
    const QByteArray name = "name=\"" + EncodeCp1251(QStringLiteral("ВерсФорм")) + '"';
    const qsizetype declared = aSchema.indexOf(name);
    if (declared < 0) return aSchema;
    const qsizetype end = aSchema.indexOf("</xs:attribute>", declared);
    if (end < 0) return aSchema;
    for (const char* facet : {"<xs:enumeration value=\"", " fixed=\""}) {
        const qsizetype at = aSchema.indexOf(facet, declared);
        if (at < 0 || at > end) continue;
        const qsizetype from = at + qsizetype(qstrlen(facet));
        const qsizetype to = aSchema.indexOf('"', from);
        if (to < 0 || to > end) continue;
        QByteArray text = aSchema;
        text.replace(from, to - from, aVersion.toLatin1());
        return text;
    }
    return aSchema;
}

}  // namespace orv
