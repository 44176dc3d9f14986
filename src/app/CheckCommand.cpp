/*
 * Checks an XML file against an embedded book schema. The schema is first written to a file in the
 * temporary folder, then loaded into a TXSDValidator, and the XML is streamed once through a
 * TStreamCheck. The log is cleared at the start and then gets the file's absolute path. After that
 * it gets exactly one verdict line: either the first failure among loading the schema, reading the
 * file, parsing, the schema and the rules, or the success line. CheckSchemaPath gives both the
 * path the schema is written to and the path it is loaded from, so the two cannot differ.
 */
#include "app/CheckCommand.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "validate/EmbeddedSchemas.h"
#include "validate/StreamCheck.h"
#include "validate/XSDValidator.h"

namespace orv {

namespace {

const QString kErrorLine = QStringLiteral("Во время проверки были обнаружены следующие ошибки: ");

// The schema's lines, each ended by CR LF, through a temporary file renamed over the old one.
void WriteSchemaFile(BookKind aKind, const QString& aPath) {
    // CR LF is first folded to LF so that existing CR LF pairs do not become CR CR LF; for example
    // "a\r\nb" becomes "a\nb\n" and then "a\r\nb\r\n".
    QByteArray text = SchemaBytes(aKind);
    text.replace("\r\n", "\n");
    if (!text.endsWith('\n')) text.append('\n');
    text.replace("\n", "\r\n");

    QSaveFile file(aPath);
    // Flushed before the commit, which takes a failed last write (a full disk) for success.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush() ||
        !file.commit())
        throw ECheckError(QStringLiteral("Не удалось записать файл схемы '%1': %2")
                              .arg(QDir::toNativeSeparators(aPath), file.errorString()));
}

}  // namespace

QString CheckSchemaPath(BookKind aKind, const QString& aTempFolder) {
    // An empty folder falls back to the system temporary folder.
    const QString folder = aTempFolder.isEmpty() ? QDir::tempPath() : aTempFolder;
    return QDir(folder).filePath(SchemaFileName(aKind));
}

bool CheckXmlValid(CheckLog& aLog, BookKind aKind, const QString& aXmlPath,
                   const QString& aTempFolder) {
    aLog.Clear();
    const QString schemaPath = CheckSchemaPath(aKind, aTempFolder);
    WriteSchemaFile(aKind, schemaPath);

    TXSDValidator validator;
    const bool schemaLoaded = validator.AddXsdFile(schemaPath);
    aLog.Append(QStringLiteral("Файл XML: '%1'.")
                    .arg(QDir::toNativeSeparators(QFileInfo(aXmlPath).absoluteFilePath())));
    // When the schema does not load, the validator's error is the verdict and the XML file is
    // never read.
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
    // Only the first schema error reaches the log, while every rule problem is joined into one
    // line with "; ".
    if (!check.SchemaErrors().empty()) {
        aLog.Append(kErrorLine + SchemaErrorSentence(check.SchemaErrors().front()));
        return false;
    }
    if (!check.RuleProblems().empty()) {
        QStringList reasons;
        for (const TCheckProblem& p : check.RuleProblems()) reasons << p.Text;
        aLog.Append(kErrorLine + reasons.join(QStringLiteral("; ")));
        return false;
    }
    aLog.Append(QStringLiteral("Проверка завершена: ошибок нет!"));
    return true;
}

}  // namespace orv
