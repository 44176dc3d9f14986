/*
 * Finds schemas compiled into the program by file name, and derives a format's schema from its
 * kind's base schema by rewriting the "ВерсФорм" value in the raw windows-1251 bytes.
 */
#include "validate/EmbeddedSchemas.h"

#include <cstddef>

#include "common/CodePage.h"

namespace orv {

QString SchemaFileName(BookKind aKind) { return KindDescription(aKind).EmbeddedSchema(); }

QString SchemaFileName(const TBookFormat& aFormat) { return aFormat.SchemaFile; }

QByteArray SchemaBytes(BookKind aKind) {
    const QString name = SchemaFileName(aKind);
    for (const embedded::TEmbeddedSchema& schema : embedded::Schemas())
        if (name == QLatin1String(schema.FileName))
            return QByteArray::fromRawData(reinterpret_cast<const char*>(schema.Bytes),
                                           qsizetype(schema.Size));
    // A kind whose schema file is not embedded gives an empty array.
    return QByteArray();
}

QByteArray SchemaBytes(const TBookFormat& aFormat) {
    return WithFormVersion(SchemaBytes(aFormat.Kind), QString::fromLatin1(aFormat.VersionText));
}

QString SchemaText(const TBookFormat& aFormat) {
    const QByteArray bytes = SchemaBytes(aFormat);
    // windows-1251 is one byte per character, so the string has exactly as many code units as the
    // schema has bytes.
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
    // An enumeration is tried before a fixed value; a facet counts only when its value's closing
    // quote also lies before "</xs:attribute>".
    for (const char* facet : {"<xs:enumeration value=\"", " fixed=\""}) {
        const qsizetype at = aSchema.indexOf(facet, declared);
        if (at < 0 || at > end) continue;
        const qsizetype from = at + qsizetype(qstrlen(facet));
        const qsizetype to = aSchema.indexOf('"', from);
        if (to < 0 || to > end) continue;
        QByteArray text = aSchema;
        // The value between the quotes is replaced whole: "5.08" with aVersion "5.12" becomes
        // "5.12".
        text.replace(from, to - from, aVersion.toLatin1());
        return text;
    }
    return aSchema;
}

}  // namespace orv
