/*
 * Tests the loop of ConvertCommand::CreateBookFile over the book lines of a RunKit table: each
 * case fills a fresh kit, runs the conversion, and checks the result, the log, the progress bar or
 * the saved XML. The error-limit test counts log lines by index. Index 0 holds the format's line,
 * and each error adds one line. So the limit message lands right after the last error that was
 * listed. The other tests change one clean line or the kit's settings and look for fragments of
 * the saved document.
 */
#include <gtest/gtest.h>

#include "support/ConvertTestKit.h"

namespace orv {
namespace {

using test::BadDateLine;
using test::BookLine;
using test::CleanLine;
using test::RunKit;

// The limit message is matched whole by indexOf, so any change to its wording turns every expected
// index into -1.
const QString kLimit = QString::fromUtf8(
    "Достигнуто максимально допустимое во время формирования количество ошибок: 300.");

// Each BadDateLine adds exactly one error, since 300 of them give ErrCount 300 below; lines are
// numbered first, first+1, and so on.
std::vector<BookLine> BadLines(int first, int count) {
    std::vector<BookLine> lines;
    for (int i = 0; i < count; ++i) lines.push_back(BadDateLine(first + i));
    return lines;
}

// The error limit is tested after the invoice and again after the line's parties and
// traceability; 300 errors do not stop the run, 301 do, unless output is forced.
TEST(BookLineLoop, ErrorLimit) {
    // Worked example for limitAt: BadLines(1, 302) unforced lists errors at indices 1..301 after
    // the format line, so the limit message sits at 302.
    struct Case {
        const char* what;
        std::vector<BookLine> lines;
        bool forced;
        int errors;
        int limitAt;  // index of the limit message in the log (after the format's line), -1: none
    };
    std::vector<BookLine> afterParty = BadLines(1, 300);
    afterParty.push_back(CleanLine(301).Set(10, "123456789"));  // seller INN of 9 digits
    afterParty.push_back(BadDateLine(302));
    std::vector<BookLine> exactly300 = BadLines(1, 300);
    exactly300.push_back(CleanLine(301));
    const Case cases[] = {
        {"stops after the invoice of line 301", BadLines(1, 302), false, 301, 302},
        {"300 errors go on", exactly300, false, 300, -1},
        // The seller's INN and its missing KPP: two errors, both listed before the stop.
        {"stops after the seller of line 301", afterParty, false, 302, 303},
        {"forced goes through", BadLines(1, 302), true, 302, -1},
    };
    for (const Case& c : cases) {
        // A fresh kit per case keeps log lines and Problems from earlier cases out of the indices
        // checked below.
        RunKit kit;
        // Problems is wired only here, so UncheckedFrom can be read; the separate run at the end
        // leaves it unset.
        kit.Context.Problems = &kit.Problems;
        kit.FillTable(c.lines);
        const ConvertResult r = ConvertCommand(kit.Context).CreateBookFile(c.forced);
        EXPECT_EQ(r.ErrCount, c.errors) << c.what;
        // Unforced runs are expected unsaved even with exactly 300 errors and no limit; only the
        // forced case saves, despite 302 errors.
        EXPECT_EQ(r.Outcome, c.forced ? ConvertOutcome::coSaved : ConvertOutcome::coNotSaved)
            << c.what;
        const QStringList& log = kit.Log.Lines();
        EXPECT_EQ(log.indexOf(kLimit), c.limitAt) << c.what;
        if (c.limitAt > 0) {
            EXPECT_TRUE(log[c.limitAt - 1].startsWith(QString::fromUtf8("№301: "))) << c.what;
            // The limit, the lines left unchecked, not saved, done.
            EXPECT_EQ(log.size(), c.limitAt + 4) << c.what;
            EXPECT_EQ(log[c.limitAt + 1],
                      QString::fromUtf8("Строки книги с 302 по 302 не проверены."))
                << c.what;
            EXPECT_EQ(kit.Problems.UncheckedFrom, 301) << c.what;
        } else {
            EXPECT_EQ(kit.Problems.UncheckedFrom, -1) << c.what;
        }
        // Line 302 is checked only when the run goes on past line 301.
        if (c.lines.size() >= 302) {
            EXPECT_EQ(log.filter(QString::fromUtf8("№302:")).isEmpty(), c.limitAt >= 0) << c.what;
        }
    }
    // The line that reaches the limit through its seller.
    RunKit kit;
    kit.FillTable(afterParty);
    ConvertCommand(kit.Context).CreateBookFile(false);
    EXPECT_TRUE(kit.Log.Lines()[301].endsWith(QString::fromUtf8(" / ИНН продавца (графа 10)")));
}

TEST(BookLineLoop, ProgressEveryTenWrittenLinesAndAtTheLast) {
    RunKit kit;
    std::vector<BookLine> lines;
    for (int i = 1; i <= 25; ++i) lines.push_back(CleanLine(i));
    lines[10].Set(1, "");  // not written: no progress step for index 10
    kit.FillTable(lines);
    ConvertCommand(kit.Context).CreateBookFile(true);
    EXPECT_EQ(kit.Bar.Maximum, 25);
    // The expected positions are index + 1 for written lines at indices 0 and 20, plus 25 at the
    // last; index 10 gives no step because it was skipped.
    EXPECT_EQ(kit.Bar.Positions, (std::vector<int>{0, 1, 21, 25}));
    EXPECT_GE(kit.Bar.EventRuns, 1);
}

// How the loop splits cells and parties before the writer sees them, by the saved document.
TEST(BookLineLoop, CellSplitAndPartyRule) {
    struct Case {
        const char* what;
        std::function<void(RunKit&, BookLine&)> change;
        QStringList present, absent;
    } cases[] = {
        {"organisation with /",
         [](RunKit&, BookLine& l) { l.Set(10, "7701234560/770101001"); },
         {"<СвПрод>", "<СведЮЛ ИННЮЛ=\"7701234560\" КПП=\"770101001\"/>"},
         {}},
        {"organisation from two columns",
         [](RunKit&, BookLine& l) { l.Set(10, "7701234560;770101001"); },
         {"<СведЮЛ ИННЮЛ=\"7701234560\" КПП=\"770101001\"/>"},
         {}},
        {"individual",
         [](RunKit&, BookLine& l) { l.Set(10, "770123456703"); },
         {"<СвПрод>", "<СведИП ИННФЛ=\"770123456703\"/>"},
         {"СведЮЛ"}},
        {"one character: no seller", [](RunKit&, BookLine& l) { l.Set(10, "7"); }, {}, {"СвПрод"}},
        {"intermediary",
         [](RunKit&, BookLine& l) { l.Set(12, "770123456703/"); },
         {"<СвПос>", "<СведИП ИННФЛ=\"770123456703\"/>"},
         {"СвПрод"}},
        {"two-digit year completed",
         [](RunKit&, BookLine& l) { l.Set(3, QString::fromUtf8("123 ОТ 05.04.21")); },
         {"НомСчФПрод=\"123\" ДатаСчФПрод=\"05.04.2021\""},
         {}},
        {"correction of the invoice",
         [](RunKit&, BookLine& l) { l.Set(4, QString::fromUtf8("2 от 06.04.2021")); },
         {"НомИспрСчФ=\"2\" ДатаИспрСчФ=\"06.04.2021\""},
         {}},
        {"1C layout splits at ;",
         [](RunKit& k, BookLine& l) {
             // With the Combined1C layout, ';' rather than " от " separates the invoice number
             // from its date in column 3.
             k.Settings.Layout = PartyIdLayout::Combined1C;
             l.Set(3, "77;07.04.2021");
         },
         {"НомСчФПрод=\"77\" ДатаСчФПрод=\"07.04.2021\""},
         {}},
        {"traceability",
         [](RunKit&, BookLine& l) {
             // Set returns the line, so calls chain; columns 16 to 19 together produce one
             // СвРегНом element.
             l.Set(16, "10714040/140917/0090376/1").Set(17, "796").Set(18, "5").Set(19, "1000");
         },
         {"<СвРегНом РегНомПросл=\"10714040/140917/0090376/1\" ОКЕИ=\"796\" КолТовПросл=\"5\" "
          "СтоимТовПросл=\"1000\"/>"},
         {}},
        {"blank traceability number",
         [](RunKit&, BookLine& l) { l.Set(16, " ").Set(17, "796"); },
         {},
         {"СвРегНом"}},
        {"additional sheet",
         [](RunKit& k, BookLine&) {
             // On an additional sheet the typed total 1000 plus the line's tax of 200.00 gives the
             // expected 1200.
             k.Settings.Kind = BookKind::AdditionalSheet;
             k.Settings.TypedTotals = {"1000"};
         },
         {"<КнПокДЛСтр ", "СумНДС=\"200.00\"", "СумНДСИтКПк=\"1000\" СумНДСИтП1Р8=\"1200\""},
         {"КнПокСтр"}},
    };
    for (const Case& c : cases) {
        RunKit kit;
        BookLine line = CleanLine(1);
        c.change(kit, line);
        kit.FillTable({line});
        const ConvertResult r = ConvertCommand(kit.Context).CreateBookFile(true);
        // ASSERT_EQ returns from the whole test, so an unsaved case also skips every case after
        // it.
        ASSERT_EQ(r.Outcome, ConvertOutcome::coSaved) << c.what;
        const QString xml = RunKit::ReadXml(r.OutputPath);
        for (const QString& p : c.present)
            EXPECT_TRUE(xml.contains(p)) << c.what << ": " << p.toStdString() << "\n"
                                         << xml.toStdString();
        for (const QString& a : c.absent)
            EXPECT_FALSE(xml.contains(a)) << c.what << ": " << a.toStdString();
    }
}

}  // namespace
}  // namespace orv
