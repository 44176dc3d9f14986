#include "book/BookOutput.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>

#include "common/CodePage.h"
#include "common/Utf8.h"

namespace orv {

namespace {

const char kEncoding[] = "windows-1251";
// Indentation of the nesting levels: "Файл" 0, "Документ" 1, book element 2, book line 3,
// its children 4 and their elements 5.
const char kIndent2[] = "    ";
const char kIndent3[] = "      ";
const char kIndent4[] = "        ";
const char kIndent5[] = "          ";
// A book's serialized lines go to its store in blocks of this size.
constexpr size_t kStoreBlock = size_t(1) << 20;
// A line start is recorded every so many lines: a long document is cut for its check near its
// middle, between two lines, without a search of its text.
constexpr qint64 kLineStartEvery = 16;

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
    // Printable ASCII other than the markup characters stands for itself in attribute values
    // and texts alike: nearly every character of a book line.
    static constexpr auto kPlain = [] {
        std::array<bool, 128> plain{};
        for (int c = 0x20; c < 0x80; ++c) plain[size_t(c)] = true;
        plain['<'] = plain['>'] = plain['&'] = plain['"'] = false;
        return plain;
    }();
    for (; p != end; ++p) {
        const char16_t u = *p;
        if (u < 0x80 && kPlain[u]) {
            *d++ = char(u);
            continue;
        }
        if (u == 0) break;
        if (u >= 0xD800 && u <= 0xDFFF) return nullptr;
        d = PutCharacter(d, u, aEscape);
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

std::string EncodedName(const char* aName) {
    std::string out;
    AppendUtf8(out, aName, std::strlen(aName), Escape::Name);
    return out;
}

}  // namespace

TXmlName::TXmlName(const char* aUtf8) : FNone(aUtf8 == nullptr) {
    if (aUtf8 != nullptr) FBytes = EncodedName(aUtf8);
}

// An element outside the book lines: its name and its attributes in order (values already
// escaped and encoded). It has no children of its own: the book elements follow their parents
// in the document, and the lines are stored apart.
struct TXMLBookOutput::Element {
    struct Attr {
        std::string Name;     // as given (UTF-8)
        std::string Opening;  // ` name="` in windows-1251
        std::string Value;    // escaped, in windows-1251
    };
    std::string Name;     // as given (UTF-8)
    std::string Encoded;  // in windows-1251
    std::vector<Attr> Attrs;

    void SetAttr(const char* aName, QStringView aValue) {
        auto a = std::find_if(Attrs.begin(), Attrs.end(),
                              [aName](const Attr& x) { return x.Name == aName; });
        if (a == Attrs.end()) {
            Attrs.push_back({aName, " " + EncodedName(aName) + "=\"", {}});
            a = Attrs.end() - 1;
        }
        a->Value.clear();
        AppendEscaped(a->Value, aValue, Escape::Attribute);
    }

    // The start tag up to its closing bracket (not written).
    void AppendOpening(std::string& aOut) const {
        aOut += '<';
        aOut += Encoded;
        for (const Attr& a : Attrs) {
            aOut += a.Opening;
            aOut += a.Value;
            aOut += '"';
        }
    }
};

namespace {

using Element = TXMLBookOutput::Element;

QByteArray Bytes(const std::string& aText) {
    return QByteArray(aText.data(), qsizetype(aText.size()));
}

// The element alone, as an empty one.
QByteArray EmptyElement(const Element* aNode) {
    std::string out;
    aNode->AppendOpening(out);
    out += "/>";
    return Bytes(out);
}

// The start tag of an element whose children follow.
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
    // By store: the offsets in it where every kLineStartEvery-th of its lines begins.
    std::vector<std::vector<qint64>> LineStarts;
    bool Open = false;  // the last store is this writer's own and takes further lines
    std::string Pending;
    bool Failed = false;  // a store could not be created or written
    QString Error;
    int Errno = 0;  // the system's error number of that failure
    qint64 Lines = 0;
    // The element name of its line being written, as given and encoded.
    std::string LineName;
    std::string LineEncoded;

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
        LineStarts.emplace_back();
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
        for (auto& starts : aOther.LineStarts) LineStarts.push_back(std::move(starts));
        aOther.Stores.clear();
        aOther.LineStarts.clear();
        aOther.Open = false;
        Lines += aOther.Lines;
        aOther.Lines = 0;
    }
};

TXMLBookOutput::TXMLBookOutput() {
    FRoot = NewElement("Файл");
    FDocument = NewElement("Документ");
}

TXMLBookOutput::~TXMLBookOutput() = default;

TXMLBookOutput::Element* TXMLBookOutput::NewElement(const char* aName) {
    FDocumentElements.push_back(std::make_unique<Element>());
    Element* e = FDocumentElements.back().get();
    e->Name = aName;
    e->Encoded = EncodedName(aName);
    return e;
}

TXMLBookOutput::BookElement* TXMLBookOutput::BookOf(const char* aName) {
    for (const auto& book : FBooks)
        if (book->Node->Name == aName) return book.get();
    auto book = std::make_unique<BookElement>();
    book->Node = NewElement(aName);
    FBooks.push_back(std::move(book));
    return FBooks.back().get();
}

TXMLBookOutput::Node TXMLBookOutput::Book(const char* aName) { return BookOf(aName)->Node; }

void TXMLBookOutput::SetAttr(Node aNode, const char* aName, QStringView aValue) {
    aNode->SetAttr(aName, aValue);
}

void TXMLBookOutput::NewLine(const char* aBook, const char* aLine) {
    FinishLine();
    BookElement* book = BookOf(aBook);
    if (book->LineName != aLine) {
        book->LineName = aLine;
        book->LineEncoded = EncodedName(aLine);
    }
    FLineBook = book;
}

void TXMLBookOutput::SetTagAttr(std::string& aBuffer, std::vector<TAttrSpan>& aAttrs,
                                const TXmlName& aName, QStringView aValue) {
    const std::string_view name = aName.Bytes();
    for (size_t i = 0; i < aAttrs.size(); ++i) {
        TAttrSpan& a = aAttrs[i];
        if (std::string_view(aBuffer.data() + a.Name, a.NameSize) != name) continue;
        // Set again: the new value takes the old one's place; those after it move.
        std::string value;
        AppendEscaped(value, aValue, Escape::Attribute);
        aBuffer.replace(a.Value, a.ValueEnd - a.Value, value);
        const std::ptrdiff_t shift =
            std::ptrdiff_t(value.size()) - std::ptrdiff_t(a.ValueEnd - a.Value);
        a.ValueEnd = a.Value + value.size();
        for (size_t j = i + 1; j < aAttrs.size(); ++j) {
            aAttrs[j].Name += size_t(shift);
            aAttrs[j].Value += size_t(shift);
            aAttrs[j].ValueEnd += size_t(shift);
        }
        return;
    }
    aBuffer += ' ';
    const size_t at = aBuffer.size();
    aBuffer += name;
    aBuffer += "=\"";
    const size_t value = aBuffer.size();
    AppendEscaped(aBuffer, aValue, Escape::Attribute);
    aAttrs.push_back({at, name.size(), value, aBuffer.size()});
    aBuffer += '"';
}

void TXMLBookOutput::LineAttr(const TXmlName& aName, QStringView aValue) {
    if (HasLine()) SetTagAttr(FLineAttrs, FLineAttrSpans, aName, aValue);
}

void TXMLBookOutput::CloseChild() {
    if (!FChildOpen) return;
    // The last element opened is empty; a child with nested elements has its own end tag.
    FBody += "/>\n";
    if (FChildHasNested) {
        FBody += kIndent4;
        FBody += "</";
        FBody += FChildName;
        FBody += ">\n";
    }
    FChildOpen = false;
    FChildHasNested = false;
    FOpenAttrSpans.clear();
}

void TXMLBookOutput::LineText(const TXmlName& aName, QStringView aText) {
    if (!HasLine()) return;
    CloseChild();
    FBody += kIndent4;
    FBody += '<';
    FBody += aName.Bytes();
    FBody += '>';
    AppendEscaped(FBody, aText, Escape::Text);
    FBody += "</";
    FBody += aName.Bytes();
    FBody += ">\n";
}

void TXMLBookOutput::Child(const TXmlName& aName) {
    if (!HasLine()) return;
    CloseChild();
    FBody += kIndent4;
    FBody += '<';
    FBody += aName.Bytes();
    FChildName = aName.Bytes();
    FChildOpen = true;
}

void TXMLBookOutput::Nested(const TXmlName& aName) {
    if (!FChildOpen) return;
    // The child's start tag ends before its first nested element; the one before ends here.
    FBody += FChildHasNested ? "/>\n" : ">\n";
    FBody += kIndent5;
    FBody += '<';
    FBody += aName.Bytes();
    FChildHasNested = true;
    FOpenAttrSpans.clear();
}

void TXMLBookOutput::ChildAttr(const TXmlName& aName, QStringView aValue) {
    if (FChildOpen) SetTagAttr(FBody, FOpenAttrSpans, aName, aValue);
}

void TXMLBookOutput::AppendCurrentLine(std::string& aOut) const {
    const BookElement& book = *FLineBook;
    aOut += kIndent3;
    aOut += '<';
    aOut += book.LineEncoded;
    aOut += FLineAttrs;
    if (FBody.empty()) {
        aOut += "/>\n";
        return;
    }
    aOut += ">\n";
    aOut += FBody;
    if (FChildOpen) {
        aOut += "/>\n";
        if (FChildHasNested) {
            aOut += kIndent4;
            aOut += "</";
            aOut += FChildName;
            aOut += ">\n";
        }
    }
    aOut += kIndent3;
    aOut += "</";
    aOut += book.LineEncoded;
    aOut += ">\n";
}

void TXMLBookOutput::TakeLinesOf(TXMLBookOutput& aOther) {
    FinishLine();
    aOther.FinishLine();
    for (const auto& other : aOther.FBooks)
        if (other->Lines > 0 || other->Failed)
            BookOf(other->Node->Name.c_str())->TakeLinesOf(*other);
}

void TXMLBookOutput::FinishLine() {
    if (FLineBook == nullptr) return;
    BookElement* book = FLineBook;
    if (book->EnsureStore()) {
        if (book->Lines % kLineStartEvery == 0)
            book->LineStarts.back().push_back(book->Stores.back()->pos() +
                                              qint64(book->Pending.size()));
        AppendCurrentLine(book->Pending);
        ++book->Lines;
        if (book->Pending.size() >= kStoreBlock) book->WritePending();
    }
    FLineBook = nullptr;
    FLineAttrs.clear();
    FLineAttrSpans.clear();
    FBody.clear();
    FChildOpen = false;
    FChildHasNested = false;
    FOpenAttrSpans.clear();
}

void TXMLBookOutput::Assemble(const std::function<void(const QByteArray&)>& aPut,
                              const std::function<void(BookElement&)>& aLines) {
    aPut(QByteArray("<?xml version=\"1.0\" encoding=\"") + kEncoding + "\"?>\n");
    aPut(StartTag(FRoot) + "\n");
    if (FBooks.empty()) {
        aPut("  " + EmptyElement(FDocument) + "\n");
    } else {
        aPut("  " + StartTag(FDocument) + "\n");
        for (const auto& book : FBooks) {
            const bool holdsCurrent = FLineBook == book.get();
            if (book->Lines == 0 && !holdsCurrent) {
                aPut(kIndent2 + EmptyElement(book->Node) + "\n");
                continue;
            }
            aPut(kIndent2 + StartTag(book->Node) + "\n");
            if (book->Lines > 0) aLines(*book);
            // The line still being written is part of the document as well.
            if (holdsCurrent) {
                std::string line;
                AppendCurrentLine(line);
                aPut(Bytes(line));
            }
            aPut(kIndent2 + EndTag(book->Node) + "\n");
        }
        aPut("  " + EndTag(FDocument) + "\n");
    }
    aPut(EndTag(FRoot) + "\n");
}

bool TXMLBookOutput::LineParts(qint64 aMinBytes, QByteArray* aHead,
                               std::vector<std::pair<QString, qint64>>* aFiles, QByteArray* aTail,
                               std::vector<qint64>* aLineStarts) {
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
    aLineStarts->clear();
    bool ok = true;
    bool past = false;
    Assemble([&](const QByteArray& aBytes) { (past ? aTail : aHead)->append(aBytes); },
             [&](BookElement& book) {
                 past = true;
                 qint64 base = 0;
                 for (size_t k = 0; k < book.Stores.size(); ++k) {
                     const auto& store = book.Stores[k];
                     if (!store->flush()) ok = false;
                     for (qint64 at : book.LineStarts[k]) aLineStarts->push_back(base + at);
                     aFiles->push_back({store->fileName(), store->size()});
                     base += store->size();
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
