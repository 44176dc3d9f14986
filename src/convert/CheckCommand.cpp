#include "convert/CheckCommand.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "book/FieldChecks.h"
#include "validate/DeclaredFormat.h"
#include "validate/EmbeddedSchemas.h"
#include "validate/SchemaComparison.h"
#include "validate/SchemaFile.h"
#include "validate/StreamCheck.h"
#include "validate/XSDValidator.h"

namespace orv {

namespace {

const QString kErrorLine = QStringLiteral("Во время проверки были обнаружены следующие ошибки: ");

// "книга покупок (раздел 8), формат 5.11".
QString KindAndVersion(BookKind aKind, const QString& aVersion) {
    const TBookFormat& f = BookFormatOf(aKind, kNewestFormat);
    return QStringLiteral("%1 (раздел %2), формат %3")
        .arg(QString::fromUtf8(f.KindName), QString::fromUtf8(f.Section), aVersion);
}

// What the program's format of the file's kind and version lacks or writes otherwise under the
// schema file, as lines of the log; nothing for the embedded schema or a schema of no version
// the program writes. They are said after the verdict, which they do not change.
QStringList SchemaFileNotes(const QString& aXmlPath, const TCheckRequest& aRequest) {
    TSchemaFile schema;
    QString error;
    if (aRequest.SchemaPath.isEmpty() || !ReadSchemaFile(aRequest.SchemaPath, &schema, &error))
        return {};
    const TDeclaredFormat declared = ReadDeclaredFormat(aXmlPath);
    FormatVersion wanted = aRequest.Selected.value_or(kNewestFormat);
    if (!declared.Version.isEmpty()) VersionFromText(declared.Version, &wanted);
    FormatVersion version;
    if (!SchemaVersion(schema, wanted, &version, &error)) return {};
    TSchemaComparison comparison;
    if (!CompareWithSchema(BookFormatOf(schema.Kind, version), schema.Text,
                           QDir::toNativeSeparators(aRequest.SchemaPath), &comparison, &error))
        return {error};
    QStringList notes;
    for (const TSchemaFinding& f : comparison.Findings) notes << f.Text;
    return notes;
}

bool CheckFile(CheckLog& aLog, const QString& aXmlPath, const TCheckRequest& aRequest);

}  // namespace

bool CheckXmlValid(CheckLog& aLog, const QString& aXmlPath, const TCheckRequest& aRequest) {
    const bool valid = CheckFile(aLog, aXmlPath, aRequest);
    for (const QString& note : SchemaFileNotes(aXmlPath, aRequest)) aLog.Append(note);
    return valid;
}

bool CheckXmlValid(CheckLog& aLog, BookKind aKind, const QString& aXmlPath) {
    TCheckRequest request;
    request.Kind = aKind;
    return CheckXmlValid(aLog, aXmlPath, request);
}

namespace {

bool CheckFile(CheckLog& aLog, const QString& aXmlPath, const TCheckRequest& aRequest) {
    aLog.Clear();
    const QString fileLine =
        QStringLiteral("Файл XML: '%1'.")
            .arg(QDir::toNativeSeparators(QFileInfo(aXmlPath).absoluteFilePath()));

    // The file's own kind and version choose the embedded schema.
    const TDeclaredFormat declared = ReadDeclaredFormat(aXmlPath);
    const BookKind kind = declared.KindKnown ? declared.Kind : aRequest.Kind;
    FormatVersion version = aRequest.Selected.value_or(kNewestFormat);
    const bool versionHeld =
        declared.Version.isEmpty() || VersionFromText(declared.Version, &version);

    TXSDValidator validator;
    bool schemaLoaded = false;
    if (!aRequest.SchemaPath.isEmpty()) {
        TSchemaFile schema;
        QString error;
        if (!ReadSchemaFile(aRequest.SchemaPath, &schema, &error)) {
            aLog.Append(fileLine);
            aLog.Append(kErrorLine + error);
            return false;
        }
        // The text already read and examined, so the file is read once.
        schemaLoaded = validator.AddXsd(schema.Text);
    } else {
        if (!versionHeld) {
            QStringList held;
            for (FormatVersion v : FormatVersions()) held << VersionText(v);
            aLog.Append(fileLine);
            aLog.Append(kErrorLine +
                        QStringLiteral("файл объявляет формат %1 (ВерсФорм), схемы которого в "
                                       "программе нет; встроены схемы форматов %2.")
                            .arg(declared.Version, held.join(QStringLiteral(", "))));
            return false;
        }
        schemaLoaded = validator.AddXsd(SchemaText(BookFormatOf(kind, version)));
    }
    aLog.Append(fileLine);
    if (aRequest.Selected && declared.KindKnown &&
        (kind != aRequest.Kind ||
         (!declared.Version.isEmpty() && declared.Version != VersionText(*aRequest.Selected))))
        aLog.Append(
            QStringLiteral("Файл: %1; на главной странице выбрано: %2. %3")
                .arg(KindAndVersion(kind, declared.Version.isEmpty() ? QStringLiteral("не указан")
                                                                     : declared.Version),
                     KindAndVersion(aRequest.Kind, VersionText(*aRequest.Selected)),
                     aRequest.SchemaPath.isEmpty()
                         ? QStringLiteral("Файл проверен по схеме своего раздела и формата.")
                         : QStringLiteral("Файл проверен по схеме '%1'.")
                               .arg(QDir::toNativeSeparators(aRequest.SchemaPath))));
    if (!schemaLoaded) {
        aLog.Append(kErrorLine + validator.Error());
        return false;
    }
    // One pass over the file, in bounded memory: well-formedness, the schema, the book rules.
    TStreamCheck check(validator.Schema(), aXmlPath);
    QString error;
    if (!check.FeedFile(aXmlPath, &error)) {
        aLog.Append(kErrorLine + error);
        return false;
    }
    if (!check.ParseError().isEmpty()) {
        aLog.Append(kErrorLine + check.ParseError());
        return false;
    }
    // Every problem is listed, one a line, so that one check shows all there is to fix; a file
    // broken throughout stops at the error limit.
    QStringList problems;
    for (const TCheckProblem& p : check.SchemaErrors())
        problems << SchemaErrorSentence(p, aRequest.LibxmlText);
    for (const TCheckProblem& p : check.RuleProblems()) problems << p.Text;
    if (!problems.isEmpty()) {
        aLog.Append(kErrorLine + problems.front());
        const qsizetype shown = std::min<qsizetype>(problems.size(), kErrorLimit);
        for (qsizetype i = 1; i < shown; ++i) aLog.Append(problems.at(i));
        if (problems.size() > shown)
            aLog.Append(QStringLiteral("Показаны первые %1 ошибок; остальные не показаны.")
                            .arg(kErrorLimit));
        return false;
    }
    aLog.Append(QStringLiteral("Проверка завершена: ошибок нет!"));
    return true;
}

}  // namespace

}  // namespace orv
