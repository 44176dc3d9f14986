/*
 * Checks the text fields of a book line and records the problems found, together with free helpers
 * for dates, dividers, amounts, delimited lists, INN, KPP and control characters. Check picks the
 * tests for a field's form: DateOk, NumberOk, LengthOk and ValueOk build the full message and pass
 * it to Failed. Report, Explain, Warn and Extend go through Record and Say, which write to the log
 * and, when FProblems is set, to the problem list. The state shared across calls is the current
 * line (FLine), its columns and field text (FColumns, FFieldText), the messages said on the line
 * (FSaidOnLine) and one held repeat (FHeld). SetLine must come before a line's checks, so that a
 * repeat still held is said under its own line.
 */
#include "book/FieldChecks.h"

#include <algorithm>

#include "common/Digits.h"
#include "common/Trim.h"

namespace orv {

namespace {

// Shown in date messages as the expected form; it is not used to parse.
const QString kDateFormat = QStringLiteral("ДД.ММ.ГГГГ");

// "9 знаков", "1 знака", "21 знака": a count of characters after "из", "до", "не менее".
QString Characters(int n) {
    // For example 1, 21 and 101 take "знака", while 11 and 111 take "знаков".
    const bool one = n % 10 == 1 && n % 100 != 11;
    return QStringLiteral("%1 %2").arg(n).arg(one ? QStringLiteral("знака")
                                                  : QStringLiteral("знаков"));
}

// "1 знак", "3 знака", "12 знаков": a count of characters on its own.
QString CharacterCount(qsizetype n) {
    // For example 112 ends in 12 and takes "знаков", 22 takes "знака" and 5 takes "знаков".
    const qsizetype last = n % 10, lastTwo = n % 100;
    const char* noun = lastTwo >= 11 && lastTwo <= 14 ? "знаков"
                       : last == 1                    ? "знак"
                       : last >= 2 && last <= 4       ? "знака"
                                                      : "знаков";
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(noun));
}

// Reads a run of decimal digits at *aPos; false when there is none (or more than 9).
bool ReadDigits(const QString& aText, qsizetype* aPos, int* aValue, int* aCount) {
    int value = 0, count = 0;
    while (*aPos < aText.size() && IsAsciiDigit(aText.at(*aPos))) {
        // Nine digits always fit in an int. At the tenth digit the read stops with false, and
        // *aPos has already moved past the nine digits read.
        if (++count > 9) return false;
        value = value * 10 + (aText.at(*aPos).unicode() - '0');
        ++*aPos;
    }
    *aValue = value;
    *aCount = count;
    return count > 0;
}

// 2024 and 2000 are leap years, 1900 is not.
bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1..12; ParseDayMonthYear tests the month before it asks for the day count.
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Whether the text is a date in the form the book uses: 10 characters, dots in places 3 and 6,
// a real calendar date. The silent date test of the checks, independent of forced output.
bool IsBookDate(const QString& aText) {
    // The fixed dot positions rule out a one-digit day or month. ParseDayMonthYear then checks
    // that the date is real.
    if (aText.size() != 10 || aText.at(2) != QLatin1Char('.') || aText.at(5) != QLatin1Char('.'))
        return false;
    int y, m, d;
    return ParseDayMonthYear(aText, &y, &m, &d);
}

// NUL is left out, because NUL is the end marker in SplitDelimitedList and its skipping loops must
// stop at it.
bool IsSpaceOrControl(QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; }

// QStringView::toInt, with the plain digits of the check formats read directly.
int ToInt(QStringView aText, bool* aOk = nullptr) {
    // Signs, spaces and more than nine characters go to toInt, which returns 0 and clears aOk for
    // text that is no number. Nine plain digits cannot overflow an int.
    if (aText.isEmpty() || aText.size() > 9 ||
        !std::all_of(aText.begin(), aText.end(), IsAsciiDigit))
        return aText.toInt(aOk);
    int value = 0;
    for (QChar c : aText) value = value * 10 + (c.unicode() - '0');
    if (aOk != nullptr) *aOk = true;
    return value;
}

}  // namespace

// Why a date of the right form does not exist.
const char* const kNoSuchYear = "нет такого года";
// DateOk compares a parse error with these three texts to tell a date that does not exist from one
// written wrong.
const char* const kNoSuchMonth = "нет такого месяца";
const char* const kNoSuchDay = "нет такого дня в этом месяце";

// Spaces may lead or trail, and each part may have one to nine digits, so " 5.3.24 " parses.
// aError is written only when it is given.
bool ParseDayMonthYear(const QString& aText, int* aYear, int* aMonth, int* aDay, QString* aError) {
    auto fail = [&](const char* why) {
        if (aError != nullptr) *aError = QString::fromUtf8(why);
        return false;
    };
    qsizetype pos = 0;
    while (pos < aText.size() && aText.at(pos) == QLatin1Char(' ')) ++pos;
    int d, m, y, nd, nm, ny;
    if (!ReadDigits(aText, &pos, &d, &nd)) return fail("не указан день");
    // The dot is consumed by pos++ only on the way to the next part; on a mismatch the function
    // returns at once.
    if (pos >= aText.size() || aText.at(pos++) != QLatin1Char('.'))
        return fail("после дня должна стоять точка");
    if (!ReadDigits(aText, &pos, &m, &nm)) return fail("не указан месяц");
    if (pos >= aText.size() || aText.at(pos++) != QLatin1Char('.'))
        return fail("после месяца должна стоять точка");
    if (!ReadDigits(aText, &pos, &y, &ny)) return fail("не указан год");
    while (pos < aText.size() && aText.at(pos) == QLatin1Char(' ')) ++pos;
    if (pos != aText.size()) return fail("лишние символы после года");
    // The year's digit count is tested only after the whole text has been read, so text after the
    // year is reported first.
    if (ny > 4) return fail("в годе больше четырёх цифр");
    // One- or two-digit years fall in the 2000s: "24" becomes 2024 and "0" becomes 2000. A
    // three-digit year stays as written.
    if (ny <= 2) y += 2000;
    // Only a written year of 0 ("000" or "0000") reaches this.
    if (y < 1) return fail(kNoSuchYear);
    if (m < 1 || m > 12) return fail(kNoSuchMonth);
    // "29.02.2023" fails here with kNoSuchDay, while "29.02.2024" passes.
    if (d < 1 || d > DaysInMonth(y, m)) return fail(kNoSuchDay);
    *aYear = y;
    *aMonth = m;
    *aDay = d;
    return true;
}

// Two-digit years are completed whatever the forced-output flag says: forcing output must not
// turn a date that would be completed into an error.
QString ExpandYear(const QString& aText) {
    // A text of the form "dd.dd.dddd" in digits is returned as it is whatever it holds.
    if (aText.size() == 10 && aText.at(2) == QLatin1Char('.') && aText.at(5) == QLatin1Char('.')) {
        // Ten characters with digits everywhere except the two dots are already in full form.
        bool digits = true;
        for (qsizetype i = 0; i < 10 && digits; ++i)
            if (i != 2 && i != 5 && !IsAsciiDigit(aText.at(i))) digits = false;
        if (digits) return aText;
    }
    // A blank text is not a date to complete.
    if (Trimmed(aText).isEmpty()) return aText;
    QString r = aText;
    // Commas become ';' so that one test catches a list of dates, whether separated by ',' or ';',
    // and such a list is returned untouched.
    r.replace(QLatin1Char(','), QLatin1Char(';'));
    // Spaces and slashes are dropped only for the test; the text returned is either the original
    // or the completed form.
    r.remove(QLatin1Char(' '));
    r.remove(QLatin1Char('/'));
    if (r.contains(QLatin1Char(';'))) return aText;
    // A date that is already complete once its spaces are removed is returned as written, not
    // cleaned.
    if (IsBookDate(r)) return aText;
    // "dd.mm.yy" gets the century of kBookYears.Last inserted: with a Last of 2099, "05.03.24"
    // becomes "05.03.2024".
    if (r.size() == 8) {
        const QString r2 = r.left(6) + QString::number(kBookYears.Last / 100) + r.mid(6, 2);
        // A completed text that is still no date, such as "31.02.24", leaves the original
        // unchanged.
        if (IsBookDate(r2)) return r2;
    }
    return aText;
}

QString divider(const ConversionSettings& aSettings, bool usesAutomation) {
    const QString& typed = aSettings.NumberDateDivider;
    // With automation the typed divider is used untrimmed, except that the Combined1C layout
    // always uses ";".
    if (usesAutomation)
        return aSettings.Layout == PartyIdLayout::Combined1C ? QStringLiteral(";") : typed;
    // "  от  " gives "от", "   " gives a single space, and an empty text gives "от".
    const QString trimmed = Trimmed(typed);
    if (!trimmed.isEmpty()) return trimmed;
    bool spacesOnly = !typed.isEmpty();
    for (QChar c : typed)
        if (c != QLatin1Char(' ')) spacesOnly = false;
    return spacesOnly ? QStringLiteral(" ") : QStringLiteral("от");
}

namespace {

// Where the divider starts in the text, case aside; -1 when it does not occur. Case folding
// keeps lengths, so a text shorter than the divider cannot hold it.
qsizetype DividerAt(const QString& aText, const QString& aDivider) {
    if (aDivider.isEmpty() || aText.size() < aDivider.size()) return -1;
    // A match can only start where the case-folded character equals the divider's folded first
    // character; those places are found by a quick scan (ASCII folds by itself, most of a
    // book's text is digits) and only they are compared in full.
    const char16_t first = aDivider.front().unicode();
    // A surrogate cannot be folded one code unit at a time, so the whole search is left to
    // indexOf.
    if (QChar::isSurrogate(first)) return aText.indexOf(aDivider, 0, Qt::CaseInsensitive);
    auto fold = [](char16_t c) -> char32_t {
        // ASCII letters are folded by hand; only other characters go through Qt's case folding.
        if (c < 0x80) return c >= 'A' && c <= 'Z' ? char32_t(c + 0x20) : char32_t(c);
        return QChar::toCaseFolded(char32_t(c));
    };
    const char32_t folded = fold(first);
    const QStringView text(aText);
    const QStringView divider(aDivider);
    const qsizetype n = divider.size();
    const char16_t* p = text.utf16();
    // last is not negative, since the text is at least as long as the divider (checked at the
    // top).
    for (qsizetype i = 0, last = text.size() - n; i <= last; ++i) {
        // The plain comparison comes first, so most characters are never folded.
        if (p[i] != first && fold(p[i]) != folded) continue;
        if (text.mid(i, n).compare(divider, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

}  // namespace

// For "123 от 01.02.2024" and "от" this gives "123". With no divider, aKeepWhole returns the whole
// text untrimmed, otherwise an empty string.
QString PartBefore(const QString& aText, const QString& aDivider, bool aKeepWhole) {
    const qsizetype at = DividerAt(aText, aDivider);
    if (at < 0) return aKeepWhole ? aText : QString();
    return Trimmed(aText.left(at));
}

// For the same text this gives "01.02.2024"; it is empty when the divider is missing.
QString PartAfter(const QString& aText, const QString& aDivider) {
    const qsizetype at = DividerAt(aText, aDivider);
    if (at < 0) return QString();
    return Trimmed(aText.mid(at + aDivider.size()));
}

// Gives both parts from a single search, following the rules of PartBefore and PartAfter.
TTextParts PartsAround(const QString& aText, const QString& aDivider, bool aKeepWhole) {
    const qsizetype at = DividerAt(aText, aDivider);
    if (at < 0) return {aKeepWhole ? aText : QString(), QString()};
    return {Trimmed(aText.left(at)), Trimmed(aText.mid(at + aDivider.size()))};
}

QString NormalizeAmount(const QString& aText) {
    // The output is never longer than the input, so the input's size is enough; it is then cut to
    // the count written.
    QString s(aText.size(), Qt::Uninitialized);
    s.truncate(NormalizeAmountInto(aText, reinterpret_cast<char16_t*>(s.data())));
    return s;
}

// " 1 234,56 " becomes "1234.56": code units up to 0x20 are trimmed from both ends, inner spaces
// and no-break spaces are dropped, and ',' becomes '.'. Inner tabs are kept. aOut must have room
// for aText.size() units. The result is the count written.
qsizetype NormalizeAmountInto(QStringView aText, char16_t* aOut) {
    const char16_t* const p = aText.utf16();
    qsizetype b = 0, e = aText.size();
    while (b < e && p[b] <= 0x20) ++b;
    while (e > b && p[e - 1] <= 0x20) --e;
    qsizetype n = 0;
    for (qsizetype i = b; i < e; ++i) {
        const char16_t u = p[i];
        if (u == ' ' || u == 0x00A0) continue;
        aOut[n++] = u == ',' ? u'.' : u;
    }
    return n;
}

// Any length other than 2 gets one leading zero: "1" gives "01", "" gives "0" and "123" gives
// "0123".
QString PadOperationCode(const QString& aText) {
    return aText.size() == 2 ? aText : QLatin1Char('0') + aText;
}

// Splits a ';'-separated list. An item in quotes may hold ';' and spaces, and "" inside it stands
// for one quote. An unquoted item ends at a space, a control character or ';'.
QStringList SplitDelimitedList(const QString& aText) {
    QStringList items;
    const qsizetype n = aText.size();
    // A NUL character ends the text, as in the cell texts of the source application.
    auto at = [&](qsizetype i) { return i < n ? aText.at(i) : QChar(0); };
    // Leading spaces and control characters are skipped.
    qsizetype p = 0;
    while (IsSpaceOrControl(at(p))) ++p;
    while (at(p) != QChar(0)) {
        QString item;
        if (at(p) == QLatin1Char('"')) {
            ++p;
            while (at(p) != QChar(0)) {
                if (at(p) == QLatin1Char('"')) {
                    // A doubled quote adds one quote and does not end the item.
                    if (at(p + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    // The closing quote is consumed. A text that ends without a closing quote
                    // still yields its item.
                    ++p;
                    break;
                }
                item += at(p++);
            }
        } else {
            // "a;;b" gives "a", "" and "b", because the second ';' ends an unquoted item of no
            // characters.
            const qsizetype start = p;
            while (at(p).unicode() > 32 && at(p) != QLatin1Char(';')) ++p;
            item = aText.mid(start, p - start);
        }
        items.append(item);
        while (IsSpaceOrControl(at(p))) ++p;
        // A ';' that is the last character adds an empty item, so "a;b;" gives three items.
        if (at(p) == QLatin1Char(';')) {
            if (at(p + 1) == QChar(0)) items.append(QString());
            do {
                ++p;
            } while (IsSpaceOrControl(at(p)));
        }
    }
    return items;
}

// Splits payment items at ',' and ';'. The separator that is the divider is kept inside the items
// rather than split. With the divider ",", "1;2, 3" becomes "1|2,3" and then "1" and "2,3".
QStringList SplitPaymentItems(const QString& aText, const QString& aDivider) {
    QString s = aText;
    // Carriage returns are dropped whatever the divider, and any '|' already in the text also
    // splits.
    s.remove(QChar(0x000D));
    if (aDivider != QLatin1String(",")) s.replace(QLatin1Char(','), QLatin1Char('|'));
    // Spaces are removed unless the divider is a space.
    if (aDivider != QLatin1String(" ")) s.remove(QLatin1Char(' '));
    if (aDivider != QLatin1String(";")) s.replace(QLatin1Char(';'), QLatin1Char('|'));
    return s.split(QLatin1Char('|'));
}

// Every check message starts with this, the current number.
QString TFieldChecks::Prefix() const { return QStringLiteral("№") + FCurNo; }

void TFieldChecks::SetLine(int aLine, const QString& aLineNo) {
    // A repeat still held belongs to the line that ends here. FlushHeld must run while FLine still
    // names that line, before it changes.
    FlushHeld();
    FLine = aLine;
    FLineNo = aLineNo;
    FColumns.clear();
    FFieldText.clear();
}

// Called for every field of every line: the column list keeps its buffer.
void TFieldChecks::At(std::initializer_list<int> aColumns, const QString& aText) {
    // Called for every field of every line. assign reuses the column list's buffer.
    FColumns.assign(aColumns);
    FFieldText = aText;
}

void TFieldChecks::At(const TField& aField, const QString& aText) {
    // A column of 0 means the field has no column, so no column is named.
    FColumns.resize(aField.Column != 0 ? 1 : 0);
    if (aField.Column != 0) FColumns[0] = aField.Column;
    FFieldText = aText;
}

// These overloads take the columns and suffix from their arguments; the TField overloads take the
// format and suffix from the field.
bool TFieldChecks::CheckDate(const QString& aText, bool aReport, const QString& aSuffix) {
    At({}, aText);
    return DateOk(aText, aReport, aSuffix);
}

bool TFieldChecks::CheckNumber(const QString& aText, const QString& aFormat,
                               const QString& aSuffix, std::initializer_list<int> aColumns) {
    At(aColumns, aText);
    return NumberOk(aText, aFormat, aSuffix);
}

bool TFieldChecks::CheckLength(const QString& aText, const QString& aFormat,
                               const QString& aSuffix) {
    At({}, aText);
    return LengthOk(aText, aFormat, aSuffix);
}

bool TFieldChecks::CheckValue(const QString& aText, FieldForm aForm, const QString& aSuffix) {
    At({}, aText);
    return ValueOk(aText, aForm, aSuffix);
}

bool TFieldChecks::CheckDate(const TField& aField, const QString& aText) {
    At(aField, aText);
    return DateOk(aText, true, Suffix(aField));
}

bool TFieldChecks::CheckNumber(const TField& aField, const QString& aText,
                               const QString* aSuffix) {
    At(aField, aText);
    return NumberOk(aText, Texts(aField).Format, aSuffix ? *aSuffix : Suffix(aField));
}

bool TFieldChecks::CheckLength(const TField& aField, const QString& aText,
                               const QString* aSuffix) {
    At(aField, aText);
    return LengthOk(aText, Texts(aField).Format, aSuffix ? *aSuffix : Suffix(aField));
}

bool TFieldChecks::CheckValue(const TField& aField, const QString& aText) {
    At(aField, aText);
    return ValueOk(aText, aField.Form, Suffix(aField));
}

// Tests the field's text by its form. The value is tested only when the number or length test
// passed, so a field gives at most one failure message from this call.
bool TFieldChecks::Check(const TField& aField, const QString& aText) {
    switch (aField.Form) {
        case FieldForm::ffDate:
            return CheckDate(aField, aText);
        case FieldForm::ffAmount:
        case FieldForm::ffPositiveInteger:
        case FieldForm::ffInteger:
            return CheckNumber(aField, aText) && CheckValue(aField, aText);
        case FieldForm::ffText:
            return CheckLength(aField, aText);
        case FieldForm::ffDigits:
        case FieldForm::ffInn:
        case FieldForm::ffKpp:
            return CheckLength(aField, aText) && CheckValue(aField, aText);
        // A field without a form is always accepted.
        case FieldForm::ffNone:
            break;
    }
    return true;
}

// Report counts one error. Explain counts none, and Warn counts none and marks the message as a
// warning.
void TFieldChecks::Report(const TField& aField, const QString& aText, const QString& aMessage) {
    At(aField, aText);
    Record(aMessage, FFieldText, 1, false);
}

void TFieldChecks::Report(std::initializer_list<int> aColumns, const QString& aText,
                          const QString& aMessage) {
    At(aColumns, aText);
    Record(aMessage, FFieldText, 1, false);
}

// At takes only an initializer list, so a vector of columns is set here directly.
void TFieldChecks::Report(const std::vector<int>& aColumns, const QString& aText,
                          const QString& aMessage) {
    FColumns.assign(aColumns.begin(), aColumns.end());
    FFieldText = aText;
    Record(aMessage, FFieldText, 1, false);
}

void TFieldChecks::Explain(const TField& aField, const QString& aText, const QString& aMessage) {
    At(aField, aText);
    Record(aMessage, FFieldText, 0, false);
}

void TFieldChecks::Warn(const TField& aField, const QString& aText, const QString& aMessage) {
    At(aField, aText);
    Record(aMessage, FFieldText, 0, true);
}

// Keeps one entry per field id, each holding the field's check format and suffix. The table is
// sized to fiCount on first use.
const TFieldChecks::TFieldTexts& TFieldChecks::Texts(const TField& aField) {
    const size_t i = size_t(aField.Id);
    if (FFieldTexts.size() <= i) FFieldTexts.resize(size_t(FieldId::fiCount));
    TFieldTexts& texts = FFieldTexts[i];
    // An entry is rebuilt when a different TField object with the same id comes in, since entries
    // are matched by address.
    if (texts.Of != &aField) texts = {&aField, CheckFormatOf(aField), QString::fromUtf8(aField.Suffix)};
    return texts;
}

void TFieldChecks::Record(const QString& aMessage, const QString& aText, int aCount,
                          bool aWarning) {
    // A problem a line has said already in the same words (a second payment document with the
    // same fault) is said once: a repeat is held back until what ends it is known, and said
    // only if its whole text is new for the line.
    FlushHeld();
    // The first message of a new line starts a new list of what the line has said.
    if (FLine != FLastLine) {
        FLastLine = FLine;
        FSaidOnLine.clear();
    }
    // With no line (FLine below 0) every message is said, with no comparison.
    if (FLine >= 0)
        for (const QString& said : FSaidOnLine)
            if (said.startsWith(aMessage)) {
                // The held copy takes its own columns, so it can later be said with them after
                // other fields have set FColumns.
                FHeld = {aMessage, aText, aCount, aWarning, FColumns, true};
                return;
            }
    Say(aMessage, aText, aCount, aWarning);
}

// Only an exact match counts here, while Record holds any message that begins an earlier one.
bool TFieldChecks::SaidOnLine(const QString& aText) const {
    return std::find(FSaidOnLine.begin(), FSaidOnLine.end(), aText) != FSaidOnLine.end();
}

// A held repeat with no ending: said unless the line said it in these words.
void TFieldChecks::FlushHeld() {
    if (!FHeld.Active) return;
    FHeld.Active = false;
    // Say the held message "X: a" is held after the line has said "X: a, b". No Extend followed,
    // and "X: a" does not exactly equal anything said, so it is said.
    if (!SaidOnLine(FHeld.Message)) SayHeld();
}

void TFieldChecks::SayHeld() {
    FHeld.Active = false;
    // The held columns are swapped in for the call and swapped back afterward. The current field
    // keeps its columns, and the held list gets its own back.
    std::swap(FColumns, FHeld.Columns);
    Say(FHeld.Message, FHeld.Text, FHeld.Count, FHeld.Warning);
    std::swap(FColumns, FHeld.Columns);
}

void TFieldChecks::Say(const QString& aMessage, const QString& aText, int aCount, bool aWarning) {
    // Stored so that Record can find a repeat and Extend can append to the last entry.
    if (FLine >= 0) FSaidOnLine.push_back(aMessage);
    FErrCount += aCount;
    // Without a problem list the message goes to the log only.
    if (FProblems == nullptr) {
        FLog.Append(aMessage);
        return;
    }
    BookProblem p;
    p.Line = FLine;
    p.LineNo = FLineNo;
    p.SheetRow = FProblems->SheetRowOf(FLine);
    p.Columns = FColumns;
    p.Text = aText;
    p.Message = aMessage;
    p.Warning = aWarning;
    p.Counted = aCount;
    FProblems->Append(FLog, std::move(p));
}

// Appends aText to the last message said. It adds to the entry in FSaidOnLine, the log line and
// the matching problem record, and adds aCount to the error count.
void TFieldChecks::Extend(const QString& aText, int aCount) {
    if (FHeld.Active) {
        // The held repeat: with this ending, the same as a line said already, it is not said.
        if (SaidOnLine(FHeld.Message + aText)) {
            FHeld.Active = false;
            return;
        }
        // Otherwise the held message is said first, so that the ending is attached to it.
        SayHeld();
    }
    // The said entry grows with its ending, so later Record calls compare against the full text.
    if (FLine >= 0 && !FSaidOnLine.empty()) FSaidOnLine.back() += aText;
    FLog.ExtendLast(aText);
    FErrCount += aCount;
    if (FProblems == nullptr || FProblems->Items.empty()) return;
    BookProblem& last = FProblems->Items.back();
    // Only the record of the log's last line: a line written by someone else is not touched.
    if (last.LogLine != FLog.Count() - 1) return;
    last.Message += aText;
    last.Counted += aCount;
}

namespace {
bool IsDecimal(QStringView aText);

// A length that does not fit its bounds, in words: ": Строка \"7701\" должна состоять из 9
// знаков", ": Значение не заполнено".
QString LengthProblem(const QString& aText, int aLower, int aUpper) {
    if (aText.isEmpty()) return QStringLiteral(": Значение не заполнено");
    QString words;
    if (aLower == aUpper)
        words = QStringLiteral("должна состоять из %1").arg(Characters(aLower));
    else if (aUpper <= 0)
        words = QStringLiteral("должна содержать не менее %1").arg(Characters(aLower));
    else
        words = QStringLiteral("должна содержать от %1 до %2").arg(aLower).arg(Characters(aUpper));
    return QStringLiteral(": Строка \"") + aText + QStringLiteral("\" ") + words +
           QStringLiteral(" (в ней %1)").arg(CharacterCount(aText.size()));
}
}  // namespace

bool TFieldChecks::DateOk(const QString& aText, bool aReport, const QString& aSuffix) {
    auto formatMessage = [&](const QString& aDetail) {
        if (aReport)
            Failed(aText, Prefix() + QStringLiteral(": Неверный формат даты \"") + aText +
                              QStringLiteral("\", должен быть \"") + kDateFormat +
                              QStringLiteral("\"") + aDetail + QStringLiteral(".") + aSuffix);
    };
    // Lengths other than 10 fail before any character is indexed; the indexing at places 2 and 5
    // relies on this.
    if (aText.size() != 10) {
        formatMessage(QString());
        return FFormWithErrors;
    }
    // A space is reported but does not end the check, so the dot and date tests that follow may
    // add a message of their own.
    if (aText.contains(QLatin1Char(' ')) && aReport)
        Failed(aText,
               Prefix() +
                   QStringLiteral(": В дате не может содержаться пробела. Ошибка в значении \"") +
                   aText + QStringLiteral("\", должен быть формат \"") + kDateFormat +
                   QStringLiteral("\".") + aSuffix);
    if (aText.at(2) != QLatin1Char('.') || aText.at(5) != QLatin1Char('.')) {
        formatMessage(QString());
        return FFormWithErrors;
    }
    int y, m, d;
    QString error;
    // A date written right that names no day of the calendar (or of the format's years) is not
    // a format error: the message says what is wrong with the day itself.
    auto dateMessage = [&](const QString& aWhat) {
        if (aReport)
            Failed(aText, Prefix() + QStringLiteral(": Дата \"") + aText + QStringLiteral("\" ") +
                              aWhat + QStringLiteral(".") + aSuffix);
    };
    // A real date still fails when its year is outside FYears.First..FYears.Last.
    if (ParseDayMonthYear(aText, &y, &m, &d, &error)) {
        // The exchange format admits the years of its range only.
        if (y >= FYears.First && y <= FYears.Last) return true;
        dateMessage(QStringLiteral("недопустима: год должен быть от %1 до %2")
                        .arg(FYears.First)
                        .arg(FYears.Last));
        return FFormWithErrors;
    }
    // "31.04.2024" is reported as a date that does not exist, with the reason "нет такого дня в
    // этом месяце".
    for (const char* noSuch : {kNoSuchYear, kNoSuchMonth, kNoSuchDay})
        if (error == QString::fromUtf8(noSuch)) {
            dateMessage(QStringLiteral("не существует: ") + error);
            return FFormWithErrors;
        }
    // Other parse errors, such as a missing dot or letters in place of digits, are reported as a
    // wrong format followed by the reason.
    formatMessage(QStringLiteral(": ") + error);
    return FFormWithErrors;
}

bool TFieldChecks::NumberOk(const QString& aText, const QString& aFormat,
                            const QString& aSuffix) {
    // The message start is built only when a message is written: this runs for every amount.
    auto start = [&] {
        return Prefix() + QStringLiteral(": Строка \"") + aText + QStringLiteral("\" ");
    };
    if (aText.contains(QLatin1Char(' '))) {
        // Spaces are the cause only where a number is left without them ("1 234,56"); words
        // ("сто рублей", "без НДС") are no number at all.
        const bool numberWithSpaces = IsDecimal(NormalizeAmount(aText));
        Failed(aText, start() +
                          (numberWithSpaces
                               ? QStringLiteral("не может быть отформатирована как число - в ней "
                                                "содержатся пробелы!")
                               : QStringLiteral("должна быть числом!")) +
                          aSuffix);
        return false;
    }
    // "," counts as ".": the separators are found in place rather than in a changed copy,
    // as this runs for every amount of every line.
    auto isSeparator = [](QChar c) { return c == QLatin1Char('.') || c == QLatin1Char(','); };
    const QStringView text = aText;
    // '.' and ',' are counted together, so "1.234,5" has two separators.
    if (std::count_if(text.begin(), text.end(), isSeparator) > 1) {
        Failed(aText, start() +
                          QStringLiteral(
                              "не может быть отформатирована как число - в ней содержится более "
                              "одного разделителя!") +
                          aSuffix);
        return false;
    }
    // Format "15.2" gives 15 digits in all with 2 after the separator, so at most 13 before it.
    // Format "10" gives no fraction.
    const QStringView format = aFormat;
    const auto formatSeparator = std::find_if(format.begin(), format.end(), isSeparator);
    const qsizetype formatDot = formatSeparator - format.begin();
    const bool formatHasDot = formatSeparator != format.end();
    // A further separator in the fraction part makes it unreadable either way: 0.
    const int total = ToInt(formatHasDot ? format.left(formatDot) : format);
    const int fraction = formatHasDot ? ToInt(format.mid(formatDot + 1)) : 0;
    const auto separator = std::find_if(text.begin(), text.end(), isSeparator);
    const qsizetype dot = separator - text.begin();
    // Every character before the separator counts, a sign included: "-123.45" has 4. Without a
    // separator the whole text counts.
    const qsizetype integerDigits = dot;
    const qsizetype fractionDigits = separator == text.end() ? 0 : text.size() - dot - 1;
    // "12345.678" fails against "15.2", because 3 fraction digits exceed 2.
    if (integerDigits > total - fraction || fractionDigits > fraction) {
        QString shown = aFormat;
        shown.replace(QLatin1Char(','), QLatin1Char('.'));
        Failed(aText, start() + QStringLiteral("не может быть приведена к числовому формату ") +
                          shown + QStringLiteral("!") + aSuffix);
        return FFormWithErrors;
    }
    return true;
}

// Parsed length formats are kept in a ring of entries. An unknown format overwrites the entry at
// FNextLengthFormat, and the index moves on, wrapping at the end.
const TFieldChecks::TLengthFormat& TFieldChecks::LengthFormat(const QString& aFormat) {
    for (const TLengthFormat& known : FLengthFormats)
        if (known.Used && known.Text == aFormat) return known;
    TLengthFormat& f = FLengthFormats[FNextLengthFormat];
    FNextLengthFormat = (FNextLengthFormat + 1) % FLengthFormats.size();
    f = TLengthFormat{aFormat, 0, 0, false, true};
    const QStringView format = aFormat;
    // "1-255" gives 1 to 255. "9-" leaves Upper at 0, meaning no upper bound. "=12" gives exactly
    // 12. Any other form is invalid.
    const qsizetype dash = format.indexOf(QLatin1Char('-'));
    if (dash >= 0) {
        bool lowerOk = false, upperOk = true;
        f.Lower = ToInt(format.left(dash), &lowerOk);
        const QStringView rest = format.mid(dash + 1);
        if (!rest.isEmpty()) f.Upper = ToInt(rest, &upperOk);
        f.Valid = lowerOk && upperOk;
    } else if (format.startsWith(QLatin1Char('='))) {
        f.Lower = f.Upper = ToInt(format.mid(1), &f.Valid);
    }
    return f;
}

bool TFieldChecks::LengthOk(const QString& aText, const QString& aFormat,
                            const QString& aSuffix) {
    const TLengthFormat& format = LengthFormat(aFormat);
    // The bounds are copied at once, because a later LengthFormat call may overwrite the entry the
    // reference points to.
    const int lower = format.Lower, upper = format.Upper;
    if (!format.Valid) {
        Failed(aText, Prefix() + QStringLiteral(": Неверный формат \"") + aFormat +
                          QStringLiteral("\"") + aSuffix);
        return false;
    }
    const qsizetype length = aText.size();
    // The length is counted in UTF-16 code units, and an Upper of 0 sets no upper bound.
    if (length < lower || (upper > 0 && length > upper)) {
        Failed(aText, Prefix() + LengthProblem(aText, lower, upper) + aSuffix);
        return FFormWithErrors;
    }
    return true;
}

bool InnCheckDigitsOk(QStringView aText) {
    const qsizetype n = aText.size();
    if (n != 10 && n != 12) return false;
    int d[12];
    for (qsizetype i = 0; i < n; ++i) {
        if (!IsAsciiDigit(aText[i])) return false;
        d[i] = aText[i].unicode() - '0';
    }
    // The check digit over the first `count` digits with weights taken from the end of kWeights.
    static const int kWeights[] = {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
    // A 10-digit number uses weights 2,4,10,3,5,9,4,6,8 over its first 9 digits. A 12-digit number
    // uses 7,2,4,… over its first 10 digits for digit 11, and all 11 weights over its first 11
    // digits for digit 12.
    auto checkDigit = [&d](int count) {
        int sum = 0;
        for (int i = 0; i < count; ++i) sum += d[i] * kWeights[11 - count + i];
        // A remainder of 10 gives the check digit 0.
        return sum % 11 % 10;
    };
    if (n == 10) return checkDigit(9) == d[9];
    return checkDigit(10) == d[10] && checkDigit(11) == d[11];
}

namespace {

bool IsControlCharacter(char16_t u, const char16_t* p, qsizetype i, qsizetype n) {
    // Tabs and line breaks count as well, since they are below 0x20, along with U+FFFE, U+FFFF and
    // lone surrogates.
    if (u < 0x20 || u == 0xFFFE || u == 0xFFFF) return true;
    // A high surrogate is fine only when a low surrogate follows it, and a low one only when a
    // high one comes before it.
    if (u >= 0xD800 && u <= 0xDBFF) return !(i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF);
    if (u >= 0xDC00 && u <= 0xDFFF) return !(i > 0 && p[i - 1] >= 0xD800 && p[i - 1] <= 0xDBFF);
    return false;
}

}  // namespace

bool HasControlCharacters(QStringView aText) {
    const char16_t* p = aText.utf16();
    const qsizetype n = aText.size();
    for (qsizetype i = 0; i < n; ++i)
        if (IsControlCharacter(p[i], p, i, n)) return true;
    return false;
}

QString ReplaceControlCharacters(const QString& aText) {
    QString out = aText;
    // Pairs are judged on the original text, so replacing one unit does not change how its
    // neighbour is judged. The length stays the same.
    const auto* p = reinterpret_cast<const char16_t*>(aText.utf16());
    const qsizetype n = aText.size();
    for (qsizetype i = 0; i < n; ++i)
        if (IsControlCharacter(p[i], p, i, n)) out[i] = QLatin1Char(' ');
    return out;
}

namespace {

// An empty text is not all digits.
bool AllDigits(QStringView aText) {
    return !aText.isEmpty() && std::all_of(aText.begin(), aText.end(), IsAsciiDigit);
}

// [+-]digits[.digits], or [+-].digits: the lexical form of a decimal.
bool IsDecimal(QStringView aText) {
    // "+.5" and "5." pass; ".", "-" and "" fail, and so does "1.2.3", because its fraction part
    // "2.3" is not all digits.
    if (!aText.isEmpty() &&
        (aText.front() == QLatin1Char('+') || aText.front() == QLatin1Char('-')))
        aText = aText.mid(1);
    const qsizetype dot = aText.indexOf(QLatin1Char('.'));
    const QStringView whole = dot < 0 ? aText : aText.left(dot);
    const QStringView fraction = dot < 0 ? QStringView() : aText.mid(dot + 1);
    if (whole.isEmpty() && fraction.isEmpty()) return false;
    auto digitsOrEmpty = [](QStringView t) {
        return std::all_of(t.begin(), t.end(), IsAsciiDigit);
    };
    return digitsOrEmpty(whole) && digitsOrEmpty(fraction);
}

// Two characters that may not both be "0", as the schema's patterns of INN and KPP say.
bool StartsWithDoubleZero(QStringView aText) {
    return aText.size() >= 2 && aText[0] == QLatin1Char('0') && aText[1] == QLatin1Char('0');
}

}  // namespace

// The fifth and sixth characters may be capital Latin letters: "7701AB001" passes.
bool IsKpp(QStringView aText) {
    if (aText.size() != 9 || StartsWithDoubleZero(aText)) return false;
    for (qsizetype i = 0; i < 9; ++i) {
        const QChar c = aText[i];
        const bool letterAllowed = i == 4 || i == 5;
        if (!IsAsciiDigit(c) && !(letterAllowed && c >= QLatin1Char('A') && c <= QLatin1Char('Z')))
            return false;
    }
    return true;
}

bool TFieldChecks::ValueOk(const QString& aText, FieldForm aForm, const QString& aSuffix) {
    QString problem;
    switch (aForm) {
        case FieldForm::ffText:
        case FieldForm::ffDate:
        case FieldForm::ffNone:
            break;
        case FieldForm::ffAmount:
            // The amount is normalized first, so "1 234,56" passes here even though NumberOk
            // reports its spaces.
            if (!IsDecimal(NormalizeAmount(aText))) problem = QStringLiteral("должна быть числом");
            break;
        case FieldForm::ffPositiveInteger: {
            // "007" passes; "000" and "" fail.
            const QString v = NormalizeAmount(aText);
            if (!AllDigits(v) ||
                std::all_of(v.begin(), v.end(), [](QChar c) { return c == QLatin1Char('0'); }))
                problem = QStringLiteral("должна быть целым числом больше нуля");
            break;
        }
        case FieldForm::ffInteger: {
            // Integers are read raw, with no normalization, so " 5" fails.
            QStringView v = aText;
            if (!v.isEmpty() && (v.front() == QLatin1Char('+') || v.front() == QLatin1Char('-')))
                v = v.mid(1);
            if (!AllDigits(v)) problem = QStringLiteral("должна быть целым числом");
            break;
        }
        case FieldForm::ffDigits:
            if (!AllDigits(aText)) problem = QStringLiteral("должна состоять только из цифр");
            break;
        case FieldForm::ffInn:
            // Check digits are tested only at lengths 10 and 12; other lengths are left to the
            // length test.
            if (!AllDigits(aText))
                problem = QStringLiteral("должна состоять только из цифр");
            else if (StartsWithDoubleZero(aText))
                problem = QStringLiteral("не может начинаться с \"00\"");
            else if ((aText.size() == 10 || aText.size() == 12) && !InnCheckDigitsOk(aText))
                problem = QStringLiteral("содержит неверные контрольные цифры ИНН");
            break;
        case FieldForm::ffKpp:
            // Only a 9-character text is tested here; other lengths are left to the length test.
            if (aText.size() == 9 && !IsKpp(aText))
                problem = QStringLiteral(
                    "не соответствует формату КПП: 9 знаков, пятый и шестой - цифры или "
                    "заглавные латинские буквы, остальные - цифры, не \"00\" в начале");
            break;
    }
    // A failure returns FFormWithErrors rather than false, as the format checks above do.
    if (problem.isEmpty()) return true;
    Failed(aText, Prefix() + QStringLiteral(": Строка \"") + aText + QStringLiteral("\" ") +
                      problem + QStringLiteral("!") + aSuffix);
    return FFormWithErrors;
}

}  // namespace orv
