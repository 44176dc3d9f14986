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

// An append-only list of texts kept in blocks of bytes: a long book has millions of cell texts,
// and one allocation (and one 24-byte string header) per text would cost more memory and time
// than the texts themselves. A text windows-1251 can hold is kept in one byte a character, any
// other as UTF-16; each text costs four bytes of index. The blocks never move, so the list
// grows without copying what it holds. Texts are copied out, into a string or after one.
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
    // Appends text i of `from` without its leading and trailing characters up to U+0020: the
    // text append(trimmed copy) would add, with no string in between.
    void appendTrimmed(const TextList& from, qsizetype i);

    // The length of text i (0 <= i < size()) in UTF-16 code units.
    qsizetype length(qsizetype i) const { return Locate(i).Length; }
    // Text i as the list keeps it: Length windows-1251 bytes, or (Wide) Length UTF-16 code
    // units at any byte position (read them through a copy). Valid until the list changes.
    struct TStored {
        const char* Data;
        qsizetype Length;  // characters
        bool Wide;
    };
    TStored stored(qsizetype i) const { return Locate(i); }
    // Appends text i to `out`.
    void appendTo(qsizetype i, QString& out) const;
    // Makes `out` text i, reusing its room.
    void copyTo(qsizetype i, QString& out) const {
        out.truncate(0);
        appendTo(i, out);
    }
    // Whether text i is `text`.
    bool equals(qsizetype i, QStringView text) const;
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
        QString operator*() const { return FList->at(FIndex); }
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
    // Texts live in a space of byte positions below 2 GiB cut into 512 KiB slots. A block
    // starts at a slot's start and covers one slot or more; a text lies in one block. An
    // entry is the position just past its text's bytes, with the top bit set for UTF-16, so
    // a text starts where the one before it ended, or at its block's start when it opened a
    // new block.
    static constexpr int kSlotBits = 19;
    static constexpr uint32_t kWide = 0x80000000u;
    static constexpr uint32_t kEndMask = kWide - 1;
    static constexpr qsizetype kMaxLength = kEndMask / 2;  // characters of a text
    // Blocks start small and double up to a slot, so a short book's column takes little.
    static constexpr uint32_t kFirstBlockBytes = 2048;
    static constexpr uint32_t kSlotBytes = uint32_t(1) << kSlotBits;

    TStored Locate(qsizetype i) const;
    // Room for `bytes` more bytes at FEnd, in a new block when the last one is too full.
    char* Room(uint32_t bytes);
    // Appends an empty text.
    void AppendEmpty();
    // Ends the text whose `bytes` were just written at FEnd (UTF-16 when `wide`).
    void Commit(uint32_t bytes, bool wide);

    std::vector<std::unique_ptr<char[]>> FBlocks;
    std::vector<uint32_t> FBlockStart;  // the first position of each block
    std::vector<uint32_t> FSlotBlock;   // the block each slot belongs to
    uint32_t FEnd = 0;                  // past the last text's bytes
    uint32_t FBlockEnd = 0;             // past the last block's room
    PodVector<uint32_t> FEntries;
};

// For test failure messages.
void PrintTo(const TextList& list, std::ostream* os);

}  // namespace orv
