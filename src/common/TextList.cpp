#include "common/TextList.h"

#include <ostream>
#include <stdexcept>

namespace orv {

TextList::TextList(std::initializer_list<QString> texts) {
    FEntries.reserve(texts.size());
    for (const QString& t : texts) append(t);
}

TextList::TextList(const QStringList& texts) {
    FEntries.reserve(std::size_t(texts.size()));
    for (const QString& t : texts) append(t);
}

void TextList::clear() {
    FChars.clear();
    FEntries.clear();
}

void TextList::append(QStringView text) {
    const uint64_t length = uint64_t(text.size());
    // A cell holds at most some ten thousand characters and a book line joins a few cells;
    // a text past the length field would be a broken source, not a book.
    if (length > kLengthMask) throw std::length_error("text too long for a book line");
    const uint64_t start = FChars.size();
    // A text of this very list is fine too: the array takes care of its own moves.
    FChars.insert_end(reinterpret_cast<const char16_t*>(text.data()), size_t(length));
    FEntries.push_back(start << kLengthBits | length);
}

QString TextList::at(qsizetype i) const {
    const QStringView v = view(i);
    return v.isEmpty() ? QString() : v.toString();
}

QStringList TextList::toList() const {
    QStringList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i) out.append(at(i));
    return out;
}

bool TextList::operator==(const TextList& other) const {
    if (size() != other.size()) return false;
    for (qsizetype i = 0; i < size(); ++i)
        if (view(i) != other.view(i)) return false;
    return true;
}

bool operator==(const TextList& a, const QStringList& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a.view(i) != QStringView(b.at(i))) return false;
    return true;
}

void PrintTo(const TextList& list, std::ostream* os) {
    *os << "{";
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", \"" : "\"") << list.view(i).toUtf8().constData() << "\"";
    *os << "}";
}

}  // namespace orv
