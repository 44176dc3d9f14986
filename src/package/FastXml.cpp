// A scanner for the large parts of a package (worksheet, shared strings) that delivers the same
// callbacks as the libxml2 SAX parse at a fraction of its cost. It takes only documents it can
// judge with certainty: plain UTF-8, declared namespace prefixes, the predefined entities and
// character references. Anything else (a document type, another encoding, a raw carriage
// return, a control character, a malformed or unusual construct) ends it with
// TNeedsFullParser, and the caller parses the part again with libxml2, which then decides.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#include "common/Handoff.h"
#include "common/Utf8.h"
#include "package/PartXml.h"

namespace orv::package {

namespace {

constexpr int kChunk = 1 << 16;
// Beyond these the full parser decides (it has limits of its own on depth and sizes).
constexpr size_t kMaxPending = size_t(1) << 22;  // one tag or text run
constexpr size_t kMaxDepth = 200;
constexpr std::ptrdiff_t kMaxName = 1000;
constexpr size_t kPlainAttributes = 8;  // a plain start tag's attributes at most

[[noreturn]] void Defer() { throw TNeedsFullParser{}; }

// White space between markup; a carriage return in text or in a value is left to the full
// parser (see CheckChars).
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// What a byte can be, looked up in one table: a start of a name, a later byte of one, a byte a
// text run or an attribute value holds as it stands (printable ASCII other than the markup's
// own: '<' and '&' in both, ']' in text, for the "]]>" text must not hold; the quotes in values).
enum : uint8_t { kNameStart = 1, kNameChar = 2, kPlainText = 4, kPlainValue = 8 };
constexpr std::array<uint8_t, 256> kByteKinds = [] {
    std::array<uint8_t, 256> kinds{};
    for (int c = 0x20; c < 0x7F; ++c) {
        const bool start = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool name = start || (c >= '0' && c <= '9') || c == '-' || c == '.';
        kinds[size_t(c)] = uint8_t((start ? kNameStart : 0) | (name ? kNameChar : 0));
        if (c != '<' && c != '&' && c != ']') kinds[size_t(c)] |= kPlainText;
        if (c != '<' && c != '&' && c != '"' && c != '\'') kinds[size_t(c)] |= kPlainValue;
    }
    return kinds;
}();
inline bool Is(unsigned char c, uint8_t kind) { return (kByteKinds[c] & kind) != 0; }
bool IsNameStart(unsigned char c) { return Is(c, kNameStart); }
bool IsNameChar(unsigned char c) { return Is(c, kNameChar); }
// The first byte in [p, end) that is not of the kind.
inline const char* SkipKind(const char* p, const char* end, uint8_t kind) {
    while (p < end && Is(static_cast<unsigned char>(*p), kind)) ++p;
    return p;
}

// The first byte c in [p, end), or null. What is looked for is mostly a few bytes away (the end
// of a cell's value or of a tag): those are looked through here, the rest by the library.
inline const char* FindNear(const char* p, const char* end, char c) {
    const char* stop = end - p > 32 ? p + 32 : end;
    for (; p < stop; ++p)
        if (*p == c) return p;
    if (p == end) return nullptr;
    return static_cast<const char*>(std::memchr(p, c, size_t(end - p)));
}

// Whether n bytes at a and b are the same; names are short, so no library call.
inline bool SameBytes(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

bool IsXmlChar(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Checks the bytes [p, end) of character data: well-formed UTF-8 of XML characters, no raw
// carriage return; defers otherwise.
void CheckChars(const char* p, const char* end) {
    const auto* s = reinterpret_cast<const unsigned char*>(p);
    const auto* e = reinterpret_cast<const unsigned char*>(end);
    while (s < e) {
        // Eight plain ASCII bytes (none below 0x20, none above 0x7F) at a time.
        while (e - s >= 8) {
            uint64_t w;
            std::memcpy(&w, s, 8);
            constexpr uint64_t kHigh = 0x8080808080808080ull;
            if (((w | (w - 0x2020202020202020ull)) & kHigh) != 0) break;
            s += 8;
        }
        if (s == e) break;
        const unsigned c = *s;
        if (c >= 0x20 && c < 0x80) {
            ++s;
            continue;
        }
        if (c == '\t' || c == '\n') {
            ++s;
            continue;
        }
        if (c < 0x80) Defer();  // controls, and CR (whose line-end rules the full parser keeps)
        int n = 0;
        uint32_t code = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            code = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            code = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            code = c & 0x07;
        } else {
            Defer();
        }
        if (e - s <= n) Defer();
        for (int k = 1; k <= n; ++k) {
            if ((s[k] & 0xC0) != 0x80) Defer();
            code = (code << 6) | (s[k] & 0x3F);
        }
        // Overlong forms, surrogates and code points XML does not allow.
        if ((n == 2 && code < 0x800) || (n == 3 && code < 0x10000) || !IsXmlChar(code)) Defer();
        s += n + 1;
    }
}

// A reference at p (just after '&', ending before end, ';' included): appends what it stands
// for and returns the position after ';'.
const char* PutReference(const char* p, const char* end, std::string& out) {
    const char* semi = static_cast<const char*>(std::memchr(p, ';', size_t(end - p)));
    if (semi == nullptr || semi - p > 12 || semi == p) Defer();
    const size_t len = size_t(semi - p);
    if (*p == '#') {
        uint32_t code = 0;
        const char* q = p + 1;
        const bool hex = q < semi && *q == 'x';
        if (hex) ++q;
        if (q == semi) Defer();
        for (; q < semi; ++q) {
            const char c = *q;
            uint32_t d = 0;
            if (c >= '0' && c <= '9')
                d = uint32_t(c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                d = uint32_t(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                d = uint32_t(c - 'A' + 10);
            else
                Defer();
            code = code * (hex ? 16 : 10) + d;
            if (code > 0x10FFFF) Defer();
        }
        if (!IsXmlChar(code)) Defer();
        AppendUtf8Code(out, code);
    } else if (len == 2 && std::memcmp(p, "lt", 2) == 0) {
        out += '<';
    } else if (len == 2 && std::memcmp(p, "gt", 2) == 0) {
        out += '>';
    } else if (len == 3 && std::memcmp(p, "amp", 3) == 0) {
        out += '&';
    } else if (len == 4 && std::memcmp(p, "quot", 4) == 0) {
        out += '"';
    } else if (len == 4 && std::memcmp(p, "apos", 4) == 0) {
        out += '\'';
    } else {
        Defer();  // an entity no document without a DTD can declare
    }
    return semi + 1;
}

class TEventRecorder;

// Copies n bytes; names and cell values are a few bytes, for which a library call costs more
// than the copy.
inline void CopySmall(char* to, const char* from, size_t n) {
    // Two copies of a fixed size that may overlap cover any length in their range.
    if (n >= 8) {
        if (n > 16) {
            std::memcpy(to, from, n);
            return;
        }
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n != 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
}

// Handler is TXmlSaxHandler, or TEventRecorder, which is told the lengths of the names it
// records.
template <class Handler>
class TScanner {
    static constexpr bool kRecording = std::is_same_v<Handler, TEventRecorder>;

public:
    TScanner(TPartStream& stream, Handler& handler) : FStream(stream), FHandler(handler) {}

    void Run() {
        bool eof = false;
        bool first = true;
        for (;;) {
            if (!eof) {
                char* room = FBuf.Room(kChunk);
                const int n = FStream.Read(room, kChunk);
                if (n < 0) throw FStream.Failure();
                FBuf.Grow(size_t(n));
                eof = n == 0;
            }
            size_t pos = 0;
            if (first) {
                if (FBuf.Size() < 3 && !eof) continue;
                first = false;
                if (FBuf.Size() >= 3 && std::memcmp(FBuf.Data(), "\xEF\xBB\xBF", 3) == 0)
                    pos = 3;  // a UTF-8 byte order mark
            }
            pos += Process(FBuf.Data() + pos, FBuf.Data() + FBuf.Size(), eof);
            FBuf.Drop(pos);
            // The recorder runs on the scanning thread; the replay tells the progress there.
            if constexpr (!kRecording) FStream.TellProgress();
            if (eof) break;
            if (FBuf.Size() > kMaxPending) Defer();
        }
        if (FBuf.Size() != 0 || !FRootClosed || FDepth != 0) Defer();
    }

private:
    // The bytes read and not yet taken; read into without being cleared first.
    class TBuffer {
    public:
        char* Data() { return FData.get(); }
        size_t Size() const { return FSize; }
        // Room for n more bytes after the held ones.
        char* Room(size_t n) {
            if (FSize + n > FCapacity) {
                const size_t capacity = std::max(FSize + n, 2 * FCapacity);
                std::unique_ptr<char[]> data(new char[capacity]);
                if (FSize != 0) std::memcpy(data.get(), FData.get(), FSize);
                FData = std::move(data);
                FCapacity = capacity;
            }
            return FData.get() + FSize;
        }
        void Grow(size_t n) { FSize += n; }
        // Forgets the first n bytes; the rest (an unfinished construct) moves to the front.
        void Drop(size_t n) {
            if (n != FSize) std::memmove(FData.get(), FData.get() + n, FSize - n);
            FSize -= n;
        }

    private:
        std::unique_ptr<char[]> FData;
        size_t FSize = 0;
        size_t FCapacity = 0;
    };

    // An open element; the entries past FDepth are kept for their strings' room.
    struct TOpen {
        std::string QName;
        size_t Local = 0;              // where its local name starts
        size_t Prefixes = 0;           // namespaces declared on it
        int Namespace = kNoNamespace;  // its namespace (see NamespaceOf)
        const char* LocalName() const { return QName.c_str() + Local; }
    };

    // Handles the complete constructs in [begin, end); returns how many bytes they took.
    size_t Process(const char* begin, const char* end, bool eof) {
        const char* p = begin;
        while (p < end) {
            if (*p != '<') {
                const char* lt = FindNear(p, end, '<');
                if (lt == nullptr) {
                    if (!eof) break;
                    lt = end;
                }
                Text(p, lt);
                p = lt;
                continue;
            }
            const char* next = Markup(p, end);
            if (next == nullptr) break;  // incomplete: wait for more bytes
            p = next;
        }
        return size_t(p - begin);
    }

    void Text(const char* p, const char* end) {
        if (FDepth == 0) {
            // Outside the root element only white space may stand (and none before the XML
            // declaration).
            for (const char* q = p; q < end; ++q)
                if (!IsSpace(*q)) Defer();
            FSeenContent = true;
            return;
        }
        // Plain text (a cell's value) is taken as it stands. Otherwise the checks start at the
        // first byte that is not plain: none before it is a control, "]" or "&".
        const char* rest = SkipKind(p, end, kPlainText);
        if (rest == end) {
            FHandler.Characters(p, int(end - p));
            return;
        }
        CheckChars(rest, end);
        if (FindSeq(rest, end, "]]>") != nullptr) Defer();
        const char* amp = FindNear(rest, end, '&');
        if (amp == nullptr) {
            FHandler.Characters(p, int(end - p));
            return;
        }
        FText.clear();
        while (amp != nullptr) {
            FText.append(p, size_t(amp - p));
            p = PutReference(amp + 1, end, FText);
            amp = static_cast<const char*>(std::memchr(p, '&', size_t(end - p)));
        }
        FText.append(p, size_t(end - p));
        FHandler.Characters(FText.data(), int(FText.size()));
    }

    template <size_t N>
    static const char* FindSeq(const char* p, const char* end, const char (&seq)[N]) {
        constexpr size_t n = N - 1;
        for (; size_t(end - p) >= n; ++p) {
            p = FindNear(p, end, seq[0]);
            if (p == nullptr || size_t(end - p) < n) return nullptr;
            if (std::memcmp(p, seq, n) == 0) return p;
        }
        return nullptr;
    }

    // The construct starting with '<' at p; null when it does not end before `end`.
    const char* Markup(const char* p, const char* end) {
        if (end - p < 2) return nullptr;
        if (p[1] == '/') return EndTag(p, end);
        if (p[1] == '?') return Instruction(p, end);
        if (p[1] == '!') {
            if (end - p < 9) return nullptr;
            if (std::memcmp(p, "<!--", 4) == 0) {
                const char* close = FindSeq(p + 4, end, "--");
                if (close == nullptr) return nullptr;
                if (end - close < 3) return nullptr;
                if (close[2] != '>') Defer();  // "--" inside a comment
                CheckChars(p + 4, close);
                FSeenContent = true;
                return close + 3;
            }
            if (std::memcmp(p, "<![CDATA[", 9) == 0) {
                if (FDepth == 0) Defer();
                const char* close = FindSeq(p + 9, end, "]]>");
                if (close == nullptr) return nullptr;
                CheckChars(p + 9, close);
                if (close > p + 9) FHandler.Characters(p + 9, int(close - (p + 9)));
                return close + 3;
            }
            Defer();  // a document type declaration or something stranger
        }
        if (const char* next = PlainStartTag(p, end)) return next;
        return StartTag(p, end);
    }

    // "<?target ...?>": the XML declaration at the very start, or an instruction (skipped).
    const char* Instruction(const char* p, const char* end) {
        const char* close = FindSeq(p + 2, end, "?>");
        if (close == nullptr) return nullptr;
        const char* q = p + 2;
        if (!IsNameStart(static_cast<unsigned char>(*q))) Defer();
        while (q < close && (IsNameChar(static_cast<unsigned char>(*q)) || *q == ':')) ++q;
        const std::string target(p + 2, q);
        const bool xml = target.size() == 3 && (target[0] | 0x20) == 'x' &&
                         (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l';
        if (xml) {
            if (FSeenContent || target != "xml") Defer();
            Declaration(q, close);
        } else if (q < close && !IsSpace(*q)) {
            Defer();
        }
        CheckChars(q, close);
        FSeenContent = true;
        return close + 2;
    }

    // The pseudo-attributes of the XML declaration: version 1.0, an encoding that is UTF-8,
    // standalone yes or no, in that order.
    void Declaration(const char* p, const char* end) {
        const char* names[] = {"version", "encoding", "standalone"};
        int next = 0;
        for (;;) {
            const char* q = p;
            while (q < end && IsSpace(*q)) ++q;
            if (q == end) break;
            if (q == p) Defer();
            const char* nameEnd = q;
            while (nameEnd < end && IsNameStart(static_cast<unsigned char>(*nameEnd))) ++nameEnd;
            const std::string name(q, nameEnd);
            int which = next;
            while (which < 3 && name != names[which]) ++which;
            if (which == 3 || (next == 0 && which != 0)) Defer();
            next = which + 1;
            q = nameEnd;
            while (q < end && IsSpace(*q)) ++q;
            if (q == end || *q != '=') Defer();
            ++q;
            while (q < end && IsSpace(*q)) ++q;
            if (q == end || (*q != '"' && *q != '\'')) Defer();
            const char quote = *q++;
            const char* valueEnd = static_cast<const char*>(std::memchr(q, quote, size_t(end - q)));
            if (valueEnd == nullptr) Defer();
            std::string value(q, valueEnd);
            if (which == 0 && value != "1.0") Defer();
            if (which == 1) {
                for (char& c : value) c = char(c >= 'a' && c <= 'z' ? c - 32 : c);
                if (value != "UTF-8") Defer();
            }
            if (which == 2 && value != "yes" && value != "no") Defer();
            p = valueEnd + 1;
        }
        if (next == 0) Defer();
    }

    const char* EndTag(const char* p, const char* end) {
        const char* gt = FindNear(p, end, '>');
        if (gt == nullptr) return nullptr;
        const char* nameEnd = p + 2;
        while (nameEnd < gt && !IsSpace(*nameEnd)) ++nameEnd;
        for (const char* q = nameEnd; q < gt; ++q)
            if (!IsSpace(*q)) Defer();
        if (FDepth == 0) Defer();
        const TOpen& open = FOpen[FDepth - 1];
        if (open.QName.size() != size_t(nameEnd - (p + 2)) ||
            !SameBytes(open.QName.data(), p + 2, open.QName.size()))
            Defer();
        if (--FDepth == 0) FRootClosed = true;
        ReportEnd(open);
        Forget(open.Prefixes);  // after the call: the element's namespace may be among them
        return gt + 1;
    }

    // A name at p: letters, digits, "_", "-", "." and at most one ":" between two parts.
    // Returns its end; defers on anything else.
    static const char* Name(const char* p, const char* end, size_t* colon) {
        if (p == end) return nullptr;
        if (!IsNameStart(static_cast<unsigned char>(*p))) Defer();
        const char* q = p + 1;
        *colon = 0;
        for (; q < end; ++q) {
            if (q - p > kMaxName) Defer();
            const auto c = static_cast<unsigned char>(*q);
            if (IsNameChar(c)) continue;
            if (c != ':') break;
            if (*colon != 0 || q + 1 >= end) {
                if (q + 1 >= end) return nullptr;
                Defer();
            }
            if (!IsNameStart(static_cast<unsigned char>(q[1]))) Defer();
            *colon = size_t(q - p);
        }
        return q == end ? nullptr : q;
    }

    // The namespace a prefix (n bytes at p; none for the default namespace) stands for: the
    // index of its innermost declaration, kXmlNamespace, kNoNamespace for an unprefixed name
    // outside any default namespace, or kUndeclared. A few recent answers are remembered (the
    // declarations seldom change below the root element).
    int NamespaceOf(const char* p, size_t n) {
        if (n == 0) return DefaultNamespace();
        if (n == 3 && std::memcmp(p, "xml", 3) == 0) return kXmlNamespace;
        TRecent& recent = FRecent[(n * 7 + (n ? unsigned(static_cast<unsigned char>(*p)) : 0u)) %
                                  std::size(FRecent)];
        if (recent.Index >= 0 && size_t(recent.Index) < FNamespaces.size()) {
            const std::string& prefix = FNamespaces[size_t(recent.Index)].Prefix;
            if (prefix.size() == n && std::memcmp(prefix.data(), p, n) == 0) return recent.Index;
        }
        for (size_t i = FNamespaces.size(); i-- > 0;) {
            const std::string& prefix = FNamespaces[i].Prefix;
            if (prefix.size() == n && std::memcmp(prefix.data(), p, n) == 0) {
                recent.Index = int(i);
                return int(i);
            }
        }
        return n == 0 ? kNoNamespace : kUndeclared;
    }

    // The innermost declaration of the default namespace, or kNoNamespace.
    int DefaultNamespace() const { return FDefault; }
    void FindDefaultNamespace() {
        FDefault = kNoNamespace;
        for (size_t i = FNamespaces.size(); i-- > 0;)
            if (FNamespaces[i].Prefix.empty()) {
                FDefault = int(i);
                return;
            }
    }

    const char* UriOf(int ns) const {
        if (ns == kXmlNamespace) return kXmlUri;
        if (ns < 0) return "";
        return FNamespaces[size_t(ns)].Uri->c_str();
    }

    void Declare(std::string prefix, const char* uri, size_t uriLength) {
        const std::string_view name(uri, uriLength);
        if (name == kXmlUri) Defer();  // only the prefix "xml" may stand for it
        // One place per namespace name for the whole parse (so handlers may compare places).
        const std::string* interned = nullptr;
        for (const std::string& u : FUris)
            if (u == name) interned = &u;
        if (!interned) interned = &FUris.emplace_back(name);
        FNamespaces.push_back({std::move(prefix), interned});
        for (TRecent& r : FRecent) r.Index = -1;  // an inner declaration may hide one remembered
        FindDefaultNamespace();
    }

    // Drops the last `count` declarations.
    void Forget(size_t count) {
        if (count == 0) return;
        FNamespaces.resize(FNamespaces.size() - count);
        FindDefaultNamespace();
    }

    // An attribute of the tag being read, in the buffer (see ReadAttribute).
    struct TRawPlace {
        const char* Name;
        size_t NameLen;
        size_t LocalOffset;  // where the local name starts (after "prefix:")
        const char* Value;
        size_t ValueLen;
        bool Decode = false;  // holds a reference or white space to replace
        int Namespace = kNoNamespace;
    };

    // What StartTag has read of a tag so far.
    struct TTag {
        const char* Name;  // its qualified name
        size_t NameLen;
        size_t Colon;         // where the ":" of a prefix stands in it, 0 for none
        size_t Declared = 0;  // namespaces declared on it
        bool Empty = false;   // "<name/>"
        int Namespace = kNoNamespace;
    };

    // A whole start tag of the plainest kind at p, as nearly every tag of a sheet is: names
    // without a prefix, a few attributes, each right after its name's "=", with a plain value,
    // none declaring a namespace or repeated. Reported in one pass; anything else, or a tag not
    // yet whole, is left to StartTag (null, with nothing changed).
    const char* PlainStartTag(const char* p, const char* end) {
        if (FRootClosed || FDepth >= kMaxDepth) return nullptr;
        const char* name = p + 1;
        const char* q = name;
        if (q == end || !IsNameStart(static_cast<unsigned char>(*q))) return nullptr;
        q = SkipKind(q + 1, end, kNameChar);
        if (q == end || q - name > kMaxName) return nullptr;
        const size_t nameLen = size_t(q - name);
        struct TPlain {
            const char* Name;
            size_t NameLen;
            const char* Value;
            size_t ValueLen;
        } attrs[kPlainAttributes];
        size_t count = 0;
        bool empty = false;
        for (;;) {
            const char* ws = q;
            while (q < end && IsSpace(*q)) ++q;
            if (q == end) return nullptr;
            if (*q == '>') {
                ++q;
                break;
            }
            if (*q == '/') {
                if (q + 1 == end || q[1] != '>') return nullptr;
                q += 2;
                empty = true;
                break;
            }
            if (q == ws || count == kPlainAttributes) return nullptr;
            const char* attr = q;
            if (!IsNameStart(static_cast<unsigned char>(*q))) return nullptr;
            q = SkipKind(q + 1, end, kNameChar);
            const size_t attrLen = size_t(q - attr);
            if (end - q < 2 || attrLen > size_t(kMaxName) || *q != '=' ||
                (q[1] != '"' && q[1] != '\''))
                return nullptr;
            if (attrLen == 5 && std::memcmp(attr, "xmlns", 5) == 0) return nullptr;
            const char quote = q[1];
            const char* value = q + 2;
            q = SkipKind(value, end, kPlainValue);
            if (q == end || *q != quote) return nullptr;
            for (size_t k = 0; k < count; ++k)
                if (attrs[k].NameLen == attrLen && SameBytes(attrs[k].Name, attr, attrLen))
                    return nullptr;
            attrs[count++] = {attr, attrLen, value, size_t(q - value)};
            ++q;
        }
        AttributeRoom(count);
        for (size_t i = 0; i < count; ++i) {
            const TPlain& a = attrs[i];
            PutAttribute(i, a.Name, a.NameLen, 0, a.Value, a.ValueLen, "");
        }
        TTag tag{name, nameLen, 0};
        tag.Empty = empty;
        tag.Namespace = DefaultNamespace();
        Open(tag, count);
        return q;
    }

    // "<name attributes>" or "<name attributes/>" at p: reports the element's start (and its
    // end for an empty one); null when the tag does not end before `end`.
    const char* StartTag(const char* p, const char* end) {
        if (FRootClosed) Defer();
        TTag tag{p + 1, 0, 0};
        const char* q = Name(tag.Name, end, &tag.Colon);
        if (q == nullptr) return nullptr;
        tag.NameLen = size_t(q - tag.Name);
        q = ReadAttributes(q, end, tag);
        if (q == nullptr) return Undo(tag.Declared);
        const size_t decoded = ResolveNames(tag);
        if (FDepth >= kMaxDepth) Defer();
        MakeAttributes(decoded);
        Open(tag, FRaw.size());
        return q;
    }

    // The attributes of a start tag, from just after its name: their places go to FRaw (the
    // tag may still be incomplete), namespace declarations are made at once. Returns the
    // position after the tag, null when it does not end before `end`.
    const char* ReadAttributes(const char* q, const char* end, TTag& tag) {
        FRaw.clear();
        for (;;) {
            const char* ws = q;
            while (q < end && IsSpace(*q)) ++q;
            if (q == end) return nullptr;
            if (*q == '>') return q + 1;
            if (*q == '/') {
                if (q + 1 == end) return nullptr;
                if (q[1] != '>') Defer();
                tag.Empty = true;
                return q + 2;
            }
            if (q == ws) Defer();  // attributes need white space before them
            q = ReadAttribute(q, end);
            if (q == nullptr) return nullptr;
            if (TakeDeclaration(FRaw.back())) {
                FRaw.pop_back();
                ++tag.Declared;
            }
        }
    }

    // name="value" at q: its place appended to FRaw; returns the position after the closing
    // quote, null when the value does not end before `end`.
    const char* ReadAttribute(const char* q, const char* end) {
        size_t colon = 0;
        const char* name = q;
        q = Name(q, end, &colon);
        if (q == nullptr) return nullptr;
        const size_t nameLen = size_t(q - name);
        while (q < end && IsSpace(*q)) ++q;
        if (q == end) return nullptr;
        if (*q != '=') Defer();
        ++q;
        while (q < end && IsSpace(*q)) ++q;
        if (q == end) return nullptr;
        if (*q != '"' && *q != '\'') Defer();
        const char quote = *q++;
        // A plain value (a cell's reference, style or type) ends at its quote with nothing to
        // check or replace.
        // Otherwise the checks start at the first byte that is not plain: none before it is a
        // quote, "<", "&" or a control.
        const char* rest = SkipKind(q, end, kPlainValue);
        const bool plain = rest < end && *rest == quote;
        const char* valueEnd = rest;
        if (!plain) {
            valueEnd = FindNear(rest, end, quote);
            if (valueEnd == nullptr) return nullptr;
            if (FindNear(rest, valueEnd, '<') != nullptr) Defer();
            CheckChars(rest, valueEnd);
        }
        // Filled where it is kept (a copy made on the stack costs more than the scan).
        TRawPlace& raw = FRaw.emplace_back();
        raw.Name = name;
        raw.NameLen = nameLen;
        raw.LocalOffset = colon == 0 ? 0 : colon + 1;
        raw.Value = q;
        raw.ValueLen = size_t(valueEnd - q);
        // References are replaced and white space becomes a space (see DecodedValue).
        for (const char* v = rest; !plain && v < valueEnd && !raw.Decode; ++v)
            raw.Decode = *v == '&' || *v == '\t' || *v == '\n';
        return valueEnd + 1;
    }

    // Whether the attribute declares a namespace ("xmlns", "xmlns:prefix"): then the
    // declaration is made, and it is no attribute of the element.
    bool TakeDeclaration(const TRawPlace& raw) {
        if (raw.LocalOffset == 0 && raw.NameLen == 5 && std::memcmp(raw.Name, "xmlns", 5) == 0) {
            if (raw.Decode) Defer();
            Declare(std::string(), raw.Value, raw.ValueLen);  // "" takes the default away
            return true;
        }
        if (raw.LocalOffset == 6 && std::memcmp(raw.Name, "xmlns", 5) == 0) {
            std::string prefix(raw.Name + 6, raw.NameLen - 6);
            if (raw.Decode || raw.ValueLen == 0 || prefix == "xml" || prefix == "xmlns") Defer();
            Declare(std::move(prefix), raw.Value, raw.ValueLen);
            return true;
        }
        return false;
    }

    // The namespaces of the element and of its attributes: prefixes must be declared (on this
    // element or around it), names must not repeat within a namespace. Returns how many bytes
    // the values to decode take.
    size_t ResolveNames(TTag& tag) {
        tag.Namespace = NamespaceOf(tag.Name, tag.Colon);
        if (tag.Namespace == kUndeclared) Defer();
        size_t decoded = 0;
        for (size_t i = 0; i < FRaw.size(); ++i) {
            TRawPlace& a = FRaw[i];
            a.Namespace =
                a.LocalOffset == 0 ? kNoNamespace : NamespaceOf(a.Name, a.LocalOffset - 1);
            if (a.Namespace == kUndeclared) Defer();
            const char* local = a.Name + a.LocalOffset;
            const size_t localLen = a.NameLen - a.LocalOffset;
            for (size_t k = 0; k < i; ++k)
                if (FRaw[k].NameLen - FRaw[k].LocalOffset == localLen &&
                    SameBytes(local, FRaw[k].Name + FRaw[k].LocalOffset, localLen) &&
                    UriOf(a.Namespace) == UriOf(FRaw[k].Namespace))
                    Defer();
            if (a.Decode) decoded += a.ValueLen;
        }
        return decoded;
    }

    // Room for `count` attributes as the handler gets them.
    void AttributeRoom(size_t count) {
        if (FAttrs.size() >= count) return;
        FAttrs.resize(count);
        if constexpr (kRecording) FAttrNameLengths.resize(count);
    }

    // Attribute i as the handler gets it, from its qualified name (its local name from
    // `local` on). The recorder copies the local name by its length; a handler gets it ended in
    // place: the tag is whole and taken, and the byte after a name ("=" or white space) is
    // already read.
    void PutAttribute(size_t i, const char* name, size_t nameLen, size_t local, const char* value,
                      size_t length, const char* uri) {
        if constexpr (kRecording)
            FAttrNameLengths[i] = nameLen - local;
        else
            FBuf.Data()[name - FBuf.Data() + std::ptrdiff_t(nameLen)] = '\0';
        FAttrs[i] = {name + local, value, int(length), uri};
    }

    // The attributes as the handler gets them. Values are read in place unless they need
    // replacing, which never makes them longer, so the scratch room reserved here for
    // `decoded` bytes does not move.
    void MakeAttributes(size_t decoded) {
        FScratch.clear();
        if (decoded != 0) FScratch.reserve(decoded);
        AttributeRoom(FRaw.size());
        for (size_t i = 0; i < FRaw.size(); ++i) {
            const TRawPlace& a = FRaw[i];
            const char* value = a.Value;
            size_t length = a.ValueLen;
            if (a.Decode) {
                const size_t from = FScratch.size();
                AppendDecodedValue(a.Value, a.Value + a.ValueLen);
                value = FScratch.data() + from;
                length = FScratch.size() - from;
            }
            PutAttribute(i, a.Name, a.NameLen, a.LocalOffset, value, length, UriOf(a.Namespace));
        }
    }

    // An attribute value with its references replaced and TAB and LF made spaces, appended
    // to FScratch.
    void AppendDecodedValue(const char* v, const char* valueEnd) {
        while (v < valueEnd) {
            const char* run = v;
            while (run < valueEnd && *run != '&' && *run != '\t' && *run != '\n') ++run;
            FScratch.append(v, size_t(run - v));
            if (run == valueEnd) break;
            if (*run == '&') {
                v = PutReference(run + 1, valueEnd, FScratch);
            } else {
                FScratch += ' ';
                v = run + 1;
            }
        }
    }

    // Opens the element of a whole tag and reports it; an empty one is closed at once.
    void Open(const TTag& tag, size_t count) {
        if (FDepth == FOpen.size()) FOpen.emplace_back();
        TOpen& open = FOpen[FDepth++];
        // The element at this depth mostly has the name of the one before it (cell after cell).
        if (open.QName.size() != tag.NameLen ||
            !SameBytes(open.QName.data(), tag.Name, tag.NameLen))
            open.QName.assign(tag.Name, tag.NameLen);
        open.Local = tag.Colon == 0 ? 0 : tag.Colon + 1;
        open.Prefixes = tag.Declared;
        open.Namespace = tag.Namespace;
        FSeenContent = true;
        if constexpr (kRecording) {
            FHandler.Start(UriOf(tag.Namespace), open.LocalName(), open.QName.size() - open.Local,
                           FAttrs.data(), FAttrNameLengths.data(), int(count));
        } else {
            FHandler.SetElementUri(UriOf(tag.Namespace));
            FHandler.StartElement(open.LocalName(), FAttrs.data(), int(count));
        }
        if (tag.Empty) {
            if (--FDepth == 0) FRootClosed = true;
            ReportEnd(open);
            Forget(tag.Declared);
        }
    }

    void ReportEnd(const TOpen& open) {
        if constexpr (kRecording) {
            FHandler.End(UriOf(open.Namespace), open.LocalName(), open.QName.size() - open.Local);
        } else {
            FHandler.SetElementUri(UriOf(open.Namespace));
            FHandler.EndElement(open.LocalName());
        }
    }

    // An incomplete start tag: forgets the prefixes it declared so far.
    const char* Undo(size_t declared) {
        Forget(declared);
        return nullptr;
    }

    TPartStream& FStream;
    Handler& FHandler;
    TBuffer FBuf;
    std::vector<TOpen> FOpen;
    size_t FDepth = 0;  // open elements
    // The namespace declarations in scope, outermost first; a default namespace has no prefix.
    struct TNamespace {
        std::string Prefix;
        const std::string* Uri;  // in FUris
    };
    std::vector<TNamespace> FNamespaces;
    int FDefault = kNoNamespace;    // the innermost default namespace's declaration
    std::deque<std::string> FUris;  // every namespace name declared, once each
    static constexpr const char* kXmlUri = "http://www.w3.org/XML/1998/namespace";
    static constexpr int kNoNamespace = -1;
    static constexpr int kXmlNamespace = -2;
    static constexpr int kUndeclared = -3;
    struct TRecent {
        int Index = -1;
    };
    TRecent FRecent[16];
    bool FRootClosed = false;
    bool FSeenContent = false;
    std::string FText;
    std::string FScratch;
    std::vector<TXmlSaxHandler::TAttribute> FAttrs;
    std::vector<size_t> FAttrNameLengths;  // of FAttrs' local names, for the recorder
    std::vector<TRawPlace> FRaw;
};

// ---- a large part: the scan on a thread of its own --------------------------------------------
//
// While the caller's thread runs the handler, a second thread scans: the scanner's callbacks are
// recorded into batches of bytes and replayed in order on the caller's thread, followed by the
// scanner's failure if it had one. The handler gets the same callbacks with the same texts and
// namespace places, so what it makes and where it fails are the same; a failure of the handler
// stops the scan.

struct TCancelled {};

// The batches between the scanning thread and the caller's; a few at most wait, so memory
// stays flat.
using TEventPipe = THandoff<std::string>;
constexpr size_t kBatchBytes = size_t(1) << 18;
constexpr size_t kWaitingBatches = 8;

// Records the scanner's callbacks: 'S' (start), 'E' (end) or 'C' (characters), then the
// namespace place, names (length, bytes, NUL), value lengths and bytes. A batch is kept at its
// full size and filled up to FUsed, so recording is plain stores. The scanner passes the
// names' lengths, so they are not counted again here.
class TEventRecorder {
public:
    using TAttribute = TXmlSaxHandler::TAttribute;
    explicit TEventRecorder(TEventPipe& pipe) : FPipe(pipe) {}

    void Start(const char* uri, const char* name, size_t nameLength, const TAttribute* attrs,
               const size_t* attrNameLengths, int count) {
        size_t need = 1 + sizeof(const char*) + NameBytes(nameLength) + sizeof(int);
        for (int i = 0; i < count; ++i)
            need += NameBytes(attrNameLengths[i]) + sizeof(const char*) + sizeof(int) +
                    size_t(attrs[i].Length);
        char* p = Room(need);
        *p++ = 'S';
        p = PutPlace(p, uri);
        p = PutName(p, name, nameLength);
        p = PutInt(p, count);
        for (int i = 0; i < count; ++i) {
            p = PutName(p, attrs[i].Name, attrNameLengths[i]);
            p = PutPlace(p, attrs[i].Uri);
            p = PutInt(p, attrs[i].Length);
            CopySmall(p, attrs[i].Value, size_t(attrs[i].Length));
            p += attrs[i].Length;
        }
    }
    void End(const char* uri, const char* name, size_t nameLength) {
        char* p = Room(1 + sizeof(const char*) + NameBytes(nameLength));
        *p++ = 'E';
        p = PutPlace(p, uri);
        PutName(p, name, nameLength);
    }
    void Characters(const char* data, int length) {
        char* p = Room(1 + sizeof(int) + size_t(length));
        *p++ = 'C';
        p = PutInt(p, length);
        std::memcpy(p, data, size_t(length));
    }
    // Hands over what is recorded so far; TCancelled once the caller's thread has stopped.
    void Flush() {
        if (FUsed == 0) return;
        FBatch.resize(FUsed);
        if (!FPipe.Put(std::move(FBatch))) throw TCancelled{};
        FBatch = std::string();
        FUsed = 0;
    }

    // Calls the handler for every callback of a batch; `attrs` is room kept between calls.
    static void Replay(const std::string& batch, TXmlSaxHandler& handler,
                       std::vector<TAttribute>& attrs) {
        const char* p = batch.data();
        const char* const end = p + batch.size();
        while (p < end) {
            const char kind = *p++;
            if (kind == 'C') {
                const int length = GetInt(p);
                handler.Characters(p, length);
                p += length;
                continue;
            }
            const char* uri = GetPlace(p);
            const char* name = GetName(p);
            handler.SetElementUri(uri);
            if (kind == 'E') {
                handler.EndElement(name);
                continue;
            }
            const int count = GetInt(p);
            if (attrs.size() < size_t(count)) attrs.resize(size_t(count));
            for (int i = 0; i < count; ++i) {
                TAttribute& a = attrs[size_t(i)];
                a.Name = GetName(p);
                a.Uri = GetPlace(p);
                a.Length = GetInt(p);
                a.Value = p;
                p += a.Length;
            }
            handler.StartElement(name, attrs.data(), count);
        }
    }

private:
    static size_t NameBytes(size_t length) { return sizeof(uint16_t) + length + 1; }
    // Room for `need` bytes at the end of the batch; a full batch is handed over first.
    char* Room(size_t need) {
        if (FBatch.size() - FUsed < need) {
            Flush();
            // A batch handed back is zeroed afresh by this thread before it is filled: that
            // measured faster than writing over the bytes the other thread has just replayed.
            FBatch = FPipe.Reuse();
            FBatch.clear();
            FBatch.resize(std::max(kBatchBytes, need));
        }
        char* p = FBatch.data() + FUsed;
        FUsed += need;
        return p;
    }
    static char* PutInt(char* p, int v) {
        std::memcpy(p, &v, sizeof v);
        return p + sizeof v;
    }
    static char* PutPlace(char* p, const char* uri) {
        std::memcpy(p, &uri, sizeof uri);
        return p + sizeof uri;
    }
    // Names are short (the scanner takes none past a thousand bytes).
    static char* PutName(char* p, const char* name, size_t length) {
        const auto n = uint16_t(length);
        std::memcpy(p, &n, sizeof n);
        CopySmall(p + sizeof n, name, length);
        p[sizeof n + length] = '\0';  // the scanner's names need not end in one
        return p + sizeof n + length + 1;
    }
    static int GetInt(const char*& p) {
        int v;
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
        return v;
    }
    static const char* GetPlace(const char*& p) {
        const char* uri;
        std::memcpy(&uri, p, sizeof uri);
        p += sizeof uri;
        return uri;
    }
    static const char* GetName(const char*& p) {
        uint16_t n;
        std::memcpy(&n, p, sizeof n);
        const char* name = p + sizeof n;
        p = name + n + 1;
        return name;
    }

    TEventPipe& FPipe;
    std::string FBatch;  // its size is its room
    size_t FUsed = 0;
};

// Scans on a second thread and replays on this one. The scanner lives here, so the namespace
// places it hands out stay valid until the last callback has been replayed.
void ParseOnTwoThreads(TPartStream& stream, TXmlSaxHandler& handler) {
    TEventPipe pipe(kWaitingBatches);
    TEventRecorder recorder(pipe);
    TScanner<TEventRecorder> scanner(stream, recorder);
    std::exception_ptr failure;  // the scanner's; read after the pipe is closed
    std::thread worker;
    try {
        worker = std::thread([&] {
            try {
                scanner.Run();
                recorder.Flush();
            } catch (const TCancelled&) {
                return;
            } catch (...) {
                failure = std::current_exception();
                try {
                    recorder.Flush();  // the callbacks before the failure come first
                } catch (const TCancelled&) {
                    return;
                } catch (...) {
                    // no room for them: the failure alone is reported
                }
            }
            pipe.Close();
        });
    } catch (const std::system_error&) {
        TScanner<TXmlSaxHandler>(stream, handler).Run();  // no thread to be had: scan here
        return;
    }
    struct TJoin {
        TEventPipe& Pipe;
        std::thread& Worker;
        ~TJoin() {
            Pipe.Cancel();
            Worker.join();
        }
    } join{pipe, worker};
    std::string batch;
    std::vector<TXmlSaxHandler::TAttribute> attrs;
    while (pipe.Take(batch)) {
        TEventRecorder::Replay(batch, handler, attrs);
        pipe.Recycle(std::move(batch));
        stream.TellProgress();
    }
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

void ParseSaxFast(TPartStream& stream, TXmlSaxHandler& handler) {
    if (stream.ReadsAhead())
        ParseOnTwoThreads(stream, handler);
    else
        TScanner<TXmlSaxHandler>(stream, handler).Run();
}

}  // namespace orv::package
