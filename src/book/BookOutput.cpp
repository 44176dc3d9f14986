#include "book/BookOutput.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>

#include "common/CodePage.h"
#include "common/Utf8.h"

namespace orv {

namespace {

const char kEncoding[] = "windows-1251";
// Indentation of the nesting levels: "Файл" 0, "Документ" 1, book element 2, book line 3.
const char kIndent2[] = "    ";
const char kIndent3[] = "      ";
// Two spaces per level, at most 60.
constexpr int kMaxIndentLevel = 30;
// A book's serialized lines go to its store in blocks of this size.
constexpr size_t kStoreBlock = size_t(1) << 20;

// Which characters become references: attribute values also escape quotes, TAB and LF.
enum class Escape { Attribute, Text, Name };

// One character in windows-1251 at `d`, markup characters escaped as
// libxml2 escapes them; returns the end of what was written.
inline char* PutCharacter(char* d, uint32_t aCode, Escape aEscape) {
    auto put = [&d](const char* text, size_t n) {
        std::memcpy(d, text, n);
        return d + n;
    };
    // Characters XML 1.0 cannot carry become spaces (the writer has warned about them where
    // they came from the book).
    if ((aCode < 0x20 && aCode != '\t' && aCode != '\n' && aCode != '\r') || aCode == 0xFFFE ||
        aCode == 0xFFFF)
        aCode = ' ';
    if (aCode < 0x80) {
        // The markup characters all lie below 64: one bit each says whether it is escaped.
        constexpr uint64_t kTextMarkup =
            uint64_t(1) << '<' | uint64_t(1) << '>' | uint64_t(1) << '&' | uint64_t(1) << '\r';
        constexpr uint64_t kAttributeMarkup =
            kTextMarkup | uint64_t(1) << '"' | uint64_t(1) << '\n' | uint64_t(1) << '\t';
        const uint64_t markup = aEscape == Escape::Attribute ? kAttributeMarkup
                                : aEscape == Escape::Text    ? kTextMarkup
                                                             : 0;
        if (aCode >= 64 || !(markup >> aCode & 1)) {
            *d++ = char(aCode);
            return d;
        }
        switch (aCode) {
            case '<':
                return put("&lt;", 4);
            case '>':
                return put("&gt;", 4);
            case '&':
                return put("&amp;", 5);
            case '\r':
                return put("&#13;", 5);
            case '"':
                return put("&quot;", 6);
            case '\n':
                return put("&#10;", 5);
            default:  // TAB
                return put("&#9;", 4);
        }
    }
    const uint8_t byte = aCode < 0x10000 ? Cp1251Byte(char16_t(aCode)) : 0;
    if (byte != 0) {
        *d++ = char(byte);
        return d;
    }
    // Not in the code page: a decimal character reference.
    char digits[10];
    int n = 0;
    do {
        digits[n++] = char('0' + aCode % 10);
        aCode /= 10;
    } while (aCode != 0);
    *d++ = '&';
    *d++ = '#';
    while (n > 0) *d++ = digits[--n];
    *d++ = ';';
    return d;
}

// Room for the longest form of a UTF-16 code unit ("&#65535;") and of a UTF-8 byte ("&quot;",
// and "&#1114111;" for four bytes).
constexpr size_t kMaxUnitBytes = 8;
constexpr size_t kMaxUtf8ByteBytes = 6;

// UTF-8 text up to its end or its first NUL byte (a C string).
void AppendUtf8(std::string& aOut, const char* aText, size_t aSize, Escape aEscape) {
    const auto* s = reinterpret_cast<const unsigned char*>(aText);
    const size_t start = aOut.size();
    aOut.resize(start + aSize * kMaxUtf8ByteBytes);
    char* d = aOut.data() + start;
    size_t i = 0;
    while (i < aSize && s[i] != 0) {
        const Utf8Char c = DecodeUtf8(s + i, aSize - i);
        if (c.Length == 0) break;
        d = PutCharacter(d, c.Code, aEscape);
        i += c.Length;
    }
    aOut.resize(size_t(d - aOut.data()));
}

// Code units up to the end or the first U+0000 encoded at `d`; returns the end of what was
// written, or null at a surrogate (pairs and lone halves take Qt's conversion).
char* EncodeUnits(const char16_t* p, const char16_t* end, char* d, Escape aEscape) {
    for (; p != end && *p != 0; ++p) {
        if (*p >= 0xD800 && *p <= 0xDFFF) return nullptr;
        d = PutCharacter(d, *p, aEscape);
    }
    return d;
}

// A text as libxml2 writes the UTF-8 form Qt makes of it: up to the first U+0000, characters
// outside windows-1251 as decimal references. Short texts (nearly all) are encoded on the stack
// and appended once, so the target is not first filled with zeros to its longest form.
void AppendEscaped(std::string& aOut, QStringView aText, Escape aEscape) {
    const auto* p = reinterpret_cast<const char16_t*>(aText.constData());
    const auto* const end = p + aText.size();
    constexpr qsizetype kShort = 64;
    if (aText.size() <= kShort) {
        char buffer[kShort * kMaxUnitBytes];
        if (const char* e = EncodeUnits(p, end, buffer, aEscape)) {
            aOut.append(buffer, size_t(e - buffer));
            return;
        }
    } else {
        const size_t start = aOut.size();
        aOut.resize(start + size_t(aText.size()) * kMaxUnitBytes);
        if (const char* e = EncodeUnits(p, end, aOut.data() + start, aEscape)) {
            aOut.resize(size_t(e - aOut.data()));
            return;
        }
        aOut.resize(start);
    }
    const QByteArray utf8 = aText.toUtf8();
    AppendUtf8(aOut, utf8.constData(), size_t(utf8.size()), aEscape);
}

// Whether the name is aName, whose length is given (told apart by length first).
bool SameName(const std::string& aKnown, const char* aName, size_t aLength) {
    return aKnown.size() == aLength && std::memcmp(aKnown.data(), aName, aLength) == 0;
}

std::string EncodedName(const char* aName) {
    std::string out;
    AppendUtf8(out, aName, std::strlen(aName), Escape::Name);
    return out;
}

}  // namespace

// An element: its name, its attributes in order (values already escaped and encoded) and its
// children, elements or texts. Attribute slots past AttrCount are spare ones kept for reuse.
struct TXMLBookOutput::Element {
    struct Attr {
        std::string Name;     // as given (UTF-8)
        std::string Opening;  // ` name="` in windows-1251
        std::string Value;    // escaped, in windows-1251
    };
    std::string Name;     // as given (UTF-8)
    std::string Encoded;  // in windows-1251
    bool IsText = false;  // a text child
    std::string Text;     // its text, escaped and encoded
    std::vector<Attr> Attrs;
    size_t AttrCount = 0;
    std::vector<Element*> Children;  // owned by the writer, like the element itself
    TXMLBookOutput* Writer = nullptr;
    bool OfLine = false;  // of the line being written: used again by the next line
    int NameIndex = -1;   // position of Name in the writer's list of names, -1: not from it

    // aEncoded: the name in windows-1251 when the caller knows it, aNameIndex its position in
    // the writer's list of names (an element used again mostly keeps its name).
    void Reset(const char* aName, const std::string* aEncoded = nullptr, int aNameIndex = -1) {
        if (aNameIndex < 0 || aNameIndex != NameIndex) {
            if (Name != aName) {
                Name = aName;
                Encoded = aEncoded != nullptr ? *aEncoded : EncodedName(aName);
            }
            NameIndex = aNameIndex;
        }
        IsText = false;
        Text.clear();
        AttrCount = 0;
        Children.clear();
    }

    void SetAttr(const char* aName, QStringView aValue) {
        const size_t length = std::strlen(aName);
        size_t i = 0;
        while (i < AttrCount && !SameName(Attrs[i].Name, aName, length)) ++i;
        if (i == AttrCount) {
            if (AttrCount == Attrs.size()) Attrs.emplace_back();
            ++AttrCount;
            // A slot used again mostly gets the same name as before.
            Attr& a = Attrs[i];
            if (a.Opening.empty() || a.Name != aName) {
                a.Name = aName;
                a.Opening.assign(1, ' ');
                AppendUtf8(a.Opening, aName, std::strlen(aName), Escape::Name);
                a.Opening += "=\"";
            }
        }
        Attrs[i].Value.clear();
        AppendEscaped(Attrs[i].Value, aValue, Escape::Attribute);
    }

    // The start tag up to its closing bracket (not written).
    void AppendOpening(std::string& aOut) const {
        aOut += '<';
        aOut += Encoded;
        for (size_t i = 0; i < AttrCount; ++i) {
            aOut += Attrs[i].Opening;
            aOut += Attrs[i].Value;
            aOut += '"';
        }
    }

    // libxml2's indented form: the element itself is not indented (its caller does that);
    // inside an element that holds a text nothing is indented.
    void Serialize(std::string& aOut, int aLevel, bool aFormat, bool aOutermost = true) const {
        if (IsText) {
            aOut += Text;
            return;
        }
        if (!aOutermost && aFormat) aOut.append(size_t(2 * std::min(aLevel, kMaxIndentLevel)), ' ');
        AppendOpening(aOut);
        if (Children.empty()) {
            aOut += "/>";
            return;
        }
        const bool format = aFormat && std::none_of(Children.begin(), Children.end(),
                                                    [](const Element* c) { return c->IsText; });
        aOut += '>';
        if (format) aOut += '\n';
        for (const Element* child : Children) {
            child->Serialize(aOut, aLevel + 1, format, false);
            if (format) aOut += '\n';
        }
        if (format) aOut.append(size_t(2 * std::min(aLevel, kMaxIndentLevel)), ' ');
        aOut += "</";
        aOut += Encoded;
        aOut += '>';
    }
};

namespace {

using Element = TXMLBookOutput::Element;

QByteArray Bytes(const std::string& aText) {
    return QByteArray(aText.data(), qsizetype(aText.size()));
}

// The node and its subtree, indented for its nesting level (its own first line is not).
QByteArray Dump(const Element* aNode, int aLevel) {
    std::string out;
    aNode->Serialize(out, aLevel, true);
    return Bytes(out);
}

// The start tag of a childless node.
QByteArray StartTag(const Element* aNode) {
    std::string out;
    aNode->AppendOpening(out);
    out += '>';
    return Bytes(out);
}

QByteArray EndTag(const Element* aNode) { return Bytes("</" + aNode->Encoded + ">"); }

}  // namespace

// A book element: its childless node and the serialized lines written under it so far, in
// its temporary stores and in the block not yet written there. Lines taken over from another
// writer bring their stores along; the stores are in document order, and new lines go into
// the last one while it is open.
struct TXMLBookOutput::BookElement {
    Element* Node = nullptr;
    std::vector<std::unique_ptr<QTemporaryFile>> Stores;
    bool Open = false;  // the last store is this writer's own and takes further lines
    std::string Pending;
    bool Failed = false;  // a store could not be created or written
    QString Error;
    int Errno = 0;  // the system's error number of that failure
    qint64 Lines = 0;

    void Fail(const QString& aError) {
        if (!Failed) {
            Errno = errno;
            Error = aError;
        }
        Failed = true;
    }

    // Opens a temporary store for the lines to come.
    bool EnsureStore() {
        if (Open) return !Failed;
        if (Failed) return false;
        auto store = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/orvenda-book-XXXXXX");
        if (!store->open()) {
            Fail(store->errorString());
            return false;
        }
        Stores.push_back(std::move(store));
        Open = true;
        Pending.reserve(kStoreBlock + 4096);
        return true;
    }

    // Writes the pending block into the open store.
    void WritePending() {
        if (Pending.empty()) return;
        if (!Failed &&
            Stores.back()->write(Pending.data(), qint64(Pending.size())) != qint64(Pending.size()))
            Fail(Stores.back()->errorString());
        Pending.clear();
    }

    // Appends the lines of another writer's element of the same name after these.
    void TakeLinesOf(BookElement& aOther) {
        WritePending();
        aOther.WritePending();
        if (aOther.Failed && !Failed) {
            Fail(aOther.Error);
            Errno = aOther.Errno;
        }
        Open = false;  // the next line of this writer goes after the lines taken over
        for (auto& store : aOther.Stores) Stores.push_back(std::move(store));
        aOther.Stores.clear();
        aOther.Open = false;
        Lines += aOther.Lines;
        aOther.Lines = 0;
    }
};

TXMLBookOutput::TXMLBookOutput() {
    // In the body: the pool and the list of names are members declared after these.
    FRoot = NewElement("Файл", false);
    FDocument = NewElement("Документ", false);
}

TXMLBookOutput::~TXMLBookOutput() = default;

TXMLBookOutput::Element* TXMLBookOutput::NewElement(const char* aName, bool aOfLine) {
    Element* e = nullptr;
    if (!aOfLine) {
        FDocumentElements.push_back(std::make_unique<Element>());
        e = FDocumentElements.back().get();
    } else {
        if (FLinePoolUsed == FLinePool.size()) FLinePool.push_back(std::make_unique<Element>());
        e = FLinePool[FLinePoolUsed++].get();
    }
    // A line has a dozen different names at most; each is encoded once. (An address does not
    // tell the name: a caller may pass a buffer used again.)
    const size_t length = std::strlen(aName);
    auto known = std::find_if(FNames.begin(), FNames.end(),
                              [&](const TName& n) { return SameName(n.Name, aName, length); });
    if (known == FNames.end()) {
        FNames.push_back({aName, EncodedName(aName)});
        known = FNames.end() - 1;
    }
    e->Reset(aName, &known->Encoded, int(known - FNames.begin()));
    e->Writer = this;
    e->OfLine = aOfLine;
    return e;
}

TXMLBookOutput::BookElement* TXMLBookOutput::BookOf(const char* aName) {
    for (const auto& book : FBooks)
        if (book->Node->Name == aName) return book.get();
    auto book = std::make_unique<BookElement>();
    book->Node = NewElement(aName, false);
    FBooks.push_back(std::move(book));
    return FBooks.back().get();
}

TXMLBookOutput::Node TXMLBookOutput::Book(const char* aName) { return BookOf(aName)->Node; }

TXMLBookOutput::Node TXMLBookOutput::NewLine(const char* aBook, const char* aLine) {
    FinishLine();
    FCurrentBook = BookOf(aBook);
    FCurrentLine = NewElement(aLine, true);
    return FCurrentLine;
}

void TXMLBookOutput::TakeLinesOf(TXMLBookOutput& aOther) {
    FinishLine();
    aOther.FinishLine();
    for (const auto& other : aOther.FBooks)
        if (other->Lines > 0 || other->Failed)
            BookOf(other->Node->Name.c_str())->TakeLinesOf(*other);
}

void TXMLBookOutput::FinishLine() {
    if (FCurrentLine == nullptr) return;
    BookElement* book = FCurrentBook;
    if (book->EnsureStore()) {
        std::string& out = book->Pending;
        out += kIndent3;
        FCurrentLine->Serialize(out, 3, true);
        out += '\n';
        ++book->Lines;
        if (out.size() >= kStoreBlock) book->WritePending();
    }
    FCurrentLine = nullptr;
    FCurrentBook = nullptr;
    FLinePoolUsed = 0;
}

void TXMLBookOutput::SetAttr(Node aNode, const char* aName, QStringView aValue) {
    aNode->SetAttr(aName, aValue);
}

TXMLBookOutput::Node TXMLBookOutput::AppendChild(Node aParent, const char* aName) {
    // A child lives as long as its parent: of the line, or of the document.
    Element* child = aParent->Writer->NewElement(aName, aParent->OfLine);
    aParent->Children.push_back(child);
    return child;
}

TXMLBookOutput::Node TXMLBookOutput::AppendTextChild(Node aParent, const char* aName,
                                                     const QString& aText) {
    Element* element = AppendChild(aParent, aName);
    Element* text = AppendChild(element, "");
    text->IsText = true;
    AppendEscaped(text->Text, aText, Escape::Text);
    return element;
}

TXMLBookOutput::Node TXMLBookOutput::Child(Node aParent, const char* aName) {
    for (Element* c : aParent->Children)
        if (!c->IsText && c->Name == aName) return c;
    return AppendChild(aParent, aName);
}

void TXMLBookOutput::Assemble(const std::function<void(const QByteArray&)>& aPut,
                              const std::function<void(BookElement&)>& aLines) {
    aPut(QByteArray("<?xml version=\"1.0\" encoding=\"") + kEncoding + "\"?>\n");
    aPut(StartTag(FRoot) + "\n");
    if (FBooks.empty()) {
        aPut("  " + Dump(FDocument, 1) + "\n");
    } else {
        aPut("  " + StartTag(FDocument) + "\n");
        for (const auto& book : FBooks) {
            const bool holdsCurrent = FCurrentLine != nullptr && FCurrentBook == book.get();
            if (book->Lines == 0 && !holdsCurrent) {
                aPut(kIndent2 + Dump(book->Node, 2) + "\n");
                continue;
            }
            aPut(kIndent2 + StartTag(book->Node) + "\n");
            if (book->Lines > 0) aLines(*book);
            // The line still being written is part of the document as well.
            if (holdsCurrent) aPut(kIndent3 + Dump(FCurrentLine, 3) + "\n");
            aPut(kIndent2 + EndTag(book->Node) + "\n");
        }
        aPut("  " + EndTag(FDocument) + "\n");
    }
    aPut(EndTag(FRoot) + "\n");
}

bool TXMLBookOutput::LineParts(qint64 aMinBytes, QByteArray* aHead,
                               std::vector<std::pair<QString, qint64>>* aFiles, QByteArray* aTail) {
    // A short document is left as it is: its current line may not even need a store.
    qint64 stored = 0;
    for (const auto& book : FBooks) {
        stored += qint64(book->Pending.size());
        for (const auto& store : book->Stores) stored += store->pos();
    }
    if (stored < aMinBytes) return false;
    FinishLine();
    int withLines = 0;
    for (const auto& book : FBooks) {
        book->WritePending();
        if (book->Failed) return false;
        if (book->Lines > 0) ++withLines;
    }
    if (withLines != 1) return false;
    aHead->clear();
    aFiles->clear();
    aTail->clear();
    bool ok = true;
    bool past = false;
    Assemble([&](const QByteArray& aBytes) { (past ? aTail : aHead)->append(aBytes); },
             [&](BookElement& book) {
                 past = true;
                 for (const auto& store : book.Stores) {
                     if (!store->flush()) ok = false;
                     aFiles->push_back({store->fileName(), store->size()});
                 }
             });
    return ok;
}

bool TXMLBookOutput::Save(const QString& aFileName, QString* aError, TSaveGuard* aGuard,
                          bool* aRefused) {
    aError->clear();
    if (aRefused != nullptr) *aRefused = false;
    // The error number is taken right after the call that failed, before anything else can
    // change it; the folder tells the user where there was no room or no right to write.
    FSaveErrno = 0;
    FSaveFolder = QFileInfo(aFileName).absolutePath();
    auto storeFailed = [this](const BookElement& aBook) {
        FSaveErrno = aBook.Errno;
        FSaveFolder = QDir::tempPath();
    };
    for (const auto& book : FBooks) book->WritePending();
    // A line that could not be stored is lost: such a document must not be written.
    for (const auto& book : FBooks)
        if (book->Failed) {
            storeFailed(*book);
            *aError = book->Error;
            return false;
        }
    QSaveFile file(aFileName);
    if (!file.open(QIODevice::WriteOnly)) {
        FSaveErrno = errno;
        *aError = file.errorString();
        return false;
    }
    bool ok = true;
    auto put = [&](const QByteArray& bytes) {
        if (ok && file.write(bytes) != bytes.size()) {
            FSaveErrno = errno;
            ok = false;
        }
        if (ok && aGuard != nullptr) aGuard->Feed(bytes.constData(), size_t(bytes.size()));
    };

    Assemble(put, [&](BookElement& book) {
        for (const auto& store : book.Stores) {
            if (!store->flush()) book.Fail(store->errorString());
            if (book.Failed) {
                storeFailed(book);
                *aError = book.Error;
                ok = false;
                return;
            }
            const qint64 end = store->pos();
            store->seek(0);
            while (ok && store->pos() < end) {
                const QByteArray chunk = store->read(1 << 20);
                if (chunk.isEmpty()) {
                    FSaveErrno = errno;
                    FSaveFolder = QDir::tempPath();
                    *aError = store->errorString();
                    ok = false;
                }
                put(chunk);
            }
            store->seek(end);
        }
    });

    // The bytes still buffered are written out here: QSaveFile's commit takes a last write that
    // failed (a full disk) for success and would put an empty or cut file in place.
    if (ok && !file.flush()) {
        FSaveErrno = errno;
        ok = false;
    }
    if (!ok) {
        if (aError->isEmpty()) *aError = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (aGuard != nullptr && !aGuard->Accept()) {
        file.cancelWriting();
        if (aRefused != nullptr) *aRefused = true;
        return false;
    }
    if (!file.commit()) {
        FSaveErrno = errno;
        *aError = file.errorString();
        return false;
    }
    return true;
}

}  // namespace orv
