// Where a real book ends, through every reader and both layouts: a book cut short by a cleared
// line number or an empty row is refused with the row named, never read short without a word;
// the totals row and the signatures below it are no lines.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "input/ReadExcelFile.h"
#include "support/ReadKit.h"

namespace orv {
namespace {

// A real workbook's first sheet with edits laid over it, in sheet rows from 1 and sheet
// columns from 0: cells cleared or set, and empty rows inserted (the rows below move down).
class TEditedSheet : public SheetSource {
public:
    explicit TEditedSheet(std::unique_ptr<SheetSource> inner) : FInner(std::move(inner)) {}

    void Set(int sheetRow, int col, const QString& text) { FCells[{sheetRow, col}] = text; }
    void InsertEmptyRow(int sheetRow) { FInserted = sheetRow; }

    const SheetLimits& Limits() const override { return FInner->Limits(); }
    QString DisplayText(int row, int col) override {
        return Text(row, col, [&](int r) { return FInner->DisplayText(r, col); });
    }
    QString ValueText(int row, int col) override {
        return Text(row, col, [&](int r) { return FInner->ValueText(r, col); });
    }
    bool IsMerged(int row, int col) override {
        const int inner = InnerRow(row);
        return inner >= 0 && FInner->IsMerged(inner, col);
    }
    QStringList Warnings() const override { return FInner->Warnings(); }

private:
    int Base() const { return FInner->Limits().FirstRow; }
    // The inner row shown at `row` (both in the source's numbering); -1 for the inserted row.
    int InnerRow(int row) const {
        const int sheetRow = row - Base() + 1;
        if (FInserted == 0 || sheetRow < FInserted) return row;
        return sheetRow == FInserted ? -1 : row - 1;
    }
    template <class F>
    QString Text(int row, int col, F&& inner) {
        const auto set = FCells.find({row - Base() + 1, col - Base()});
        if (set != FCells.end()) return set->second;
        const int r = InnerRow(row);
        return r < 0 ? QString() : inner(r);
    }

    std::unique_ptr<SheetSource> FInner;
    std::map<std::pair<int, int>, QString> FCells;
    int FInserted = 0;
};

QString Gap(int row) {
    return QString::fromUtf8(
               "В исходном файле имеется разрыв в нумерации графы \"№ п/п\" после строки %1. "
               "Исправьте, пожалуйста и запустите формирование заново.")
        .arg(row);
}

QString Unnumbered(int sheetRow) {
    return QString::fromUtf8(
               "Строка листа %1: есть данные строки книги, но нет номера по порядку (графа 1)")
        .arg(sheetRow);
}

// The examples hold 15 lines in sheet rows 7 to 21, the numbers in sheet column A; their seller
// stands in column I (book column 9), their amounts in the last columns of 14 and 15.
TEST(BookEnd, CutBooksAreRefusedInEveryReaderAndLayout) {
    const QString examples = QStringLiteral(ORVENDA_FIXTURES_DIR "/../../examples/");
    const struct {
        const char* Book;
        PartyIdLayout Layout;
    } books[] = {
        {"purchase-book.xls", PartyIdLayout::SeparateColumns},
        {"purchase-book.xlsx", PartyIdLayout::SeparateColumns},
        {"purchase-book.ods", PartyIdLayout::SeparateColumns},
        {"purchase-book-1c.xls", PartyIdLayout::Combined1C},
        {"purchase-book.xlsx", PartyIdLayout::Combined1C},
        {"purchase-book.ods", PartyIdLayout::Combined1C},
    };
    enum Edit { ClearNumberOfLine4, EmptyRowAfterLine7, ClearNumberOfLastLine, TotalsAndSignatures };
    const struct {
        const char* Name;
        Edit What;
        QString Message;  // empty: the book is read whole, silently
    } cases[] = {
        {"line number cleared mid-book", ClearNumberOfLine4, Unnumbered(10)},
        // The last line read stands in sheet row 13, row 12 counted from 0.
        {"empty row mid-book", EmptyRowAfterLine7, Gap(12)},
        {"line number cleared on the last line", ClearNumberOfLastLine, Unnumbered(21)},
        {"totals row then signatures", TotalsAndSignatures, QString()},
    };
    for (const auto& b : books)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(b.Book) +
                         (b.Layout == PartyIdLayout::Combined1C ? " 1c: " : ": ") + c.Name);
            test::ReadKit r;
            r.RecordProblems();
            r.Settings.SourcePath = examples + QString::fromUtf8(b.Book);
            r.Settings.Layout = b.Layout;
            const SheetOpener open = [&](const QString& path, bool automation,
                                         const RegionalSettings& rs, const ReadProgress& progress) {
                auto sheet = std::make_unique<TEditedSheet>(OpenSheet(path, automation, rs, progress));
                switch (c.What) {
                    case ClearNumberOfLine4:
                        sheet->Set(10, 0, QString());
                        break;
                    case EmptyRowAfterLine7:
                        sheet->InsertEmptyRow(14);
                        break;
                    case ClearNumberOfLastLine:
                        sheet->Set(21, 0, QString());
                        break;
                    case TotalsAndSignatures:
                        sheet->Set(22, 8, QString::fromUtf8("Всего"));
                        sheet->Set(22, 16, QString::fromUtf8("123456,78"));
                        sheet->Set(25, 0, QString::fromUtf8("Главный бухгалтер"));
                        sheet->Set(25, 8, QString::fromUtf8("Иванова А. А."));
                        break;
                }
                return std::unique_ptr<SheetSource>(std::move(sheet));
            };
            const bool read = ReadExcelFile(r.Ctx, open);
            if (c.Message.isEmpty()) {
                EXPECT_TRUE(read);
                EXPECT_EQ(r.Lines(), 15);
                EXPECT_TRUE(r.Problems.Items.empty());
                continue;
            }
            EXPECT_FALSE(read);
            ASSERT_EQ(r.Problems.Items.size(), 1u);
            EXPECT_EQ(r.Problems.Items.front().Message, c.Message);
            EXPECT_EQ(r.Log.Lines().last(), c.Message);
        }
}

}  // namespace
}  // namespace orv
