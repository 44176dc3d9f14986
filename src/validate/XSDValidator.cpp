/*
 * Loads XSD schemas and XML documents through libxml2 and validates a document against the schema
 * picked by its root element's namespace. Schema files and texts are parsed into trees by
 * RunParser, compiled by AddSchemaDoc and cached by target namespace. A document given as text is
 * parsed into a tree and kept as UTF-8 bytes; a document given as a file is only streamed through
 * a TStreamCheck for well-formedness and remembered by its path. Valid then finds the root
 * namespace, from the tree or from a streaming pass that stops at the root, and streams the
 * document through a TStreamCheck with that schema. Parser errors become Russian sentences through
 * ParseErrorSentence, while schema errors keep libxml2's text.
 */
#include "validate/XSDValidator.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/uri.h>

#include <QFile>
#include <climits>

#include "validate/Cp1251Encoding.h"
#include "validate/StreamCheck.h"

namespace orv {

namespace {

// Untrusted documents: no network, no entity substitution, no DTD loading (those options are
// left out on purpose), default size limits (no XML_PARSE_HUGE). Line numbers above 65535 are
// kept so that errors in long books point at the right line.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_BIG_LINES;

// Keeps the first error libxml2 reports; warnings do not make a document fail. A parser's
// errors are told in Russian; a schema's are kept as libxml2 words them.
struct TErrorSink {
    // The first error of level XML_ERR_ERROR or above; once it is set, every later report is
    // dropped.
    QString Text;

    void Record(const xmlError* err, bool aParser = false, bool aBeforeRoot = false) {
        // Null errors, warnings and every error after the first are ignored, so a run that only
        // warns leaves Text empty.
        if (err == nullptr || !Text.isEmpty() || err->level < XML_ERR_ERROR) return;
        // A null message becomes empty; trimmed() strips surrounding whitespace, such as the
        // newline libxml2 puts at the end of its messages.
        const QString message =
            QString::fromUtf8(err->message != nullptr ? err->message : "").trimmed();
        const long line = err->line;
        if (aParser)
            Text = ParseErrorSentence(err->code, line, message, aBeforeRoot);
        else
            Text = line > 0 ? QStringLiteral("Строка %1: %2").arg(line).arg(message) : message;
    }
};

// The sink is told the error came before the root when the parser has built no document yet, or a
// document with no child node.
void OnParserError(void* ctx, xmlErrorPtr err) {
    // The parser hands over its own context; the sink hangs on its private pointer.
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (ctxt != nullptr)
        static_cast<TErrorSink*>(ctxt->_private)
            ->Record(err, true, ctxt->myDoc == nullptr || ctxt->myDoc->children == nullptr);
}

// The Russian sentence of each well-formedness error a book file may meet; others get the
// general one.
QString ParseErrorReason(int aCode) {
    // Several libxml2 codes share one sentence; any code not listed gets the general sentence from
    // the default branch.
    switch (aCode) {
        case XML_ERR_DOCUMENT_EMPTY:
        case XML_ERR_DOCUMENT_START:
            return QStringLiteral("в файле нет ни одного элемента XML");
        case XML_ERR_DOCUMENT_END:
        case XML_ERR_EXTRA_CONTENT:
            return QStringLiteral(
                "после закрытия корневого элемента в файле есть еще текст или "
                "элементы");
        case XML_ERR_TAG_NAME_MISMATCH:
            return QStringLiteral("закрывающий тег не совпадает с открытым элементом");
        case XML_ERR_TAG_NOT_FINISHED:
        case XML_ERR_NOT_WELL_BALANCED:
            return QStringLiteral("файл обрывается: не хватает закрывающих тегов");
        case XML_ERR_LTSLASH_REQUIRED:
        case XML_ERR_GT_REQUIRED:
            return QStringLiteral(
                "тег записан неверно: нет знака \">\" в его конце, или "
                "значение атрибута не заключено в кавычки");
        case XML_ERR_LT_REQUIRED:
        case XML_ERR_NAME_REQUIRED:
            return QStringLiteral(
                "после знака \"<\" или \"&\" нет имени (в тексте эти знаки "
                "записываются как &lt; и &amp;)");
        case XML_ERR_LT_IN_ATTRIBUTE:
            return QStringLiteral(
                "в значении атрибута стоит знак \"<\" (он записывается как "
                "&lt;)");
        case XML_ERR_ATTRIBUTE_NOT_STARTED:
        case XML_ERR_ATTRIBUTE_WITHOUT_VALUE:
        case XML_ERR_EQUAL_REQUIRED:
            return QStringLiteral("у атрибута нет значения в кавычках");
        case XML_ERR_ATTRIBUTE_NOT_FINISHED:
        case XML_ERR_STRING_NOT_CLOSED:
        case XML_ERR_STRING_NOT_STARTED:
            return QStringLiteral("значение атрибута не закрыто кавычкой");
        case XML_ERR_ATTRIBUTE_REDEFINED:
        case XML_NS_ERR_ATTRIBUTE_REDEFINED:
            return QStringLiteral("атрибут указан в элементе дважды");
        case XML_ERR_SPACE_REQUIRED:
            return QStringLiteral("между атрибутами нет пробела");
        case XML_ERR_ENTITYREF_SEMICOL_MISSING:
        case XML_ERR_UNDECLARED_ENTITY:
        case XML_WAR_UNDECLARED_ENTITY:
        case XML_ERR_NAME_TOO_LONG:
            return QStringLiteral(
                "знак \"&\" не начинает известную ссылку (сам знак "
                "записывается как &amp;)");
        case XML_ERR_INVALID_CHAR:
        case XML_ERR_INVALID_CHARREF:
        case XML_ERR_INVALID_DEC_CHARREF:
        case XML_ERR_INVALID_HEX_CHARREF:
            return QStringLiteral("в файле есть недопустимый в XML символ");
        case XML_ERR_INVALID_ENCODING:
            return QStringLiteral("байты файла не соответствуют его кодировке");
        case XML_ERR_UNKNOWN_ENCODING:
        case XML_ERR_UNSUPPORTED_ENCODING:
            return QStringLiteral("кодировка, указанная в заголовке файла, не поддерживается");
        case XML_ERR_XMLDECL_NOT_FINISHED:
        case XML_ERR_XMLDECL_NOT_STARTED:
        case XML_ERR_VERSION_MISSING:
        case XML_ERR_RESERVED_XML_NAME:
            return QStringLiteral(
                "заголовок <?xml ...?> записан неверно или стоит не в начале "
                "файла");
        case XML_ERR_COMMENT_NOT_FINISHED:
        case XML_ERR_HYPHEN_IN_COMMENT:
            return QStringLiteral("комментарий не закрыт или содержит \"--\"");
        case XML_ERR_CDATA_NOT_FINISHED:
        case XML_ERR_MISPLACED_CDATA_END:
            return QStringLiteral("раздел CDATA записан неверно");
        case XML_ERR_PI_NOT_FINISHED:
        case XML_ERR_PI_NOT_STARTED:
            return QStringLiteral("инструкция обработки <?...?> записана неверно");
        case XML_NS_ERR_UNDEFINED_NAMESPACE:
        case XML_NS_ERR_QNAME:
            return QStringLiteral("префикс пространства имен не объявлен");
        case XML_ERR_ENTITY_LOOP:
        case XML_ERR_ENTITY_BOUNDARY:
        case XML_ERR_ENTITY_PE_INTERNAL:
            return QStringLiteral("ссылки на сущности в файле запутаны или зациклены");
        case XML_ERR_NO_MEMORY:
            return QStringLiteral("файл слишком велик или сложен для проверки");
        default:
            return QStringLiteral("файл не является правильно построенным документом XML");
    }
}

// ctx is the TErrorSink that AddSchemaDoc registers with the schema parser; schema errors are
// recorded without the parser flag, so they keep libxml2's wording.
void OnSchemaError(void* ctx, xmlErrorPtr err) { static_cast<TErrorSink*>(ctx)->Record(err); }

// Runs a parser context prepared by the caller; returns the document, or null with the reason.
xmlDocPtr RunParser(xmlParserCtxtPtr ctxt, int extraOptions, QString* reason) {
    // A null context means creating it failed; there is nothing to free.
    if (ctxt == nullptr) {
        *reason = QStringLiteral("Не удалось создать анализатор XML");
        return nullptr;
    }
    // The sink lives only for this call, and the context that points at it through _private is
    // freed before the function returns.
    TErrorSink sink;
    ctxt->_private = &sink;
    // The structured-error callback routes every parser error into the sink instead of libxml2's
    // default output.
    ctxt->sax->serror = OnParserError;
    // extraOptions is added to the fixed untrusted-input options; ParseText passes
    // XML_PARSE_IGNORE_ENC, ParseFile passes nothing extra.
    xmlCtxtUseOptions(ctxt, kParseOptions | extraOptions);
    xmlParseDocument(ctxt);
    xmlDocPtr doc = ctxt->myDoc;
    // The document is taken out of the context, so the caller owns it from here on, or it is freed
    // below.
    ctxt->myDoc = nullptr;
    // A tree built in spite of errors is rejected unless the document is both well-formed and
    // namespace-well-formed.
    const bool ok = doc != nullptr && ctxt->wellFormed && ctxt->nsWellFormed;
    xmlFreeParserCtxt(ctxt);
    if (ok) return doc;
    // doc may be null here; xmlFreeDoc accepts null.
    xmlFreeDoc(doc);
    *reason = sink.Text.isEmpty() ? QStringLiteral("Документ XML не удалось прочитать") : sink.Text;
    return nullptr;
}

xmlDocPtr ParseText(const QString& text, QString* reason) {
    // The text is already decoded: parse its UTF-8 form and ignore the declared encoding.
    const QByteArray utf8 = text.toUtf8();
    // The memory parser takes an int length, so a UTF-8 form longer than INT_MAX is refused before
    // the cast could truncate it.
    if (utf8.size() > INT_MAX) {
        *reason = QStringLiteral("Текст XML слишком велик");
        return nullptr;
    }
    // utf8 stays alive through the whole parse, because RunParser finishes inside this function.
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(utf8.constData(), int(utf8.size()));
    return RunParser(ctxt, XML_PARSE_IGNORE_ENC, reason);
}

// libxml2's read callback: returns the bytes read, 0 at the end of the file and -1 on a read
// error; n never exceeds len, so the int cast fits.
int ReadFromQFile(void* context, char* buffer, int len) {
    const qint64 n = static_cast<QFile*>(context)->read(buffer, len);
    return n < 0 ? -1 : int(n);
}

int KeepQFileOpen(void*) { return 0; }  // the QFile is closed by its owner

xmlDocPtr ParseFile(const QString& filename, QString* reason) {
    // The QFile closes when this function returns, after RunParser has finished reading through
    // it.
    QFile file(filename);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason =
            QStringLiteral("Не удалось открыть файл '%1': %2").arg(filename, file.errorString());
        return nullptr;
    }
    // The file is read through Qt, so the name is never taken for a URL.
    xmlParserCtxtPtr ctxt = xmlCreateIOParserCtxt(nullptr, nullptr, ReadFromQFile, KeepQFileOpen,
                                                  &file, XML_CHAR_ENCODING_NONE);
    xmlDocPtr doc = RunParser(ctxt, 0, reason);
    if (doc != nullptr) {
        // The base URL lets a schema file find the schemas it includes.
        const QByteArray path = QFile::encodeName(filename);
        // The URI string is allocated by xmlPathToURI and freed together with the document by
        // xmlFreeDoc.
        doc->URL = xmlPathToURI(reinterpret_cast<const xmlChar*>(path.constData()));
    }
    return doc;
}

// Gives an empty string for a missing root or a root without a namespace; that empty key matches a
// schema that has no targetNamespace.
QString RootNamespace(const xmlDoc* doc) {
    const xmlNode* root = xmlDocGetRootElement(doc);
    if (root == nullptr || root->ns == nullptr || root->ns->href == nullptr) return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(root->ns->href));
}

}  // namespace

QString ParseErrorSentence(int aCode, long aLine, const QString& aLibxmlText, bool aBeforeRoot,
                           bool aRootOpen) {
    QString sentence;
    // A document cut short inside its root is "extra content" to libxml2's push parser.
    if (aCode == XML_ERR_DOCUMENT_END && aRootOpen) aCode = XML_ERR_TAG_NOT_FINISHED;
    // Bytes that never began an element (plain text, a binary file) are no XML at all.
    const bool notXml =
        aCode == XML_ERR_DOCUMENT_EMPTY ||
        (aBeforeRoot && (aCode == XML_ERR_DOCUMENT_START || aCode == XML_ERR_INVALID_CHAR ||
                         aCode == XML_ERR_INVALID_ENCODING));
    // Example: XML_ERR_INVALID_CHAR with aBeforeRoot gives "Файл не является документом XML: в нем
    // есть байты, которых не бывает в тексте XML"; the same code after the root has begun gives
    // the invalid-character reason instead.
    if (notXml)
        sentence = QStringLiteral("Файл не является документом XML: ") +
                   (aCode == XML_ERR_DOCUMENT_EMPTY || aCode == XML_ERR_DOCUMENT_START
                        ? QStringLiteral("в нем нет ни одного элемента XML")
                        : QStringLiteral("в нем есть байты, которых не бывает в тексте XML"));
    else
        sentence = QStringLiteral("Документ XML построен неверно: ") + ParseErrorReason(aCode);
    if (!aLibxmlText.isEmpty()) sentence += QStringLiteral(" (") + aLibxmlText + QLatin1Char(')');
    return aLine > 0 ? QStringLiteral("Строка %1: %2").arg(aLine).arg(sentence) : sentence;
}

TXSDValidator::TXSDValidator() { UseTableCp1251(); }

// The tree is released first, then every cached schema together with its schema document.
TXSDValidator::~TXSDValidator() {
    SetXmlDoc(nullptr);
    for (auto& entry : FSchemas) FreeSchema(entry.second);
}

// The compiled schema is freed before the document it refers to, and the slot is reset to nulls so
// that a second free does nothing.
void TXSDValidator::FreeSchema(TSchema& s) {
    xmlSchemaFree(s.Schema);
    xmlFreeDoc(s.Doc);
    s = TSchema();
}

// Takes ownership of doc and frees the previous tree; null only releases it.
void TXSDValidator::SetXmlDoc(xmlDocPtr doc) {
    if (FXmlDoc != nullptr) xmlFreeDoc(FXmlDoc);
    FXmlDoc = doc;
}

QString TXSDValidator::GetTargetNamespace(const xmlDoc* doc) {
    const xmlNode* root = xmlDocGetRootElement(doc);
    if (root == nullptr) return QString();
    // xmlGetNoNsProp returns an allocated copy, or null when the attribute is missing; null
    // becomes an empty QString, which gives the empty-namespace key.
    xmlChar* ns = xmlGetNoNsProp(root, reinterpret_cast<const xmlChar*>("targetNamespace"));
    const QString result = QString::fromUtf8(reinterpret_cast<const char*>(ns));
    xmlFree(ns);
    return result;
}

bool TXSDValidator::AddSchemaDoc(xmlDocPtr doc) {
    // A null doc means parsing failed, and ParseFile or ParseText has already stored the reason in
    // FError.
    if (doc == nullptr) return false;  // FError holds the parse reason
    TErrorSink sink;
    // From here on this function owns doc: it is freed on failure and kept in the slot on success.
    xmlSchemaParserCtxtPtr pctxt = xmlSchemaNewDocParserCtxt(doc);
    xmlSchemaPtr schema = nullptr;
    if (pctxt != nullptr) {
        xmlSchemaSetParserStructuredErrors(pctxt, OnSchemaError, &sink);
        schema = xmlSchemaParse(pctxt);
        xmlSchemaFreeParserCtxt(pctxt);
    }
    if (schema == nullptr) {
        FError =
            sink.Text.isEmpty() ? QStringLiteral("Схема XML не может быть загружена") : sink.Text;
        xmlFreeDoc(doc);
        return false;
    }
    // operator[] creates an empty slot for a new namespace; FreeSchema releases an older schema of
    // the same namespace before the new one replaces it.
    TSchema& slot = FSchemas[GetTargetNamespace(doc)];
    FreeSchema(slot);
    slot.Doc = doc;
    slot.Schema = schema;
    return true;
}

bool TXSDValidator::AddXsdFile(const QString& filename) {
    return AddSchemaDoc(ParseFile(filename, &FError));
}

bool TXSDValidator::AddXsd(const QString& xsdtxt) {
    return AddSchemaDoc(ParseText(xsdtxt, &FError));
}

// Everything loaded before is cleared first, so a failure leaves no document loaded.
bool TXSDValidator::ParseXmlFile(const QString& filename) {
    SetXmlDoc(nullptr);
    FXmlText.clear();
    FXmlPath.clear();
    FLoaded = false;
    // A null schema and an empty path check only well-formedness and the book rules, skipping the
    // file-name rule.
    TStreamCheck check(nullptr, QString());
    if (!check.FeedFile(filename, &FError)) return false;
    if (!check.ParseError().isEmpty()) {
        FError = check.ParseError();
        return false;
    }
    FXmlPath = filename;
    FLoaded = true;
    return true;
}

// On a failed parse, SetXmlDoc(null) frees the previous tree, and FLoaded and FXmlText are reset.
bool TXSDValidator::ParseXml(const QString& xmltxt) {
    FXmlPath.clear();
    SetXmlDoc(ParseText(xmltxt, &FError));
    FLoaded = FXmlDoc != nullptr;
    // The UTF-8 bytes are kept so that Valid can stream them through TStreamCheck.
    FXmlText = FLoaded ? xmltxt.toUtf8() : QByteArray();
    return FLoaded;
}

xmlSchemaPtr TXSDValidator::Schema(const QString& aNamespace) const {
    const auto found = FSchemas.find(aNamespace);
    return found == FSchemas.end() ? nullptr : found->second.Schema;
}

bool TXSDValidator::Valid() {
    if (!FLoaded) {
        FError = QStringLiteral("Документ XML не загружен");
        return false;
    }
    // The root's namespace picks the schema: from the tree, or from a first pass over the file.
    QString ns;
    if (FXmlDoc != nullptr) {
        ns = RootNamespace(FXmlDoc);
    } else {
        // aUpToRoot stops reading once the root is read, so this pass only learns the namespace.
        TStreamCheck probe(nullptr, QString());
        if (!probe.FeedFile(FXmlPath, &FError, true)) return false;
        ns = probe.RootNamespace();
    }
    const xmlSchemaPtr schema = Schema(ns);
    if (schema == nullptr) {
        FError = QStringLiteral("Нет схемы XML для пространства имен '%1'").arg(ns);
        return false;
    }
    // A text document is fed as UTF-8 bytes whatever its declaration says, so the encoding is
    // ignored exactly when there is no path.
    TStreamCheck check(schema, QString(), FXmlPath.isEmpty());
    if (FXmlPath.isEmpty()) {
        check.Feed(FXmlText.constData(), size_t(FXmlText.size()));
        check.Finish();
    } else if (!check.FeedFile(FXmlPath, &FError)) {
        return false;
    }
    // A parse error is reported before any schema error.
    if (!check.ParseError().isEmpty()) {
        FError = check.ParseError();
        return false;
    }
    // Only parse and schema errors decide the answer here; the check's RuleProblems are not looked
    // at.
    if (check.SchemaErrors().empty()) return true;
    // Only the first schema error is reported, with its "Строка N: " prefix when the line is
    // known.
    FError = SchemaErrorText(check.SchemaErrors().front());
    return false;
}

}  // namespace orv
