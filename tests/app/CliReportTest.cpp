// orvenda-cli convert --report: the problems of the run as JSON, matching the log line for
// line, in a file (written whole or not at all) or on standard output.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <map>

#include "CliRunKit.h"

namespace {

using orv::test::CliRun;
using orv::test::RunCli;

const QString kExamples = QStringLiteral(ORVENDA_FIXTURES_DIR "/../../examples/");

QStringList ConvertArgs(const QString& aBook, const QString& aOut) {
    return {"convert", "--inn",  "7799000005", "--kpp", "779901001", "--mri",
            "7700",    "--ifns", "7701",       aBook,   aOut};
}

QJsonObject ParseReport(const QByteArray& aJson) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(aJson, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(doc.isObject());
    return doc.object();
}

// Every problem's message is the log line it names; the counts agree with the verdict.
void ExpectReportMatchesLog(const QJsonObject& aReport, const QString& aLog) {
    const QStringList log = aLog.split('\n', Qt::SkipEmptyParts);
    const QJsonArray problems = aReport["problems"].toArray();
    int counted = 0, warnings = 0;
    for (const QJsonValue& v : problems) {
        const QJsonObject p = v.toObject();
        const int at = p["logLine"].toInt(-1);
        ASSERT_TRUE(at >= 0 && at < log.size()) << at;
        EXPECT_EQ(p["message"].toString(), log[at]);
        counted += p["counted"].toInt();
        if (p["warning"].toBool()) ++warnings;
    }
    EXPECT_EQ(aReport["errors"].toInt(), counted);
    EXPECT_EQ(aReport["warnings"].toInt(), warnings);
}

// The 1C book read in the other layout: no invoice number on any line (two problems each,
// column 3), and the payment documents of lines 7, 9 and 14 without their numbers (column 7,
// listed as well although those lines already failed); no file.
TEST(CliReport, FileMatchesTheLogLineForLine) {
    QTemporaryDir dir;
    const QString book = kExamples + "purchase-book-1c.xls";
    const QString report = dir.filePath("report.json");
    const CliRun r = RunCli(ConvertArgs(book, dir.path()) << "--report" << report);
    EXPECT_EQ(r.Exit, 1) << r.Err.toStdString();
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject json = ParseReport(f.readAll());
    EXPECT_EQ(json["source"].toString(), book);
    EXPECT_EQ(json["outcome"].toString(), QStringLiteral("not-saved"));
    EXPECT_FALSE(json.contains("output"));
    // Each line's invoice number (2 problems, 1 counted); lines 7, 9 and 14 also a payment
    // document without its number (2 counted), said once though each has two.
    EXPECT_EQ(json["errors"].toInt(), 21);
    const QJsonArray problems = json["problems"].toArray();
    ASSERT_EQ(problems.size(), 33);
    std::map<int, int> column3, column7;  // problems per book line
    for (const QJsonValue& v : problems) {
        const QJsonObject p = v.toObject();
        const int line = p["line"].toInt(-1);
        EXPECT_EQ(p["lineNo"].toString(), QString::number(line + 1));
        EXPECT_EQ(p["sheetRow"].toInt(), line + 7);  // title rows, a blank row, two header rows
        EXPECT_FALSE(p["warning"].toBool());
        if (p["columns"].toArray() == QJsonArray{3}) ++column3[line];
        if (p["columns"].toArray() == QJsonArray{7}) ++column7[line];
    }
    EXPECT_EQ(column3.size(), 15u);
    for (const auto& [line, count] : column3) EXPECT_EQ(count, 2) << line;
    EXPECT_EQ(column7, (std::map<int, int>{{6, 1}, {8, 1}, {13, 1}}));
    const QJsonObject first = problems[0].toObject();
    EXPECT_EQ(first["message"].toString(), QString::fromUtf8("№1: Значение не заполнено"));
    EXPECT_EQ(first["counted"].toInt(), 1);
    EXPECT_EQ(problems[1].toObject()["counted"].toInt(), 0);  // the line that explains it
    ExpectReportMatchesLog(json, r.Out);
    // Written through a temporary name: the folder holds the report alone.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"report.json"});
}

// "--report -": standard output is the JSON alone, the log goes to standard error.
TEST(CliReport, StandardOutputHoldsTheJsonAlone) {
    QTemporaryDir dir;
    const CliRun r =
        RunCli(ConvertArgs(kExamples + "purchase-book-1c.xls", dir.path()) << "--report"
                                                                           << "-");
    EXPECT_EQ(r.Exit, 1);
    const QJsonObject json = ParseReport(r.Out.toUtf8());
    EXPECT_EQ(json["problems"].toArray().size(), 33);
    EXPECT_TRUE(r.Err.contains(QString::fromUtf8("XML файл не сформирован")));
    ExpectReportMatchesLog(json, r.Err);
}

TEST(CliReport, VerdictOfOtherOutcomes) {
    QTemporaryDir dir;
    const QString report = dir.filePath("r.json");
    auto read = [&report] {
        QFile f(report);
        return f.open(QIODevice::ReadOnly) ? ParseReport(f.readAll()) : QJsonObject();
    };

    // Saved: the path of the file, no problems.
    const CliRun saved =
        RunCli(ConvertArgs(kExamples + "purchase-book.xls", dir.path()) << "--report" << report);
    ASSERT_EQ(saved.Exit, 0) << saved.Out.toStdString();
    QJsonObject json = read();
    EXPECT_EQ(json["outcome"].toString(), QStringLiteral("saved"));
    EXPECT_TRUE(QFile::exists(json["output"].toString()))
        << json["output"].toString().toStdString();
    EXPECT_TRUE(json["problems"].toArray().isEmpty());
    EXPECT_EQ(json["errors"].toInt(), 0);

    // An input the window refuses: the message box text.
    const CliRun rejected = RunCli({"convert", "--kpp", "779901001", "--report", report,
                                    kExamples + "purchase-book.xls", dir.path()});
    EXPECT_EQ(rejected.Exit, 2);
    json = read();
    EXPECT_EQ(json["outcome"].toString(), QStringLiteral("rejected"));
    EXPECT_TRUE(
        json["message"].toString().startsWith(QString::fromUtf8("Пожалуйста, укажите ИНН!")));

    // A folder that does not exist: no report, said on standard error.
    const CliRun nowhere = RunCli(ConvertArgs(kExamples + "purchase-book.xls", dir.path())
                                  << "--report" << dir.filePath("no/such/r.json"));
    EXPECT_EQ(nowhere.Exit, 1);
    EXPECT_TRUE(nowhere.Err.contains("could not be written")) << nowhere.Err.toStdString();
}

}  // namespace
