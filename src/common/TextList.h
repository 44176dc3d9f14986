#pragma once
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <vector>

#include "common/PodVector.h"

namespace orv {

// An append-only list of texts kept in one character buffer: a long book has a million cell
// texts, and one allocation (and one 24-byte string header) per text would cost more memory
// and time than the texts themselves. Texts are read as views, or copied out as strings.
class TextList {
public:
    TextList() = default;
    TextList(std::initializer_list<QString> texts);
    explicit TextList(const QStringList& texts);

    qsizetype size() const { return qsizetype(FEntries.size()); }
    bool isEmpty() const { return FEntries.empty(); }
    // Room for n texts without moving the index.
    void reserve(qsizetype n) { FEntries.reserve(std::size_t(n < 0 ? 0 : n)); }
    // Empties the list and gives its memory back.
    void clear();
    void append(QStringView text);

    // Text i (0 <= i < size()); the view stays valid until the next append or clear.
    QStringView view(qsizetype i) const {
        const uint64_t e = FEntries[std::size_t(i)];
        return QStringView(FChars.data() + (e >> kLengthBits), qsizetype(e & kLengthMask));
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
    // An entry: the text's start in FChars above its length.
    static constexpr int kLengthBits = 24;
    static constexpr uint64_t kLengthMask = (uint64_t(1) << kLengthBits) - 1;

    PodVector<char16_t> FChars;
    PodVector<uint64_t> FEntries;
};

// For test failure messages.
void PrintTo(const TextList& list, std::ostream* os);

}  // namespace orv
