#include "validate/StreamCheck.h"

#include <libxml/SAX2.h>
#include <libxml/xmlschemastypes.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

#include "format/BookFormat.h"
#include "validate/Cp1251Encoding.h"
#include "validate/SchemaMessages.h"
#include "validate/XSDValidator.h"

namespace orv {

namespace {

// Untrusted documents: no network, no entity substitution, no DTD loading (left out on
// purpose), default size limits (no XML_PARSE_HUGE); line numbers above 65535 kept.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_BIG_LINES;

QString FromXml(const xmlChar* aText, qsizetype aSize = -1) {
    const char* s = reinterpret_cast<const char*>(aText);
    if (s == nullptr) return QString();
    return QString::fromUtf8(s, aSize < 0 ? qsizetype(std::strlen(s)) : aSize);
}

bool Is(const xmlChar* aName, const char* aUtf8) {
    return xmlStrEqual(aName, reinterpret_cast<const xmlChar*>(aUtf8)) != 0;
}

// The format a document declares: its kind by "Индекс" (section 8 when it names none the
// program knows), its version by "ВерсФорм" (the newest when it names another).
const TBookFormat& DeclaredFormat(const QString& aIndex, const QString& aVersion) {
    BookKind kind = DefaultKind();
    FormatVersion version = kNewestFormat;
    KindFromIndex(aIndex, &kind);
    VersionFromText(aVersion, &version);
    return BookFormatOf(kind, version);
}

// The attributes of a start tag as libxml2's SAX2 interface hands them over.
class TAttributes {
public:
    TAttributes(int aCount, const xmlChar** aData) : FCount(aCount), FData(aData) {}
    bool Has(const char* aName) const { return Find(aName) >= 0; }
    QString Value(const char* aName) const {
        const int i = Find(aName);
        if (i < 0) return QString();
        return FromXml(FData[5 * i + 3], qsizetype(FData[5 * i + 4] - FData[5 * i + 3]));
    }

private:
    int Find(const char* aName) const {
        for (int i = 0; i < FCount; ++i)
            if (FData[5 * i + 2] == nullptr && Is(FData[5 * i], aName)) return i;
        return -1;
    }
    int FCount;
    const xmlChar** FData;
};

}  // namespace

// What the callbacks keep between events: where in the book the parser is and what the rules
// need of the document, its book and the current line.
struct TStreamCheck::TState {
    TStreamCheck* Owner = nullptr;
    int Depth = 0;    // of the element being read: the root is 1
    QString Version;  // "ВерсФорм" of the root
    const TBookFormat* Names = &DeclaredFormat(QString(), QString());
    bool InDocument = false;
    bool DocumentFlagSet = false;
    QString DocumentFlag;
    bool BookSeen = false;
    // The current book line: its number stays after its end tag until the next element event,
    // so errors the schema finds at that end tag still name it.
    QString LineNo;
    bool LineEnded = false;
    // By the kind's party rule: the first operation code of the line that needs the party, and
    // whether the line names it.
    std::vector<QString> PartyCode;
    std::vector<bool> HasParty;
    bool InCode = false;
    QString Code;

    void Rule(const QString& aText) {
        if (Owner->FRuleProblems.size() >= kMaxKept) return;
        Owner->FRuleProblems.push_back({0, LineEnded ? QString() : LineNo, aText});
        Owner->FRuleLines.push_back(
            Owner->FParser != nullptr ? long(xmlSAX2GetLineNumber(Owner->FParser)) : 0);
    }
    void LeaveEndedLine() {
        if (!LineEnded) return;
        LineNo.clear();
        LineEnded = false;
    }
    QString LinePrefix() const {
        return QStringLiteral("%1, НомерПор %2: ")
            .arg(QString::fromUtf8(Names->LineElement), LineNo);
    }

    void StartRoot(const TAttributes& a) {
        Version = a.Value("ВерсФорм");
        const QString& path = Owner->FFilePath;
        if (path.isEmpty()) return;
        // The file name without its extension: cut before the last ".", as the writer names it.
        QString name = QFileInfo(path).fileName();
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0) name.truncate(dot);
        const QString id = a.Value("ИдФайл");
        if (id != name)
            Rule(QStringLiteral("Файл: ИдФайл \"%1\" не совпадает с именем файла \"%2\"")
                     .arg(id, name));
    }

    void StartDocument(const TAttributes& a) {
        InDocument = true;
        Names = &DeclaredFormat(a.Value("Индекс"), Version);
        const QString flagName = QString::fromUtf8(Names->FlagAttr);
        bool numberOk = false;
        const int corrNo = a.Value("НомКорр").toInt(&numberOk);
        DocumentFlagSet = a.Has(Names->FlagAttr);
        DocumentFlag = a.Value(Names->FlagAttr);
        if (numberOk && corrNo != 0 && !DocumentFlagSet)
            Rule(
                QStringLiteral("Документ: при НомКорр %1 обязателен %2").arg(corrNo).arg(flagName));
        if (numberOk && corrNo == 0 && DocumentFlagSet)
            Rule(QStringLiteral("Документ: %1 указывается только при НомКорр, не равном 0")
                     .arg(flagName));
    }

    void EndDocument() {
        InDocument = false;
        if (!DocumentFlagSet) return;
        const QString flagName = QString::fromUtf8(Names->FlagAttr);
        const QString bookName = QString::fromUtf8(Names->BookElement);
        if (DocumentFlag == QLatin1String("1") && BookSeen)
            Rule(QStringLiteral("Документ: при %1 \"1\" элемент %2 не указывается")
                     .arg(flagName, bookName));
        if (DocumentFlag == QLatin1String("0") && !BookSeen)
            Rule(QStringLiteral("Документ: при %1 \"0\" обязателен элемент %2")
                     .arg(flagName, bookName));
    }

    // The name of a field of the line in the document's format.
    const char* X(FieldId aId) const { return Names->Field(aId).Xml; }

    void StartLine(const TAttributes& a) {
        LineNo = a.Value(X(FieldId::fiLineNumber));
        LineEnded = false;
        const TLineRules& rules = Names->Rules();
        PartyCode.assign(rules.Parties.size(), QString());
        HasParty.assign(rules.Parties.size(), false);
        // The texts of a broken rule are made only when one is broken: a long book breaks none.
        auto name = [this](FieldId aField) { return QString::fromUtf8(X(aField)); };
        for (const TFieldPair& pair : rules.Together)
            if (a.Has(X(pair.First)) != a.Has(X(pair.Second)))
                Rule(LinePrefix() + QStringLiteral("%1 и %2 указываются вместе")
                                        .arg(name(pair.First), name(pair.Second)));
        for (const TRequiredWhen& rule : rules.Required) {
            if (a.Has(X(rule.Required))) continue;
            bool any = false;
            for (FieldId other : rule.AnyOf) any = any || a.Has(X(other));
            if (!any) continue;
            // "при A, B или C обязателен D"
            QStringList others;
            for (FieldId other : rule.AnyOf) others << name(other);
            const QString last = others.takeLast();
            const QString listed =
                others.isEmpty() ? last : others.join(QStringLiteral(", ")) + QStringLiteral(" или ") + last;
            Rule(LinePrefix() + QStringLiteral("при %1 %2 %3")
                                    .arg(listed, QString::fromUtf8(rule.Word), name(rule.Required)));
        }
    }

    void EndLine() {
        const std::vector<TPartyForCodes>& parties = Names->Rules().Parties;
        for (size_t r = 0; r < parties.size(); ++r)
            if (!PartyCode[r].isEmpty() && !HasParty[r])
                Rule(LinePrefix() + QStringLiteral("при %1 %2 обязателен %3")
                                        .arg(QString::fromUtf8(X(FieldId::fiOperationCode)),
                                             PartyCode[r], QString::fromUtf8(X(parties[r].Party))));
        LineEnded = true;
    }

    void OnStart(const xmlChar* aName, const xmlChar* aUri, const TAttributes& a) {
        LeaveEndedLine();
        ++Depth;
        if (Depth == 1) {
            Owner->FRootNamespace = FromXml(aUri);
            Owner->FRootSeen = true;
        }
        if (aUri != nullptr) return;  // the book's elements have no namespace
        if (Depth == 1 && Is(aName, "Файл"))
            StartRoot(a);
        else if (Depth == 2 && Is(aName, "Документ"))
            StartDocument(a);
        else if (Depth == 3 && InDocument && Is(aName, Names->BookElement))
            BookSeen = true;
        else if (Depth == 4 && InDocument && Is(aName, Names->LineElement))
            StartLine(a);
        else if (Depth == 5 && !LineNo.isNull() && !LineEnded) {
            if (Is(aName, X(FieldId::fiOperationCode))) {
                InCode = true;
                Code.clear();
            } else {
                const std::vector<TPartyForCodes>& parties = Names->Rules().Parties;
                for (size_t r = 0; r < parties.size(); ++r)
                    if (Is(aName, X(parties[r].Party))) HasParty[r] = true;
            }
        }
    }

    void OnEnd(const xmlChar* aName, const xmlChar* aUri) {
        LeaveEndedLine();
        if (aUri == nullptr) {
            if (Depth == 5 && InCode) {
                InCode = false;
                const QString code = Code.trimmed();
                const std::vector<TPartyForCodes>& parties = Names->Rules().Parties;
                for (size_t r = 0; r < parties.size(); ++r)
                    if (PartyCode[r].isEmpty() && Names->NeedsParty(parties[r], code))
                        PartyCode[r] = code;
            } else if (Depth == 4 && InDocument && Is(aName, Names->LineElement)) {
                EndLine();
            } else if (Depth == 2 && Is(aName, "Документ")) {
                EndDocument();
            }
        }
        --Depth;
    }
};

namespace {

TStreamCheck::TState* StateOf(void* aParser) {
    return static_cast<TStreamCheck::TState*>(static_cast<xmlParserCtxtPtr>(aParser)->_private);
}

void OnStartElement(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar* uri, int,
                    const xmlChar**, int nbAttributes, int, const xmlChar** attributes) {
    StateOf(ctx)->OnStart(localname, uri, TAttributes(nbAttributes, attributes));
}

void OnEndElement(void* ctx, const xmlChar* localname, const xmlChar*, const xmlChar* uri) {
    StateOf(ctx)->OnEnd(localname, uri);
}

void OnCharacters(void* ctx, const xmlChar* ch, int len) {
    TStreamCheck::TState* s = StateOf(ctx);
    // Only an operation code's text is kept; a code is two characters, so this stays small.
    if (s->InCode && s->Code.size() < 64) s->Code += FromXml(ch, len);
}

// The parser's own errors are read from its context after each chunk; this keeps libxml2 from
// printing them.
void IgnoreParserError(void*, xmlErrorPtr) {}

int CurrentLine(void* ctx, const char** file, unsigned long* line) {
    if (file != nullptr) *file = nullptr;
    *line = (unsigned long)xmlSAX2GetLineNumber(static_cast<xmlParserCtxtPtr>(ctx));
    return 0;
}

}  // namespace

QString SchemaErrorText(const TCheckProblem& aProblem) {
    return aProblem.Line > 0 ? QStringLiteral("Строка %1: %2").arg(aProblem.Line).arg(aProblem.Text)
                             : aProblem.Text;
}

QString SchemaErrorSentence(const TCheckProblem& aProblem, bool aLibxmlText) {
    const QString sentence = SchemaMessageText(aProblem.Text, QString(), aLibxmlText);
    if (!aProblem.LineNo.isEmpty())
        return aProblem.Line > 0
                   ? QStringLiteral("Строка книги %1 (строка %2 файла): %3")
                         .arg(aProblem.LineNo)
                         .arg(aProblem.Line)
                         .arg(sentence)
                   : QStringLiteral("Строка книги %1: %2").arg(aProblem.LineNo, sentence);
    return aProblem.Line > 0 ? QStringLiteral("Строка %1: %2").arg(aProblem.Line).arg(sentence)
                             : sentence;
}

static void OnSchemaError(void* ctx, xmlErrorPtr err) {
    auto* state = static_cast<TStreamCheck::TState*>(ctx);
    if (err == nullptr || err->level < XML_ERR_ERROR) return;
    state->Owner->RecordSchemaError(
        err->line, state->LineNo,
        QString::fromUtf8(err->message != nullptr ? err->message : "").trimmed());
}

TStreamCheck::TStreamCheck(xmlSchemaPtr aSchema, const QString& aFilePath, bool aIgnoreEncoding)
    : FSchema(aSchema), FFilePath(aFilePath), FIgnoreEncoding(aIgnoreEncoding) {
    UseTableCp1251();
    FState = new TState;
    FState->Owner = this;
}

TStreamCheck::~TStreamCheck() {
    if (FPlug != nullptr) xmlSchemaSAXUnplug(FPlug);
    if (FValid != nullptr) xmlSchemaFreeValidCtxt(FValid);
    if (FParser != nullptr) {
        xmlFreeDoc(FParser->myDoc);
        FParser->myDoc = nullptr;
        xmlFreeParserCtxt(FParser);
    }
    delete FState;
}

void TStreamCheck::RecordSchemaError(long aLine, const QString& aLineNo, const QString& aText) {
    if (FSchemaErrors.size() < kMaxKept) FSchemaErrors.push_back({aLine, aLineNo, aText});
}

void TStreamCheck::Start(const char* aData, int aSize) {
    // Default SAX2 handlers keep the document node and its entity declarations (so a document
    // reads as a DOM parse would read it); elements and texts go to the rules only.
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    xmlSAXVersion(&sax, 2);
    sax.startElementNs = OnStartElement;
    sax.endElementNs = OnEndElement;
    sax.characters = OnCharacters;
    sax.cdataBlock = OnCharacters;
    sax.ignorableWhitespace = nullptr;
    sax.comment = nullptr;
    sax.processingInstruction = nullptr;
    sax.warning = nullptr;
    sax.error = nullptr;
    sax.fatalError = nullptr;
    sax.serror = IgnoreParserError;
    FParser = xmlCreatePushParserCtxt(&sax, nullptr, aData, aSize, nullptr);
    if (FParser == nullptr) {
        FParseError = QStringLiteral("Не удалось создать анализатор XML");
        return;
    }
    FParser->_private = FState;
    xmlCtxtUseOptions(FParser, kParseOptions | (FIgnoreEncoding ? XML_PARSE_IGNORE_ENC : 0));
    if (FSchema != nullptr) {
        FValid = xmlSchemaNewValidCtxt(FSchema);
        if (FValid == nullptr) {
            FParseError = QStringLiteral("Не удалось начать проверку по схеме XML");
            return;
        }
        xmlSchemaSetValidStructuredErrors(FValid, OnSchemaError, FState);
        FPlug = xmlSchemaSAXPlug(FValid, &FParser->sax, &FParser->userData);
        xmlSchemaValidateSetLocator(FValid, CurrentLine, FParser);
    }
}

void TStreamCheck::NoteParseError() {
    if (FParser == nullptr || !FParseError.isEmpty()) return;
    if (FParser->wellFormed && FParser->nsWellFormed) return;
    const xmlError* e = xmlCtxtGetLastError(FParser);
    const QString message =
        QString::fromUtf8(e != nullptr && e->message != nullptr ? e->message : "").trimmed();
    FParseError = message.isEmpty() ? QStringLiteral("Документ XML не удалось прочитать")
                                    : ParseErrorSentence(e->code, e->line, message, !FRootSeen,
                                                         FState->Depth > 0);
}

void TStreamCheck::Feed(const char* aData, size_t aSize) {
    if (FFinished) return;
    while (aSize > 0) {
        const int n = aSize > size_t(INT_MAX / 2) ? INT_MAX / 2 : int(aSize);
        if (FParser == nullptr) {
            if (!FParseError.isEmpty()) return;
            Start(aData, n);
        } else {
            if (FParser->disableSAX == 1 || !FParseError.isEmpty()) return;
            xmlParseChunk(FParser, aData, n, 0);
        }
        NoteParseError();
        aData += n;
        aSize -= size_t(n);
    }
}

void TStreamCheck::Finish() {
    if (FFinished) return;
    if (FParser == nullptr && FParseError.isEmpty()) {
        // No byte at all: the parser's own word for it (a push parser would speak of extra
        // content instead).
        FParseError = ParseErrorSentence(XML_ERR_DOCUMENT_EMPTY, 1,
                                         QStringLiteral("Document is empty"), true);
        FFinished = true;
        return;
    }
    if (FParser != nullptr && FParseError.isEmpty()) xmlParseChunk(FParser, nullptr, 0, 1);
    NoteParseError();
    FFinished = true;
}

bool TStreamCheck::FeedFile(const QString& aPath, QString* aError, bool aUpToRoot) {
    QFile file(aPath);
    if (!file.open(QIODevice::ReadOnly)) {
        *aError = QStringLiteral("Не удалось открыть файл '%1': %2").arg(aPath, file.errorString());
        return false;
    }
    QByteArray chunk(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0) {
            *aError =
                QStringLiteral("Не удалось прочитать файл '%1': %2").arg(aPath, file.errorString());
            return false;
        }
        if (n == 0) break;
        Feed(chunk.constData(), size_t(n));
        if (!FParseError.isEmpty() || (aUpToRoot && FRootSeen)) break;
    }
    Finish();
    return true;
}

TCheckResult ResultOf(const TStreamCheck& aCheck) {
    return {aCheck.ParseError(), aCheck.SchemaErrors(), aCheck.RuleProblems()};
}

namespace {

// Feeds bytes [aFrom, aTo) of the book lines to the check; counts their line ends into
// *aLineEnds when asked. False when a file cannot be read.
bool FeedLines(const TBookText& aText, qint64 aFrom, qint64 aTo, TStreamCheck& aCheck,
               long* aLineEnds = nullptr) {
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    qint64 base = 0;
    for (const auto& [path, size] : aText.LineFiles) {
        const qint64 from = std::max(aFrom, base), to = std::min(aTo, base + size);
        base += size;
        if (from >= to) continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !file.seek(from - (base - size))) return false;
        for (qint64 left = to - from; left > 0;) {
            const qint64 n = file.read(chunk.data(), std::min<qint64>(left, chunk.size()));
            if (n <= 0) return false;
            aCheck.Feed(chunk.constData(), size_t(n));
            if (aLineEnds != nullptr)
                *aLineEnds += long(std::count(chunk.constData(), chunk.constData() + n, '\n'));
            left -= n;
        }
    }
    return true;
}

// The recorded line start nearest the middle of the lines, inside them; -1 for none.
qint64 MiddleLineStart(const TBookText& aText, qint64 aTotal) {
    qint64 best = -1;
    for (qint64 at : aText.LineStarts)
        if (at > 0 && at < aTotal &&
            (best < 0 || std::llabs(at - aTotal / 2) < std::llabs(best - aTotal / 2)))
            best = at;
    return best;
}

// One half: the head, its lines, the tail, through a schema of its own.
struct THalf {
    TXSDValidator Validator;
    std::unique_ptr<TStreamCheck> Check;
    bool Done = false;  // fed to its end

    // Compiles the half's schema; false when it cannot be.
    bool Prepare(const QString& aXsd) { return Validator.AddXsd(aXsd); }
    void Run(const QString& aFilePath, const TBookText& aText, qint64 aFrom, qint64 aTo,
             long* aLineEnds) {
        Check = std::make_unique<TStreamCheck>(Validator.Schema(), aFilePath);
        Check->Feed(aText.Head.constData(), size_t(aText.Head.size()));
        if (!FeedLines(aText, aFrom, aTo, *Check, aLineEnds)) return;
        Check->Feed(aText.Tail.constData(), size_t(aText.Tail.size()));
        Check->Finish();
        Done = true;
    }
};

}  // namespace

std::optional<TCheckResult> CheckInHalves(const QString& aXsd, const QString& aFilePath,
                                          const TBookText& aText) {
    qint64 total = 0;
    for (const auto& file : aText.LineFiles) total += file.second;
    const qint64 split = MiddleLineStart(aText, total);
    if (split <= 0 || split >= total) return std::nullopt;

    // The second half on a thread of its own, the first on this one. libxml2 sets up its
    // global state (the parser's, and the schema types' at the first schema compiled) lazily and
    // not safely for two threads at once: both are done here, before the helper starts.
    xmlInitParser();
    xmlSchemaInitTypes();
    UseTableCp1251();
    THalf first, second;
    if (!first.Prepare(aXsd)) return std::nullopt;
    std::thread helper;
    try {
        helper = std::thread([&] {
            try {
                if (second.Prepare(aXsd)) second.Run(aFilePath, aText, split, total, nullptr);
            } catch (...) {
                second.Done = false;
            }
        });
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    long firstLineEnds = 0;
    try {
        first.Run(aFilePath, aText, 0, split, &firstLineEnds);
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    if (!first.Done || !second.Done) return std::nullopt;
    const TStreamCheck& a = *first.Check;
    const TStreamCheck& b = *second.Check;
    if (!a.ParseError().isEmpty() || !b.ParseError().isEmpty()) return std::nullopt;

    // Text lines 1..headEnd are the head in both halves; the first half's own lines end at
    // splitEnd of the whole text, where the second half's begin.
    const long headEnd = long(aText.Head.count('\n'));
    const long splitEnd = headEnd + firstLineEnds;
    TCheckResult r;
    auto merge = [&](const std::vector<TCheckProblem>& aFirst, const std::vector<long>& aFirstLines,
                     const std::vector<TCheckProblem>& aSecond,
                     const std::vector<long>& aSecondLines, std::vector<TCheckProblem>& aOut) {
        for (size_t i = 0; i < aFirst.size(); ++i)
            if (aFirstLines[i] <= splitEnd) aOut.push_back(aFirst[i]);
        for (size_t i = 0; i < aSecond.size(); ++i)
            if (aSecondLines[i] > headEnd) {
                aOut.push_back(aSecond[i]);
                if (aOut.back().Line > 0) aOut.back().Line = aSecondLines[i] - headEnd + splitEnd;
            }
        if (aOut.size() > TStreamCheck::kMaxKept) aOut.resize(TStreamCheck::kMaxKept);
    };
    auto linesOf = [](const std::vector<TCheckProblem>& aList) {
        std::vector<long> lines;
        for (const TCheckProblem& p : aList) lines.push_back(p.Line);
        return lines;
    };
    // A schema error without a line cannot be placed in the whole text.
    for (const TStreamCheck* c : {&a, &b})
        for (const TCheckProblem& p : c->SchemaErrors())
            if (p.Line <= 0) return std::nullopt;
    merge(a.SchemaErrors(), linesOf(a.SchemaErrors()), b.SchemaErrors(), linesOf(b.SchemaErrors()),
          r.SchemaErrors);
    merge(a.RuleProblems(), a.RuleLines(), b.RuleProblems(), b.RuleLines(), r.RuleProblems);
    return r;
}

}  // namespace orv
