#pragma once
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <QString>
#include <map>

namespace orv {

// Validates one XML document against XSD schemas, over libxml2.
//
// Schemas are kept in a cache keyed by their target namespace (empty for schemas without one);
// a schema added under a namespace already held replaces the one before. The document is checked
// against the schema of its root element's namespace.
//
// The document under check is untrusted: it is parsed without network access, without loading
// external entities or DTDs, and within libxml2's default size limits.
//
// Every operation answers true or false; a false result leaves the reason in Error(): libxml2's
// own text of the first error it reported, prefixed with its line number.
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
    // The document loaded by the last successful ParseXml/ParseXmlFile, or null.
    const xmlDoc* XmlDoc() const { return FXmlDoc; }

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
    QString FError;
};

}  // namespace orv
