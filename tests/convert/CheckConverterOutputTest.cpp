// Files made by the conversion run pass the check of their book kind.
#include <gtest/gtest.h>

#include "support/ConvertTestKit.h"
#include "convert/CheckCommand.h"
#include "support/CaseNames.h"

namespace orv {
namespace {

using test::BookLine;
using test::CleanLine;

// Lines that use every part of a book line the writer knows.
std::vector<BookLine> FullBook() {
    return {
        CleanLine(1)
            .Set(7, QString::fromUtf8("15 от 01.02.21, 16 от 02.02.2021"))
            .Set(8, "06.04.2021")
            .Set(10, "7701234560/770101001")
            .Set(12, "500100732259")
            .Set(13, "643")
            .Set(16, "10702020/060520/0013422/1")
            .Set(17, "796")
            .Set(18, "5")
            .Set(19, "1000"),
        CleanLine(2)
            .Set(2, "06")
            .Set(4, QString::fromUtf8("2 от 03.03.2024"))
            .Set(5, QString::fromUtf8("7 от 01.03.2024"))
            .Set(6, QString::fromUtf8("1 от 02.03.2024")),
        CleanLine(3).Set(2, "01;02").Set(10, "7701234560;770101001"),
    };
}

class CheckConverterOutput : public ::testing::TestWithParam<BookKind> {};

// Writes the full book with the kit's settings and checks the file against the schema of its
// kind; the check's log lines are left in *aLog.
void SaveAndCheck(test::RunKit& aKit, BookKind aKind, MemoryCheckLog* aLog) {
    aKit.Settings.Kind = aKind;
    aKit.FillTable(FullBook());
    ConvertCommand command(aKit.Context);
    const ConvertResult result = command.CreateBookFile(false);
    ASSERT_EQ(result.Outcome, ConvertOutcome::coSaved) << aKit.Log.Lines().join('\n').toStdString();
    EXPECT_TRUE(CheckXmlValid(*aLog, aKind, result.OutputPath))
        << aLog->Lines().join('\n').toStdString();
}

TEST_P(CheckConverterOutput, CleanBookIsValid) {
    test::RunKit kit;
    kit.Settings.TypedTotals = {"1000"};
    MemoryCheckLog log;
    SaveAndCheck(kit, GetParam(), &log);
    EXPECT_EQ(log.Lines().value(1), QStringLiteral("Проверка завершена: ошибок нет!"));
}

TEST_P(CheckConverterOutput, CorrectionWhoseEarlierDataAreCurrentIsValid) {
    test::RunKit kit;
    kit.Settings.CorrectionNumber = "2";
    kit.Settings.LastActual = true;
    MemoryCheckLog log;
    SaveAndCheck(kit, GetParam(), &log);
}

INSTANTIATE_TEST_SUITE_P(BothKinds, CheckConverterOutput,
                         ::testing::Values(BookKind::PurchaseBook, BookKind::AdditionalSheet),
                         test::NameFromPrint());

}  // namespace
}  // namespace orv
