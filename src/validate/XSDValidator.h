#pragma once
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <QString>
#include <map>

namespace orv {

// A well-formedness error told in Russian: "Строка {aLine}: " (when the line is known), a
// sentence for libxml2's error code aCode (xmlParserErrors) and libxml2's own text in
// parentheses. aBeforeRoot: no element had begun yet, so a file without any markup is said to
// be no XML document at all. aRootOpen: the root element had begun and not ended.
QString ParseErrorSentence(int aCode, long aLine, const QString& aLibxmlText, bool aBeforeRoot,
                           bool aRootOpen = false);

// Validates one XML document against XSD schemas, over libxml2.
//
// Schemas are kept in a cache keyed by their target namespace (empty for schemas without one);
// a schema added under a namespace already held replaces the one before. The document is checked
// against the schema of its root element's namespace.
//
// The document under check is untrusted: it is parsed without network access, without loading
// external entities or DTDs, and within libxml2's default size limits.
//
// Every operation answers true or false; a false result leaves the reason in Error(): for a
// document that is not well-formed its Russian sentence (ParseErrorSentence), otherwise
// libxml2's own text of the first error it reported, prefixed with its line number.
//
// A document given as a file is read as a stream each time (well-formedness when it is given,
// the schema when it is validated), so a file of any size costs little memory; a document
// given as a text is also kept as a tree (XmlDoc).
class TXSDValidator {
public:
    TXSDValidator();
    ~TXSDValidator();
    TXSDValidator(const TXSDValidator&) = delete;
    TXSDValidator& operator=(const TXSDValidator&) = delete;

    bool AddXsdFile(const QString& filename);    // loads a schema file and adds it to the cache
    bool AddXsd(const QString& xsdtxt);          // the same from a schema text
    bool ParseXmlFile(const QString& filename);  // loads the document under check from a file
    bool ParseXml(const QString& xmltxt);        // the same from a text (its declared encoding
                                                 // is ignored: the text is already decoded)
    bool Valid();                                // validates the loaded document

    // The reason of the last failure; empty until a failure is stored.
    const QString& Error() const { return FError; }
    // The document loaded by the last successful ParseXml, or null (also for a file).
    const xmlDoc* XmlDoc() const { return FXmlDoc; }
    // The compiled schema held for a namespace, or null.
    xmlSchemaPtr Schema(const QString& aNamespace = QString()) const;

private:
    struct TSchema {
        xmlDocPtr Doc = nullptr;  // the schema document: the compiled schema refers to it
        xmlSchemaPtr Schema = nullptr;
    };

    bool AddSchemaDoc(xmlDocPtr doc);
    void SetXmlDoc(xmlDocPtr doc);
    static QString GetTargetNamespace(const xmlDoc* doc);
    static void FreeSchema(TSchema& s);

    std::map<QString, TSchema> FSchemas;
    xmlDocPtr FXmlDoc = nullptr;
    QByteArray FXmlText;  // the UTF-8 text of a document given as a text
    QString FXmlPath;     // the path of a document given as a file
    bool FLoaded = false;
    QString FError;
};

}  // namespace orv
