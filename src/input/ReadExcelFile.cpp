#include "input/ReadExcelFile.h"

#include <algorithm>
#include <vector>

#include "common/Digits.h"
#include "common/RunStop.h"
#include "common/Trim.h"
#include "input/EventPump.h"
#include "input/HeaderMatch.h"
#include "input/OpenFailure.h"
#include "input/SheetOpen.h"

namespace orv {

namespace {

// The automation read's progress lines around its counters (IsReadProgressLine).
const char* const kReadingLine = "Пожалуйста, подождите... чтение файла";
const char* const kFillingLine = "Заполнение данными...";

// The reader's state over one sheet: the source, its limits and the caller's context.
class TableReader {
public:
    TableReader(SheetSource& sheet, ReadContext& ctx)
        : FSheet(sheet),
          FLimits(sheet.Limits()),
          FCtx(ctx),
          FEvents(ctx.Bar),
          FKind(KindDescription(ctx.Settings.Kind)) {
        for (const TBookColumn& c : FCtx.Table.Columns())
            if (!c.Optional()) FRequired.push_back(&c);
    }

    bool Read() {
        if (FLimits.Automation) {
            FCtx.Bar.SetPosition(0);
            FCtx.Bar.SetMaximum(int(FRequired.size()));
            FCtx.Log.Clear();
            FCtx.Log.Append(QString::fromUtf8(kReadingLine));
            FEvents.Run();
        }
        int headerRow = 0;
        if (!FindHeader(headerRow)) return false;
        return ReadLines(headerRow);
    }

private:
    // Walks the candidate cells for the header of the line numbers ("1") row by row; true when
    // a candidate row holds all the kind's numbers in their order.
    bool FindHeader(int& headerRow) {
        const int lastCol = std::min(FLimits.LastCandidateCol, FLimits.LastColumn);
        for (int r = FLimits.FirstCandidateRow; r <= FLimits.LastCandidateRow; ++r)
            for (int c = FLimits.FirstCandidateCol; c <= lastCol; ++c)
                if (HeaderCellMatches(FSheet, r, c, *FRequired.front()) && TryCandidate(r, c)) {
                    headerRow = r;
                    return true;
                }
        return false;
    }

    // Scans the cells right of the candidate (r, c) for the kind's other columns: those every
    // book has in their order, and an optional one (a lettered column) right after the column
    // it follows. The scan ends at the last column the sheet holds, so a stray "1" fails as a
    // candidate instead of failing the read.
    bool TryCandidate(int r, int c) {
        for (TColumnValues& field : FCtx.Table) field.Columns.clear();
        FCtx.Table.Column(FRequired.front()->Id).Columns.push_back(c);
        size_t found = 1;
        if (FLimits.Automation) {
            FCtx.Log.Append(ColumnMessage(int(found)));
            FEvents.Run();
        }
        const int lastCol = std::min(c + FLimits.ScanWidth, FLimits.LastColumn);
        for (int col = c + 1; col <= lastCol; ++col) {
            if (TakeOptional(r, col, FRequired[found - 1]->Id)) continue;
            if (!HeaderCellMatches(FSheet, r, col, *FRequired[found])) continue;
            TColumnValues& field = FCtx.Table.Column(FRequired[found]->Id);
            ++found;
            if (FLimits.Automation) {
                FCtx.Log.ReplaceLast(ColumnMessage(int(found)));
                FCtx.Bar.SetPosition(int(found));
                FEvents.Run();
            }
            field.Columns.push_back(col);
            AppendMergedContinuation(FSheet, r, col, field);
            if (found == FRequired.size()) return true;
        }
        return false;
    }

    // An optional column that stands after column aAfter, not found yet, whose header the cell
    // is: taken.
    bool TakeOptional(int r, int col, int aAfter) {
        for (const TBookColumn& optional : FCtx.Table.Columns()) {
            if (optional.After != aAfter) continue;
            TColumnValues& field = FCtx.Table.Column(optional.Id);
            if (!field.Columns.empty() || !HeaderCellMatches(FSheet, r, col, optional)) continue;
            field.Columns.push_back(col);
            AppendMergedContinuation(FSheet, r, col, field);
            return true;
        }
        return false;
    }

    bool ReadLines(int headerRow) {
        const int numberCol = FCtx.Table.Column(kLineNumberColumn).Columns.front();
        FindStrayColumns(headerRow);
        if (FLimits.Automation) {
            FCtx.Log.Append(QString::fromUtf8(kFillingLine));
            FCtx.Log.Append(LineMessage(0));
            FShownLine = 0;
            FEvents.Run();
        }
        // Sized once from the sheet's rows, so the lists do not grow by copying themselves.
        const int rows = FSheet.RowCountHint();
        if (rows > 0)
            for (TColumnValues& field : FCtx.Table)
                if (!field.Columns.empty()) field.StrValues.reserve(rows);
        int h = headerRow;
        QString previousNumber;
        // The text that ends the book or numbers the next line, read once for both uses.
        QString next = CellText(h + 1, numberCol);
        try {
            while (!EndOfBook(next)) {
                ++h;
                // The native read is silent, but a long book must not freeze the window; the
                // pump lets events through every few milliseconds at most, and the line counter
                // is shown then.
                if (FEvents.Due()) {
                    ShowLine(h);
                    FEvents.Run();
                }
                const QString number = std::move(next);
                if (h > headerRow + 1 && number == previousNumber) {
                    ShowLine(h);
                    LogProblem(QString::fromUtf8("В исходном файле имеются строчки с одинаковым "
                                                 "номером. Исправьте, пожалуйста, и запустите "
                                                 "формирование заново."),
                               h, number);
                    return false;
                }
                previousNumber = number;
                ReadLine(h);
                NoteStrayValues(h);
                if (FCtx.Problems != nullptr) FCtx.Problems->SheetRows.push_back(SheetRow(h));
                // Every later read is of a row below this line: a long sheet's memory goes
                // back as the book is read.
                FSheet.ReleaseRowsBefore(h + 1);
                next = CellText(h + 1, numberCol);
            }
        } catch (...) {
            if (h > headerRow) ShowLine(h);
            throw;
        }
        if (h > headerRow) ShowLine(h);
        LogStrayColumns(headerRow);
        // Below the book: a numbered row is a gap in the numbering, a row with a line's data
        // but no number is a line that would be lost; either refuses the book, since it was
        // not read whole.
        const AfterBook after = CheckAfterBook(h, numberCol);
        if (after.Kind == AfterBook::Gap) {
            LogProblem(QString::fromUtf8("В исходном файле имеется разрыв в нумерации графы \"№ "
                                         "п/п\" после строки %1. Исправьте, пожалуйста и "
                                         "запустите формирование заново.")
                           .arg(h - FLimits.FirstRow),
                       after.Row, CellText(after.Row, numberCol));
            return false;
        }
        if (after.Kind == AfterBook::Unnumbered) {
            LogProblem(QString::fromUtf8("Строка листа %1: есть данные строки книги, но нет "
                                         "номера по порядку (графа 1)")
                           .arg(SheetRow(after.Row)),
                       after.Row, QString());
            return false;
        }
        return !FCtx.Table.Numbers().isEmpty();
    }

    // Each field's text is assembled in one buffer used again line after line: the trimmed
    // value texts of its columns, joined by ";".
    void ReadLine(int row) {
        QString& text = FLineText;
        for (TColumnValues& field : FCtx.Table) {
            if (field.Columns.empty()) continue;  // a column the book does not have
            // A field of one sheet column takes a text cell's text straight from the sheet.
            if (field.Columns.size() == 1 &&
                FSheet.AppendTrimmedValueText(row, field.Columns.front(), field.StrValues))
                continue;
            text.truncate(0);
            AppendTrimmed(row, field.Columns.front(), text);
            for (size_t i = 1; i < field.Columns.size(); ++i) {
                const qsizetype joint = text.size();
                text += QLatin1Char(';');
                if (!AppendTrimmed(row, field.Columns[i], text) && FLimits.Automation)
                    text.truncate(joint);
            }
            field.StrValues.append(text);
        }
    }

    // Appends the cell's value text without its leading and trailing characters up to U+0020;
    // false when nothing is left of it.
    bool AppendTrimmed(int row, int col, QString& text) {
        const qsizetype start = text.size();
        FSheet.AppendValueText(row, col, text);
        const QChar* p = text.constData();
        qsizetype b = start, e = text.size();
        while (b < e && p[b].unicode() <= 0x20) ++b;
        while (e > b && p[e - 1].unicode() <= 0x20) --e;
        if (e < text.size()) text.truncate(e);
        if (b > start) text.remove(start, b - start);
        return e > b;
    }

    bool EndOfBook(const QString& number) const {
        if (number.isEmpty()) return true;
        if (!FLimits.Automation) return false;
        return std::any_of(number.begin(), number.end(),
                           [](QChar ch) { return ch < QLatin1Char('0') || ch > QLatin1Char('9'); });
    }

    // The text a check below the book or of the header reads in a cell: what the back-end
    // compares headers by.
    QString CellText(int row, int col) {
        return FLimits.Automation ? FSheet.ValueText(row, col) : FSheet.DisplayText(row, col);
    }

    bool CellFilled(int row, int col) { return !Trimmed(CellText(row, col)).isEmpty(); }

    // What the rows below the book hold, within the gap-check rows.
    struct AfterBook {
        enum { Clean, Gap, Unnumbered } Kind = Clean;
        int Row = 0;
    };

    // Walks the gap-check rows after the book's last line (the header row when no line was
    // read). A numbered row is a gap; a row with a book line's own data (invoice, seller,
    // amounts) but an empty "1" cell is an unnumbered line. The totals row ("Всего", "Итого")
    // and the signature rows below it are no lines; after it only a row numbered as a line is
    // (a month's subtotal with lines after it).
    AfterBook CheckAfterBook(int lastRow, int numberCol) {
        bool pastTotals = false;
        for (int i = 1; i <= FLimits.GapRows; ++i) {
            const int row = lastRow + i;
            if (!pastTotals && IsTotalsRow(row)) {
                pastTotals = true;
                continue;
            }
            const QString number = Trimmed(CellText(row, numberCol));
            if (pastTotals ? IsLineNumber(number) : !number.isEmpty())
                return {AfterBook::Gap, row};
            if (!pastTotals && HoldsLineData(row)) return {AfterBook::Unnumbered, row};
        }
        return {};
    }

    static bool IsLineNumber(const QString& text) {
        return !text.isEmpty() &&
               std::all_of(text.begin(), text.end(), [](QChar ch) { return IsAsciiDigit(ch); });
    }

    // A cell of the row, from the sheet's first column to the book's last, says "Всего" or
    // "Итого" (any case, with anything around it).
    bool IsTotalsRow(int row) {
        static const QString kWords[] = {QString::fromUtf8("всего"), QString::fromUtf8("итого")};
        for (int col = FLimits.FirstCandidateCol; col <= FLastBookCol; ++col) {
            const QString text = CellText(row, col);
            if (text.isEmpty()) continue;
            for (const QString& word : kWords)
                if (text.contains(word, Qt::CaseInsensitive)) return true;
        }
        return false;
    }

    // The row holds what identifies a book line of the kind (the purchase book's invoice,
    // seller and amounts).
    bool HoldsLineData(int row) {
        for (int id : FKind.LineDataColumns)
            for (int col : FCtx.Table.Column(id).Columns)
                if (CellFilled(row, col)) return true;
        return false;
    }

    // The sheet columns inside the book's header span that no book column was found in; the
    // ones that hold a value on a book line are said after the read.
    void FindStrayColumns(int headerRow) {
        FStray.clear();
        FFirstBookCol = FCtx.Table.Column(kLineNumberColumn).Columns.front();
        FLastBookCol = FFirstBookCol;
        std::vector<bool> taken;
        for (const TColumnValues& field : FCtx.Table)
            for (int col : field.Columns) {
                FLastBookCol = std::max(FLastBookCol, col);
                if (col >= FFirstBookCol) {
                    if (taken.size() <= size_t(col - FFirstBookCol))
                        taken.resize(size_t(col - FFirstBookCol) + 1);
                    taken[size_t(col - FFirstBookCol)] = true;
                }
            }
        for (int col = FFirstBookCol + 1; col < FLastBookCol; ++col)
            if (!taken[size_t(col - FFirstBookCol)])
                FStray.push_back({col, Trimmed(CellText(headerRow, col)), false});
    }

    void NoteStrayValues(int row) {
        for (StrayColumn& stray : FStray)
            if (!stray.HasValues && CellFilled(row, stray.Col)) stray.HasValues = true;
    }

    // Each stray column with values is one counted problem of the header: its values would be
    // dropped without a word.
    void LogStrayColumns(int headerRow) {
        for (const StrayColumn& stray : FStray) {
            if (!stray.HasValues) continue;
            const QString message =
                QString::fromUtf8("Столбец %1 листа: есть значения, но номер графы не распознан "
                                  "(в строке номеров граф: \"%2\")")
                    .arg(ColumnLetters(stray.Col - FLimits.FirstRow), stray.Header);
            ++FCtx.ErrCount;
            if (FCtx.Problems == nullptr) {
                FCtx.Log.Append(message);
                continue;
            }
            BookProblem p;
            p.SheetRow = SheetRow(headerRow);
            p.Text = stray.Header;
            p.Message = message;
            p.Counted = 1;
            FCtx.Problems->Append(FCtx.Log, std::move(p));
        }
    }

    // The spreadsheet's letters of a column counted from 0: A..Z, AA...
    static QString ColumnLetters(int col) {
        QString letters;
        for (int n = col + 1; n > 0; n = (n - 1) / 26)
            letters.prepend(QChar(u'A' + (n - 1) % 26));
        return letters;
    }

    // The sheet row, from 1, of a row in the source's numbering.
    int SheetRow(int row) const { return row - FLimits.FirstRow + 1; }

    // A problem of the numbering in column 1: a log line and, when asked for, its record. It
    // belongs to no line of the table (the read fails), so only its sheet row places it.
    void LogProblem(const QString& message, int row, const QString& text) {
        if (FCtx.Problems == nullptr) {
            FCtx.Log.Append(message);
            return;
        }
        BookProblem p;
        p.LineNo = text;
        p.SheetRow = SheetRow(row);
        p.Columns = {1};
        p.Text = text;
        p.Message = message;
        FCtx.Problems->Append(FCtx.Log, std::move(p));
    }

    // The line counter of the automation read: the log's last line names the line being read.
    // Formatting it for every line cost more than reading a line's cells, so it is written
    // when the window can show it and before the log goes on; the log reads the same.
    void ShowLine(int h) {
        if (!FLimits.Automation || FShownLine == h) return;
        FCtx.Log.ReplaceLast(LineMessage(h));
        FShownLine = h;
    }

public:
    static QString ColumnMessage(int n) { return QString::fromUtf8("Столбец %1").arg(n); }
    static QString LineMessage(int n) { return QString::fromUtf8("Строка %1").arg(n); }

private:
    struct StrayColumn {
        int Col;
        QString Header;  // its text in the numbered header row
        bool HasValues;
    };

    SheetSource& FSheet;
    QString FLineText;
    std::vector<StrayColumn> FStray;
    int FFirstBookCol = 0, FLastBookCol = 0;
    int FShownLine = -1;  // the line the log's counter names
    const SheetLimits& FLimits;
    ReadContext& FCtx;
    EventPump FEvents;
    const TKindDescription& FKind;
    std::vector<const TBookColumn*> FRequired;  // the columns every book of the kind has
};

}  // namespace

// A workbook the reader could not take in whole is said in the log after the read, so the
// book is never short without a word.
bool IsReadProgressLine(const QString& line) {
    if (line == QString::fromUtf8(kReadingLine) || line == QString::fromUtf8(kFillingLine))
        return true;
    // A counter: its number last, the rest as the read writes it.
    bool number = false;
    const int n = line.section(QLatin1Char(' '), -1).toInt(&number);
    return number && n >= 0 &&
           (line == TableReader::ColumnMessage(n) || line == TableReader::LineMessage(n));
}

bool ReadSheet(SheetSource& sheet, ReadContext& ctx) {
    const bool found = TableReader(sheet, ctx).Read();
    for (const QString& cause : sheet.Warnings()) ctx.Log.Append(ShortReadMessage(cause));
    for (const QString& notice : sheet.Notices()) ctx.Log.Append(NoticeLine(notice));
    return found;
}

std::unique_ptr<SheetSource> OpenSheet(const QString& path, bool automation,
                                       const RegionalSettings& rs, const ReadProgress& progress) {
    EnsureWorkbookFile(path);  // a folder, a device or a pipe is no workbook to read
    return automation ? OpenAutomationSheet(path, rs, progress)
                      : OpenNativeSheet(path, rs, progress);
}

void ReadProgressOnBar::operator()(double share) {
    const int step = share >= 1 ? kSteps : share <= 0 ? 0 : int(share * kSteps);
    if (step <= FShown) return;
    if (FShown < 0) FBar.SetMaximum(kSteps);
    FShown = step;
    FBar.SetPosition(step);
    FEvents.Run();
}

bool ReadExcelFile(ReadContext& ctx) {
    return ReadExcelFile(ctx, [](const QString& path, bool automation, const RegionalSettings& rs,
                                 const ReadProgress& progress) {
        return OpenSheet(path, automation, rs, progress);
    });
}

bool ReadExcelFile(ReadContext& ctx, const SheetOpener& open) {
    const QString path = Trimmed(ctx.Settings.SourcePath);
    std::unique_ptr<SheetSource> sheet;
    std::exception_ptr failure;
    try {
        ReadProgressOnBar bar(ctx.Bar);
        sheet = open(path, UsesAutomation(ctx.Settings), ctx.Regional,
                     [&bar](double share) { bar(share); });
    } catch (const ERunStopped&) {
        throw;  // a stop asked for while the workbook was opened is no fault of the file
    } catch (...) {
        sheet.reset();
        failure = std::current_exception();
    }
    if (!sheet) {
        // The cause goes to the log as well, where it stays after the box is closed.
        ctx.Log.Append(OpenFailureLogLine(path, failure));
        ctx.Prompts.Information(OpenFailureMessage(path, failure));
        return false;
    }
    // The source is released when `sheet` goes out of scope, also when reading throws.
    return ReadSheet(*sheet, ctx);
}

}  // namespace orv
