/*
 * Packs texts end to end into blocks that never move, with one 32-bit entry per text marking where
 * it ends. Writers call Room for space at FEnd, write the bytes, then Commit the entry. Readers go
 * through Locate, which finds a text's block from its end and its start from the entry before it.
 */
#include "common/TextList.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "common/CodePage.h"

namespace orv {

TextList::TextList(std::initializer_list<QString> texts) {
    FEntries.reserve(texts.size());
    for (const QString& t : texts) append(t);
}

TextList::TextList(const QStringList& texts) {
    FEntries.reserve(std::size_t(texts.size()));
    for (const QString& t : texts) append(t);
}

// Repacks each text through one reused string, so the copy holds the same texts, though they may
// sit at different positions.
TextList::TextList(const TextList& other) {
    FEntries.reserve(other.FEntries.size());
    QString text;
    for (qsizetype i = 0; i < other.size(); ++i) {
        other.copyTo(i, text);
        append(text);
    }
}

// Copies first, then moves the copy in, so a copy that throws leaves this list untouched.
TextList& TextList::operator=(const TextList& other) {
    if (this != &other) {
        TextList copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// Swapping with empty vectors frees their capacity, which clear() alone would keep.
void TextList::clear() {
    std::vector<std::unique_ptr<char[]>>().swap(FBlocks);
    std::vector<uint32_t>().swap(FBlockStart);
    std::vector<uint32_t>().swap(FSlotBlock);
    FEnd = FBlockEnd = 0;
    FEntries.clear();
}

// For example, blocks grow 2048, 4096 and so on, up to 524288 bytes. After a first block ending at
// 2048, the next starts at slot 1 (position 524288), leaving a gap that Locate skips. A text
// longer than a slot gets a block of its own size spanning several slots.
char* TextList::Room(uint32_t bytes) {
    if (FBlocks.empty() || FBlockEnd - FEnd < bytes) {
        const uint32_t last = FBlocks.empty() ? 0 : FBlockEnd - FBlockStart.back();
        const uint32_t next =
            FBlocks.empty() ? kFirstBlockBytes : std::min(kSlotBytes, 2 * last);
        const uint32_t size = std::max(next, bytes);
        // The new block starts at the first free slot.
        const uint64_t start =
            FBlocks.empty() ? 0 : (uint64_t(FBlockEnd) + kSlotBytes - 1) >> kSlotBits << kSlotBits;
        if (start + size > kEndMask) throw std::length_error("too many texts for one list");
        FBlocks.push_back(std::unique_ptr<char[]>(new char[size]));
        FBlockStart.push_back(uint32_t(start));
        const uint32_t lastSlot = uint32_t((start + size - 1) >> kSlotBits);
        // The new slots, and only those, are mapped to the new block.
        FSlotBlock.resize(lastSlot + 1, uint32_t(FBlocks.size() - 1));
        FEnd = uint32_t(start);
        FBlockEnd = uint32_t(start + size);
    }
    return FBlocks.back().get() + (FEnd - FBlockStart.back());
}

void TextList::append(QStringView text) {
    const qsizetype length = text.size();
    // A text too long for the list's positions would be a broken source, not a book.
    if (length > kMaxLength) throw std::length_error("text too long for a list of texts");
    if (length == 0) {
        AppendEmpty();
        return;
    }
    const auto* chars = reinterpret_cast<const char16_t*>(text.utf16());
    // The windows-1251 attempt writes into room it does not commit. When the attempt fails, FEnd
    // is unchanged, and the UTF-16 copy either overwrites those bytes or goes to a new block.
    if (EncodeCp1251Exactly(chars, length, Room(uint32_t(length)))) {
        Commit(uint32_t(length), false);
        return;
    }
    // Because length is at most kMaxLength, this doubling stays within 32 bits.
    const uint32_t bytes = uint32_t(length) * 2;
    std::memcpy(Room(bytes), chars, bytes);
    Commit(bytes, true);
}

void TextList::Commit(uint32_t bytes, bool wide) {
    FEnd += bytes;
    FEntries.push_back(wide ? FEnd | kWide : FEnd);
}

void TextList::AppendEmpty() {
    // Where the text before it ended, which a new block may have moved FEnd past.
    FEntries.push_back(FEntries.empty() ? 0 : FEntries.back() & kEndMask);
}

void TextList::appendTrimmed(const TextList& from, qsizetype i) {
    const TStored p = from.Locate(i);
    // A one-byte text holds windows-1251 bytes, of which those up to 0x20 are the characters
    // up to U+0020; a UTF-16 text keeps a character windows-1251 lacks (never one of those)
    // and stays UTF-16 when trimmed.
    if (!p.Wide) {
        const auto* b = reinterpret_cast<const unsigned char*>(p.Data);
        qsizetype start = 0, end = p.Length;
        while (start < end && b[start] <= 0x20) ++start;
        while (end > start && b[end - 1] <= 0x20) --end;
        if (end == start) {
            AppendEmpty();
            return;
        }
        const uint32_t bytes = uint32_t(end - start);
        std::memcpy(Room(bytes), p.Data + start, bytes);
        Commit(bytes, false);
        return;
    }
    // UTF-16 units at any byte position of a block: read through a copy.
    auto unit = [&p](qsizetype k) {
        char16_t u;
        std::memcpy(&u, p.Data + 2 * k, 2);
        return u;
    };
    qsizetype start = 0, end = p.Length;
    while (start < end && unit(start) <= 0x20) ++start;
    while (end > start && unit(end - 1) <= 0x20) --end;
    // Room may open a new block, but blocks never move, so p.Data stays valid even when `from` is
    // this list.
    const uint32_t bytes = uint32_t(end - start) * 2;
    std::memcpy(Room(bytes), p.Data + 2 * start, bytes);
    Commit(bytes, true);
}

// For example, "abc", "" and a two-character text windows-1251 lacks give entries 3, 3 and
// 7|kWide, so text 2 spans bytes 3 to 7 and has 2 characters. The block is looked up from end - 1
// because end may be the first position of the next slot. max() skips the gap left when a text
// opened a new block.
TextList::TStored TextList::Locate(qsizetype i) const {
    const uint32_t e = FEntries[std::size_t(i)];
    const uint32_t end = e & kEndMask;
    const uint32_t previous = i == 0 ? 0 : FEntries[std::size_t(i) - 1] & kEndMask;
    if (end == previous) return {nullptr, 0, false};
    const uint32_t block = FSlotBlock[(end - 1) >> kSlotBits];
    const uint32_t start = std::max(previous, FBlockStart[block]);
    const bool wide = (e & kWide) != 0;
    const qsizetype bytes = qsizetype(end - start);
    return {FBlocks[block].get() + (start - FBlockStart[block]), wide ? bytes / 2 : bytes, wide};
}

void TextList::appendTo(qsizetype i, QString& out) const {
    const TStored p = Locate(i);
    if (p.Length == 0) return;
    const qsizetype at = out.size();
    out.resize(at + p.Length);
    // Decoding goes straight into the resized string, with no temporary. UTF-16 is copied with
    // memcpy because its bytes may be unaligned.
    auto* target = reinterpret_cast<char16_t*>(out.data()) + at;
    if (p.Wide)
        std::memcpy(target, p.Data, size_t(p.Length) * 2);
    else
        DecodeCp1251(p.Data, p.Length, target);
}

bool TextList::equals(qsizetype i, QStringView text) const {
    const TStored p = Locate(i);
    if (p.Length != text.size()) return false;
    // A length of 0 returns before memcmp, since its Data is null. One-byte texts are decoded
    // before they are compared.
    if (p.Wide) return p.Length == 0 || std::memcmp(p.Data, text.utf16(), size_t(p.Length) * 2) == 0;
    QString decoded;
    appendTo(i, decoded);
    return QStringView(decoded) == text;
}

QString TextList::at(qsizetype i) const {
    QString out;
    appendTo(i, out);
    return out;
}

QStringList TextList::toList() const {
    QStringList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i) out.append(at(i));
    return out;
}

// Decodes each of this list's texts and lets the other list compare it against its own storage.
bool TextList::operator==(const TextList& other) const {
    if (size() != other.size()) return false;
    for (qsizetype i = 0; i < size(); ++i)
        if (!other.equals(i, at(i))) return false;
    return true;
}

bool operator==(const TextList& a, const QStringList& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!a.equals(i, b.at(i))) return false;
    return true;
}

// Each text is written as UTF-8 between quotes, without escaping.
void PrintTo(const TextList& list, std::ostream* os) {
    *os << "{";
    for (qsizetype i = 0; i < list.size(); ++i)
        *os << (i ? ", \"" : "\"") << list.at(i).toUtf8().constData() << "\"";
    *os << "}";
}

}  // namespace orv
