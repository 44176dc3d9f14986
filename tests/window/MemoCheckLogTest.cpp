/*
 * Checks that MemoCheckLog works on the lines of the QPlainTextEdit it wraps. On an empty log,
 * ReplaceLast and ExtendLast each add the first line, and the memo's text is the lines joined by
 * line breaks.
 */
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include "WindowTestEnv.h"
#include "app/window/MemoCheckLog.h"

namespace orv {
namespace {

TEST(MemoCheckLog, OperationsActOnTheMemoLines) {
    QPlainTextEdit memo;
    MemoCheckLog log(memo);
    EXPECT_EQ(log.Count(), 0);
    log.ReplaceLast("replaced into empty");
    EXPECT_EQ(log.Lines(), QStringList{"replaced into empty"});
    log.Clear();
    log.ExtendLast("extended into empty");
    EXPECT_EQ(log.Lines(), QStringList{"extended into empty"});
    log.Clear();
    EXPECT_EQ(log.Count(), 0);
    EXPECT_TRUE(memo.toPlainText().isEmpty());

    log.Append("");  // an empty line still counts
    EXPECT_EQ(log.Count(), 1);
    log.Append(QString::fromUtf8("№1: ошибка"));
    log.Append("reading 10%");
    // Overwrites the progress line in place, so the count stays at three.
    log.ReplaceLast("reading 20%");
    log.ExtendLast(" done");
    EXPECT_EQ(log.Count(), 3);
    EXPECT_EQ(log.Lines(), (QStringList{"", QString::fromUtf8("№1: ошибка"), "reading 20% done"}));
    EXPECT_EQ(memo.toPlainText(), QString::fromUtf8("\n№1: ошибка\nreading 20% done"));
}

}  // namespace
}  // namespace orv
