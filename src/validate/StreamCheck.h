#pragma once
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace orv {

// A problem found in a document while it streams through the check.
struct TCheckProblem {
    long Line = 0;   // line of the XML text; 0 when unknown
    QString LineNo;  // "НомерПор" of the book line it lies in; empty outside book lines
    QString Text;    // libxml2's text of a schema error, or the book rule that is broken
};

// A schema error as libxml2 words it: "Строка N: " and libxml2's text.
QString SchemaErrorText(const TCheckProblem& aProblem);
// A schema error as the check command reports it: the Russian sentence (with libxml2's text
// after it when aLibxmlText), behind the book line ("Строка книги 15 (строка 17 файла): ") or
// the file's line.
QString SchemaErrorSentence(const TCheckProblem& aProblem, bool aLibxmlText = false);

// Checks an XML document while its bytes arrive, in memory that does not grow with the
// document: well-formedness, the schema (when one is given) and the tax service's rules for a
// purchase-book file (section 8 or 8.1) that the schema cannot express.
//
// The document is untrusted: no network, no external entities or DTDs are loaded, libxml2's
// default size limits apply.
class TStreamCheck {
public:
    // aSchema: the compiled schema, owned by the caller, alive as long as this; null checks
    // well-formedness and the rules only. aFilePath: the path whose file name (without its last
    // extension) "ИдФайл" must equal; empty skips that rule. aIgnoreEncoding: the bytes are
    // UTF-8 whatever the declaration says (a text already decoded).
    TStreamCheck(xmlSchemaPtr aSchema, const QString& aFilePath, bool aIgnoreEncoding = false);
    ~TStreamCheck();
    TStreamCheck(const TStreamCheck&) = delete;
    TStreamCheck& operator=(const TStreamCheck&) = delete;

    // The next bytes of the document. Bytes after a fatal parse error are ignored.
    void Feed(const char* aData, size_t aSize);
    // The end of the document; the results are final afterwards.
    void Finish();
    // Feeds a whole file and finishes; false when it cannot be read, with *aError saying why.
    // aUpToRoot: stop once the root element has been read (for RootNamespace).
    bool FeedFile(const QString& aPath, QString* aError, bool aUpToRoot = false);

    // The first error that makes the text not well-formed XML (ParseErrorSentence: "Строка N: ",
    // the Russian sentence, libxml2's text); empty when there is none.
    const QString& ParseError() const { return FParseError; }
    // The schema errors in document order, at most kMaxKept of them.
    const std::vector<TCheckProblem>& SchemaErrors() const { return FSchemaErrors; }
    // The broken book rules in document order.
    const std::vector<TCheckProblem>& RuleProblems() const { return FRuleProblems; }
    // The line of the text at which each broken rule was found, as RuleProblems.
    const std::vector<long>& RuleLines() const { return FRuleLines; }
    // The namespace of the root element; empty without one (or before the root was read).
    const QString& RootNamespace() const { return FRootNamespace; }
    bool Valid() const {
        return FParseError.isEmpty() && FSchemaErrors.empty() && FRuleProblems.empty();
    }

    static constexpr size_t kMaxKept = 1000;

    // Implementation details reached from libxml2's callbacks.
    struct TState;
    void RecordSchemaError(long aLine, const QString& aLineNo, const QString& aText);

private:
    void Start(const char* aData, int aSize);
    void NoteParseError();

    xmlSchemaPtr FSchema;
    QString FFilePath;
    bool FIgnoreEncoding;
    xmlParserCtxtPtr FParser = nullptr;
    xmlSchemaValidCtxtPtr FValid = nullptr;
    xmlSchemaSAXPlugPtr FPlug = nullptr;
    TState* FState = nullptr;
    bool FFinished = false;
    QString FParseError;
    QString FRootNamespace;
    bool FRootSeen = false;
    std::vector<TCheckProblem> FSchemaErrors;
    std::vector<TCheckProblem> FRuleProblems;
    std::vector<long> FRuleLines;
};

// What a check found, as TStreamCheck gives it.
struct TCheckResult {
    QString ParseError;
    std::vector<TCheckProblem> SchemaErrors;
    std::vector<TCheckProblem> RuleProblems;
    bool Valid() const {
        return ParseError.isEmpty() && SchemaErrors.empty() && RuleProblems.empty();
    }
};
TCheckResult ResultOf(const TStreamCheck& aCheck);

// A purchase-book document in three parts: the text before its book lines (up to the end of
// the book element's start tag line), the lines themselves, stored in files, and the text
// after them. Each book line (an element of the fourth level) begins a text line of its own.
struct TBookText {
    QByteArray Head;
    std::vector<std::pair<QString, qint64>> LineFiles;  // path and size, in document order
    QByteArray Tail;
    // Offsets into the lines (the files one after another) where a book line begins, as the
    // writer recorded them, ascending; the document is halved at one of them.
    std::vector<qint64> LineStarts;
};

// Checks the document in two halves at once, each of them its head, half its lines and its
// tail, on two threads with a schema each, split at the recorded line start nearest the middle (compiled from aXsd); the results are those one
// check of the whole document gives: the problems of each part at the lines of the whole
// text, in document order, those of the head and tail once. Nothing when it cannot be done
// that way (too few lines to halve, a file that cannot be read, a part that is not well-formed
// XML): the caller checks the document whole then.
std::optional<TCheckResult> CheckInHalves(const QString& aXsd, const QString& aFilePath,
                                          const TBookText& aText);

}  // namespace orv
