/*
 * Decodes the shared-string table, whose strings may straddle record boundaries. TContinuedReader
 * holds a cursor on the current record and asks the TContinuedSource for the next CONTINUE
 * whenever that cursor runs dry. ReadRaw and SkipRaw cross those boundaries as plain data, while
 * ReadChars reads a fresh option byte at each one and may switch the string to UTF-16 midway.
 * ReadSST drives the reader entry by entry, and RichFormatText turns an entry's runs into the
 * stored description.
 */
#include "xls/XLSSst.h"

#include "xls/XLSError.h"
#include "xls/XLSLimits.h"

namespace orv::xls {

bool TContinuedReader::NextRecord() {
    // Once the source has refused, FEnded makes every later call fail without asking it again.
    if (FEnded) return false;
    TByteCursor next;
    if (!FSource.NextContinue(next)) {
        FEnded = true;
        FCur = TByteCursor();
        return false;
    }
    FCur = next;
    return true;
}

bool TContinuedReader::ReadRaw(uint8_t* out, size_t n) {
    while (n > 0) {
        // On false, the bytes copied before the data ended are already in out.
        if (FCur.AtEnd() && !NextRecord()) return false;
        const size_t k = std::min(n, FCur.Remaining());
        const uint8_t* p = FCur.Take(k);
        std::copy(p, p + k, out);
        out += k;
        n -= k;
    }
    return true;
}

bool TContinuedReader::SkipRaw(uint64_t n) {
    while (n > 0) {
        if (FCur.AtEnd() && !NextRecord()) return false;
        const size_t k = size_t(std::min<uint64_t>(n, FCur.Remaining()));
        FCur.Skip(k);
        n -= k;
    }
    return true;
}

bool TContinuedReader::ReadChars(size_t cch, bool wide, bool& outWide, QString& wideText,
                                 QByteArray& ansiText) {
    outWide = false;
    wideText.clear();
    ansiText.clear();
    size_t have = 0;
    bool first = true;
    while (have < cch) {
        // The first chunk uses the caller's width unless the current record is already spent;
        // every later chunk starts in a new record.
        if (!first || FCur.AtEnd()) {
            // The characters go on in the next CONTINUE, behind a fresh option byte; empty
            // continuations are passed over.
            do {
                if (!NextRecord()) return false;
            } while (FCur.AtEnd());
            wide = FCur.U8() & 0x01;
        }
        first = false;
        if (wide) {
            if (!outWide) {
                // Bytes already read become code units of equal value, so the whole string keeps
                // one width.
                wideText = QString::fromLatin1(ansiText);  // widen byte by byte
                ansiText.clear();
                outWide = true;
            }
            // With 5 bytes left and 10 characters wanted, k is 2; the leftover byte is abandoned
            // when the next pass moves on to the next record.
            const size_t k = std::min(cch - have, FCur.Remaining() / 2);
            if (k == 0) {
                FCur.Skip(FCur.Remaining());  // an odd byte cannot hold a character
                continue;
            }
            wideText += FCur.Utf16(k);
            have += k;
        } else {
            const size_t k = std::min(cch - have, FCur.Remaining());
            const uint8_t* p = FCur.Take(k);
            if (outWide) {
                QString part(qsizetype(k), Qt::Uninitialized);
                for (size_t i = 0; i < k; ++i) part[qsizetype(i)] = QChar(char16_t(p[i]));
                wideText += part;
            } else {
                ansiText.append(reinterpret_cast<const char*>(p), qsizetype(k));
            }
            have += k;
        }
    }
    return true;
}

void ReadSST(TByteCursor first, TContinuedSource& source, std::vector<TSSTEntry>& table) {
    TContinuedReader r(first, source);
    if (r.Current().Remaining() < 8) {
        r.Current().Skip(r.Current().Remaining());
    } else {
        // Total and unique counts: strings are read until the data ends; the unique count only
        // sizes the table, bounded by what the record can hold (3 bytes per string at least).
        r.Current().Skip(4);
        const size_t unique = r.Current().U32();
        table.reserve(table.size() + std::min<size_t>(unique, 8224 / 3 * 1024));
    }
    for (;;) {
        // Fewer than 2 bytes cannot hold a count, so a stray byte is dropped and reading resumes
        // in the next record.
        if (r.Current().Remaining() < 2) {
            if (!r.NextRecord()) return;
            if (r.Current().Remaining() < 2) continue;
        }
        const size_t cch = r.Current().U16();
        // When the count fills its record, the option byte is taken as the first byte of the next
        // record.
        if (r.Current().AtEnd() && !r.NextRecord()) return;
        uint8_t header[1];
        if (!r.ReadRaw(header, 1)) return;
        const uint8_t options = header[0];
        uint16_t runCount = 0;
        int32_t extSize = 0;
        // Bit 0x08 brings a 2-byte run count and bit 0x04 a 4-byte extended size, both
        // little-endian and in that order.
        if (options & 0x08) {
            uint8_t b[2];
            if (!r.ReadRaw(b, 2)) return;
            runCount = uint16_t(b[0] | (b[1] << 8));
        }
        if (options & 0x04) {
            uint8_t b[4];
            if (!r.ReadRaw(b, 4)) return;
            extSize = int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) |
                              (uint32_t(b[3]) << 24));
        }
        TSSTEntry e;
        const bool complete = r.ReadChars(cch, options & 0x01, e.Wide, e.WideText, e.AnsiText);
        if (!complete) {
            table.push_back(std::move(e));  // cut short: keep what was read, the table ends
            return;
        }
        if (runCount > 0) {
            e.Runs.reserve(runCount);
            for (uint16_t i = 0; i < runCount; ++i) {
                uint8_t b[4];
                // A run list cut short keeps the runs read; the entry is still stored, and the
                // next read ends the table.
                if (!r.ReadRaw(b, 4)) break;
                e.Runs.push_back({uint16_t(b[0] | (b[1] << 8)), uint16_t(b[2] | (b[3] << 8))});
            }
        }
        // The limit is checked before storing, so the table holds at most kMaxSharedStrings
        // entries.
        if (table.size() >= TXLSLimits::kMaxSharedStrings)
            throw EXLSReadError(EXLSREAD_TOOMANYSHAREDSTRINGS);
        table.push_back(std::move(e));
        if (extSize > 0 && !r.SkipRaw(uint64_t(extSize))) return;
    }
}

QByteArray RichFormatText(const std::vector<TFormatRun>& runs, int textLength,
                          const std::function<QByteArray(int)>& describeFont, bool keepFontZero,
                          bool extendLast) {
    QByteArray out;
    for (size_t i = 0; i < runs.size(); ++i) {
        // A dropped run of font 0 still bounds the run before it, because each end comes from the
        // next run's First.
        int font = runs[i].Font;
        if (font == 0 && !keepFontZero) continue;
        if (font > 3) --font;  // the file's font numbering skips 4
        const int from = runs[i].First;
        const int to =
            i + 1 < runs.size() ? int(runs[i + 1].First) : textLength + (extendLast ? 1 : 0);
        if (to <= from) continue;
        out += QByteArray::number(from) + ',' + QByteArray::number(to - from) + ',' +
               describeFont(font) + ';';
    }
    return out;
}

}  // namespace orv::xls
