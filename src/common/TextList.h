#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <vector>

#include "common/PodVector.h"

namespace orv {

// An append-only list of texts kept in blocks of characters: a long book has a million cell
// texts, and one allocation (and one 24-byte string header) per text would cost more memory
// and time than the texts themselves. The blocks never move, so the list grows without
// copying what it holds. Texts are read as views, or copied out as strings.
class TextList {
public:
    TextList() = default;
    TextList(std::initializer_list<QString> texts);
    explicit TextList(const QStringList& texts);
    // A copy holds the same texts, packed anew.
    TextList(const TextList& other);
    TextList& operator=(const TextList& other);
    TextList(TextList&&) noexcept = default;
    TextList& operator=(TextList&&) noexcept = default;

    qsizetype size() const { return qsizetype(FEntries.size()); }
    bool isEmpty() const { return FEntries.empty(); }
    // Room for n texts without moving the index.
    void reserve(qsizetype n) { FEntries.reserve(std::size_t(n < 0 ? 0 : n)); }
    // Empties the list and gives its memory back.
    void clear();
    void append(QStringView text);

    // Text i (0 <= i < size()); the view stays valid until the list is cleared.
    QStringView view(qsizetype i) const {
        const uint64_t e = FEntries[std::size_t(i)];
        const qsizetype length = qsizetype(e & kLengthMask);
        if (length == 0) return QStringView();
        return QStringView(
            FBlocks[std::size_t(e >> kBlockShift)].get() + ((e >> kLengthBits) & kOffsetMask),
            length);
    }
    // A copy of text i; an empty text gives a null string.
    QString at(qsizetype i) const;
    // As at(), and a null string for a position outside the list.
    QString value(qsizetype i) const { return i >= 0 && i < size() ? at(i) : QString(); }
    QStringList toList() const;

    bool operator==(const TextList& other) const;
    bool operator!=(const TextList& other) const { return !(*this == other); }
    friend bool operator==(const TextList& a, const QStringList& b);
    friend bool operator==(const QStringList& a, const TextList& b) { return b == a; }

    class const_iterator {
    public:
        const_iterator(const TextList* list, qsizetype i) : FList(list), FIndex(i) {}
        QStringView operator*() const { return FList->view(FIndex); }
        const_iterator& operator++() {
            ++FIndex;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return FIndex != o.FIndex; }
        bool operator==(const const_iterator& o) const { return FIndex == o.FIndex; }

    private:
        const TextList* FList;
        qsizetype FIndex;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    // An entry: the text's block, its start in the block and its length, from the top. A text
    // longer than a block gets a block of its own, where it starts at 0.
    static constexpr int kLengthBits = 24;
    static constexpr int kOffsetBits = 20;
    static constexpr int kBlockShift = kLengthBits + kOffsetBits;
    static constexpr uint64_t kLengthMask = (uint64_t(1) << kLengthBits) - 1;
    static constexpr uint64_t kOffsetMask = (uint64_t(1) << kOffsetBits) - 1;
    // Blocks start small and double up to kBlockChars, so a short book's column takes little.
    static constexpr size_t kFirstBlockChars = size_t(1) << 10;
    static constexpr size_t kBlockChars = size_t(1) << 18;  // 512 KiB

    std::vector<std::unique_ptr<char16_t[]>> FBlocks;
    size_t FBlockUsed = 0;  // characters used in the last block
    size_t FBlockSize = 0;  // and its size
    PodVector<uint64_t> FEntries;
};

// For test failure messages.
void PrintTo(const TextList& list, std::ostream* os);

}  // namespace orv
