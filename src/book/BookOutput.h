#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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

// An element or attribute name in the document's encoding (windows-1251), made once from its
// UTF-8 form for the many lines that use it. A name made from nullptr is none: the format has no
// place for the item.
class TXmlName {
public:
    TXmlName() = default;
    explicit TXmlName(const char* aUtf8);
    bool IsNone() const { return FNone; }
    std::string_view Bytes() const { return FBytes; }

private:
    std::string FBytes;
    bool FNone = true;
};

// The book document as it is written: the root "Файл", its "Документ" and the book elements
// under it are kept as small childless nodes (their attributes are known only at the end). A
// book line is written as text as its values come: the attributes of its start tag in one
// buffer (a value may come after the line's first children), its children in another. A
// finished line goes at once into a temporary store of its book element, so memory stays flat
// however long the book is. Save assembles the file. Everything is in windows-1251, characters
// outside it as character references, in libxml2's indented form (two spaces per level, an
// element holding text kept on one line).
class TXMLBookOutput {
public:
    // An element of the document outside the book lines; its layout is the writer's own.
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
    // Sets an attribute of a document element; a new one goes after the others, an existing
    // one keeps its place.
    static void SetAttr(Node aNode, const char* aName, QStringView aValue);

    // Starts a new line element under the named book element (created when missing); the line
    // written before is finished and stored.
    void NewLine(const char* aBook, const char* aLine);
    // Whether a line is being written (none before the first, nor after its lines were
    // finished by TakeLinesOf or LineParts).
    bool HasLine() const { return FLineBook != nullptr; }
    // The line's parts, in the line being written (nothing without one). An attribute of the
    // line: a new one goes after the others, an existing one keeps its place.
    void LineAttr(const TXmlName& aName, QStringView aValue);
    // A child element of the line holding a text.
    void LineText(const TXmlName& aName, QStringView aText);
    // A child element of the line that holds attributes (ChildAttr) and elements (Nested); it
    // is open until the line's next child.
    void Child(const TXmlName& aName);
    // An element inside the open child, after its others; it takes the attributes that follow.
    void Nested(const TXmlName& aName);
    // An attribute of the element opened last (the open child, or its last nested element);
    // an existing one keeps its place.
    void ChildAttr(const TXmlName& aName, QStringView aValue);

    // Moves the lines another writer wrote into its book elements after the lines of this
    // one's elements of the same names. The current lines of both are finished first; the
    // other writer is left without lines.
    void TakeLinesOf(TXMLBookOutput& aOther);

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
    // hold those lines (path and size, in order), and the bytes after them; with offsets into
    // those lines where a book line begins (recorded as the lines are stored, every few
    // lines), so that the lines can be cut between two of them. The current line
    // is finished first. False, with nothing changed, when fewer than aMinBytes of lines are
    // stored; false as well when the document has lines under two book elements, or a store
    // failed.
    bool LineParts(qint64 aMinBytes, QByteArray* aHead,
                   std::vector<std::pair<QString, qint64>>* aFiles, QByteArray* aTail,
                   std::vector<qint64>* aLineStarts);

private:
    struct BookElement;
    // An attribute of a start tag being written: where its name and value lie in its buffer.
    struct TAttrSpan {
        size_t Name;
        size_t NameSize;
        size_t Value;
        size_t ValueEnd;
    };
    // A start tag whose attributes are still coming, in aBuffer from aAttrs' first one on.
    static void SetTagAttr(std::string& aBuffer, std::vector<TAttrSpan>& aAttrs,
                           const TXmlName& aName, QStringView aValue);
    // Ends the open child (and its nested element) in FBody.
    void CloseChild();
    // The current line as stored: its start tag, children and end tag, each on its own line.
    void AppendCurrentLine(std::string& aOut) const;
    void FinishLine();
    // The book element of that name; created (as the last one) when missing.
    BookElement* BookOf(const char* aName);
    // Puts the document's bytes in order through aPut, and hands aLines each book element
    // whose stored lines go next.
    void Assemble(const std::function<void(const QByteArray&)>& aPut,
                  const std::function<void(BookElement&)>& aLines);
    Element* NewElement(const char* aName);

    // The root, "Документ" and the book elements.
    std::vector<std::unique_ptr<Element>> FDocumentElements;
    Element* FRoot = nullptr;
    Element* FDocument = nullptr;
    std::vector<std::unique_ptr<BookElement>> FBooks;
    // The line being written: its book element (null: none), the attributes of its start tag,
    // and its children, the last one possibly open. The buffers keep their room for the next
    // line, so a line costs no allocation once the first few have been written.
    BookElement* FLineBook = nullptr;
    std::string FLineAttrs;
    std::vector<TAttrSpan> FLineAttrSpans;
    std::string FBody;
    std::string FChildName;  // of the open child, encoded
    bool FChildOpen = false;
    bool FChildHasNested = false;           // its start tag is closed, its last nested element open
    std::vector<TAttrSpan> FOpenAttrSpans;  // of the element opened last
    int FSaveErrno = 0;
    QString FSaveFolder;
};

}  // namespace orv
