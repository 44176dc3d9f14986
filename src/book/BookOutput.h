#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orv {

// Sees the bytes of a document as they are saved and may refuse the document before it takes
// the place of the file of its name.
class TSaveGuard {
public:
    virtual ~TSaveGuard() = default;
    virtual void Feed(const char* aData, size_t aSize) = 0;
    // After the last byte: whether the document may be put in place.
    virtual bool Accept() = 0;
};

// The book document as it is written: the root "Файл", its "Документ" and the book elements
// under it are kept as small childless nodes (their attributes are known only at the end); the
// book line being written is a small tree. A finished line is serialized at once (windows-1251,
// characters outside it as character references) into a temporary store of its book element,
// so memory stays flat however long the book is. Save assembles the file. The serialized form
// is libxml2's (indented by two spaces per level, an element holding text kept on one line).
// The writer owns every element: those of the document for its whole life, those of the line
// being written until the next line takes their place.
class TXMLBookOutput {
public:
    // An element of the document; its layout is the writer's own.
    struct Element;
    using Node = Element*;

    TXMLBookOutput();
    ~TXMLBookOutput();
    TXMLBookOutput(const TXMLBookOutput&) = delete;
    TXMLBookOutput& operator=(const TXMLBookOutput&) = delete;

    Node Root() const { return FRoot; }          // "Файл"
    Node Document() const { return FDocument; }  // "Документ"
    // The book element of that name under "Документ"; created (as the last one) when missing.
    Node Book(const char* aName);
    // Appends the book element of that name at once (the skeleton of a new document).
    void AppendBook(const char* aName) { Book(aName); }

    // Starts a new line element under the named book element (created when missing); the line
    // written before is serialized and released. The new line becomes the current one.
    Node NewLine(const char* aBook, const char* aLine);
    Node CurrentLine() const { return FCurrentLine; }
    // Moves the lines another writer wrote into its book elements after the lines of this
    // one's elements of the same names. The current lines of both are finished first; the
    // other writer is left without lines.
    void TakeLinesOf(TXMLBookOutput& aOther);

    // Sets an attribute; a new one goes after the others, an existing one keeps its place.
    static void SetAttr(Node aNode, const char* aName, QStringView aValue);
    // Appends a child element, empty or holding a text.
    static Node AppendChild(Node aParent, const char* aName);
    static Node AppendTextChild(Node aParent, const char* aName, const QString& aText);
    // The first child element of that name; created (as the last child) when missing.
    static Node Child(Node aParent, const char* aName);

    // Writes the whole document to aFileName through a temporary file in its folder; false
    // with *aError set when it could not, in which case an existing file is left untouched.
    // A guard sees the bytes as they are written; when it refuses the document, nothing is put
    // in place and *aRefused is set (aError stays empty).
    bool Save(const QString& aFileName, QString* aError, TSaveGuard* aGuard = nullptr,
              bool* aRefused = nullptr);
    // Where the last failed Save stopped: the system's error number (0 when unknown) and the
    // folder it was writing in (the file's own, or the temporary folder of the stored lines).
    int SaveErrno() const { return FSaveErrno; }
    const QString& SaveFolder() const { return FSaveFolder; }

    // The document as Save writes it, in three parts, for a check that reads its lines in
    // pieces: the bytes before the lines of its one book element with lines, the files that
    // hold those lines (path and size, in order), and the bytes after them. The current line
    // is finished first. False, with nothing changed, when fewer than aMinBytes of lines are
    // stored; false as well when the document has lines under two book elements, or a store
    // failed.
    bool LineParts(qint64 aMinBytes, QByteArray* aHead,
                   std::vector<std::pair<QString, qint64>>* aFiles, QByteArray* aTail);

private:
    struct BookElement;
    void FinishLine();
    // The book element of that name; created (as the last one) when missing.
    BookElement* BookOf(const char* aName);
    // Puts the document's bytes in order through aPut, and hands aLines each book element
    // whose stored lines go next.
    void Assemble(const std::function<void(const QByteArray&)>& aPut,
                  const std::function<void(BookElement&)>& aLines);
    // A new element, of the current line (taken from the line pool) or of the document.
    Element* NewElement(const char* aName, bool aOfLine);

    // Elements of the document that are not book lines: the root, "Документ", the book
    // elements and anything under them.
    std::vector<std::unique_ptr<Element>> FDocumentElements;
    Element* FRoot = nullptr;
    Element* FDocument = nullptr;
    std::vector<std::unique_ptr<BookElement>> FBooks;
    Element* FCurrentLine = nullptr;
    BookElement* FCurrentBook = nullptr;
    // Elements of the line being written; they are used again by the next line, so a line
    // costs no allocation once the first few have been written.
    std::vector<std::unique_ptr<Element>> FLinePool;
    size_t FLinePoolUsed = 0;
    // Element names met so far and their windows-1251 form.
    struct TName {
        std::string Name;
        std::string Encoded;
    };
    std::vector<TName> FNames;
    int FSaveErrno = 0;
    QString FSaveFolder;
};

}  // namespace orv
