#include "common/TextList.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <utility>

namespace orv {

TextList::TextList(std::initializer_list<QString> texts) {
    FEntries.reserve(texts.size());
    for (const QString& t : texts) append(t);
}

TextList::TextList(const QStringList& texts) {
    FEntries.reserve(std::size_t(texts.size()));
    for (const QString& t : texts) append(t);
}

TextList::TextList(const TextList& other) {
    FEntries.reserve(other.FEntries.size());
    for (QStringView t : other) append(t);
}

TextList& TextList::operator=(const TextList& other) {
    if (this != &other) {
        TextList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void TextList::clear() {
    std::vector<std::unique_ptr<char16_t[]>>().swap(FBlocks);
    FBlockUsed = FBlockSize = 0;
    FEntries.clear();
}

void TextList::append(QStringView text) {
    const uint64_t length = uint64_t(text.size());
    // A cell holds at most some ten thousand characters and a book line joins a few cells;
    // a text past the length field would be a broken source, not a book.
    if (length > kLengthMask) throw std::length_error("text too long for a book line");
    if (length == 0) {
        FEntries.push_back(0);
        return;
    }
    if (FBlocks.empty() || FBlockSize - FBlockUsed < length) {
        // A text of this very list stays where it is: blocks never move.
        const size_t next = FBlocks.empty()
                                ? kFirstBlockChars
                                : std::min(kBlockChars, 2 * std::max(FBlockSize, kFirstBlockChars));
        const size_t size = std::max<size_t>(next, size_t(length));
        if (FBlocks.size() > (uint64_t(1) << (64 - kBlockShift)) - 1)
            throw std::length_error("too many texts for one list");
        FBlocks.push_back(std::unique_ptr<char16_t[]>(new char16_t[size]));
        FBlockUsed = 0;
        FBlockSize = size;
    }
    const uint64_t block = FBlocks.size() - 1;
    const uint64_t offset = FBlockUsed;
    std::memcpy(FBlocks.back().get() + offset, text.data(), size_t(length) * sizeof(char16_t));
    FBlockUsed += size_t(length);
    FEntries.push_back(block << kBlockShift | offset << kLengthBits | length);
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
