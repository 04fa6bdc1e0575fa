/*
 * Runs PrintJob against RecordingPrinter and compares the logged calls with the expected sequence.
 * Cells of the form "x,y,text" go in through run() and come out as textOut lines; a cell that
 * cannot be drawn reaches the callback, while a failing printer call leaves run() as an Error.
 * What the job acquired is given back by release(), which the tests call separately from run().
 * The fake logs these calls before it throws, so a failed call appears in the log too. The last
 * test feeds the cell splitter and the position parser directly.
 */
#include "print_dialog/print_job.h"
#include "recording_printer.h"

#include <gtest/gtest.h>

using namespace kiv;
using kivtest::RecordingPrinter;

namespace {

// Without msb there is no overflow unit, so no column is right-aligned; drawOne passes "万" by
// default instead.
PrintJobSettings settings(const QString& face = QStringLiteral("黑体"), std::optional<QString> msb = std::nullopt)
{
    PrintJobSettings s;
    s.printer = QStringLiteral("打印机A");
    s.face = face;
    s.fontHeight = 96;
    s.orientation = DMORIENT_LANDSCAPE;
    // Differs from the portrait the fake reports for a printer whose orientation was not set, and
    // is logged as 2.
    s.msb_je = std::move(msb);
    return s;
}

struct Outcome {
    QStringList drawn;     // textOut lines
    QStringList failures;  // reasons passed for failing cells
};

// One page holding one cell in a column of that name.
Outcome drawOne(const QString& column, const QString& cell, std::optional<QString> msb = QStringLiteral("万"))
{
    RecordingPrinter printer;
    Outcome out;
    {
        // The inner scope ends the job's life before the log is read and while the printer it was
        // given still exists.
        PrintJob job(printer, settings(QStringLiteral("黑体"), std::move(msb)));
        job.run(Table::fromRows({column}, {{cell}}), [&](const QString& r) { out.failures << r; });
        job.release();
    }
    // Holds attempts as well as successes: the fake logs textOut before failingText makes it
    // throw.
    out.drawn = printer.only({"textOut"});
    return out;
}

}  // namespace

// Pins the whole log, so an added, dropped or reordered call fails the test. The orientation is
// set before the device context is created, both fonts are made once before the first page, and
// each of the three rows gets its own page. The fonts are deleted only after the context they were
// selected into. F2 is created but not selected here, since no text contains ¥.
TEST(PrintJob, CallOrderOpenOrientationDocumentPagesRelease)
{
    RecordingPrinter printer;
    {
        PrintJob job(printer, settings());
        const Table t = Table::fromRows({"收款单位"}, {{"1,2,甲"}, {"3,4,乙"}, {"5,6,丙"}});
        job.run(t, [](const QString&) { FAIL() << "no cell fails"; });
        job.release();
    }
    EXPECT_EQ(printer.log, (QStringList{"openPrinter 打印机A full", "setPageOrientation 2", "createDC 打印机A",
                                        "startDoc 打印文档", "createFont 黑体 96 400 -> F1", "selectFont F1",
                                        "createFont 宋体 96 400 -> F2",
                                        "startPage", "textOut 1 2 F1 甲", "endPage",
                                        "startPage", "textOut 3 4 F1 乙", "endPage",
                                        "startPage", "textOut 5 6 F1 丙", "endPage",
                                        "endDoc", "deleteDC", "closePrinter", "deleteFont F1", "deleteFont F2"}));
}

TEST(PrintJob, RowWithOnlySkippedCellsStillGivesABlankPage)
{
    RecordingPrinter printer;
    PrintJob job(printer, settings());
    // The first row holds an empty cell, "nan" and a cell with a single comma, none of which draws
    // or fails; its page is still started and ended.
    const Table t = Table::fromRows({"a", "b", "c"}, {{"", "nan", "1,2"}, {"1,2,x", "", ""}});
    job.run(t, [](const QString&) { FAIL(); });
    EXPECT_EQ(printer.count("startPage"), 2);
    EXPECT_EQ(printer.count("endPage"), 2);
    EXPECT_EQ(printer.only({"textOut"}), QStringList{"textOut 1 2 F1 x"});
}

// Both fonts get the height 0, and a second font is created even when the chosen face is already
// 宋体.
TEST(PrintJob, FontHeightZeroIsPassedUnchanged)
{
    RecordingPrinter printer;
    PrintJobSettings s = settings(QStringLiteral("宋体"));
    s.fontHeight = 0;
    PrintJob job(printer, s);
    job.run(Table::fromRows({"a"}, {{"1,2,x"}}), [](const QString&) {});
    EXPECT_EQ(printer.only({"createFont"}),
              (QStringList{"createFont 宋体 0 400 -> F1", "createFont 宋体 0 400 -> F2"}));
}

struct CellCase {
    // Becomes the last part of the test's name, so it must be unique in the list and made of
    // letters and digits.
    const char* name;
    const char* column;
    const char* cell;
    // An empty list means the cell is skipped silently: no textOut and no reported failure.
    QStringList drawn;
};

// gtest finds this by argument-dependent lookup and shows the case's name rather than the bytes of
// the struct.
void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class CellDrawing : public ::testing::TestWithParam<CellCase> {};

// In an overflow column X is where the last character starts, so the text moves left by the width
// of what precedes it. For 壹拾贰万 that is three characters of 13, and 500 - 39 = 461. For ¥12 it is
// 10 + 13 = 23, giving 477 for the sign and 477 + 10 = 487 for the digits. In other columns the
// sign stays at X and only the digits shift by its width.
TEST_P(CellDrawing, DrawsAtThePositionInTheRightFont)
{
    const CellCase c = GetParam();
    const Outcome out = drawOne(QString::fromUtf8(c.column), QString::fromUtf8(c.cell));
    EXPECT_TRUE(out.failures.isEmpty()) << out.failures.join("; ").toStdString();
    EXPECT_EQ(out.drawn, c.drawn);
}

// F1 is the chosen font (黑体, 13 px a character in the fake), F2 the sign font (宋体, 10 px);
// the overflow unit is "万".
INSTANTIATE_TEST_SUITE_P(
    Cells, CellDrawing,
    ::testing::Values(
        CellCase{"PlainText", "收款单位", "120,340,收款单位", {"textOut 120 340 F1 收款单位"}},
        CellCase{"FurtherCommasBelongToTheText", "金额", "120,340,1,000.00", {"textOut 120 340 F1 1,000.00"}},
        CellCase{"SignedPositions", "金额", "+12,-3,x", {"textOut 12 -3 F1 x"}},
        CellCase{"EmptyTextDrawsNothing", "用途", "120,340,", {}},
        CellCase{"OneCommaSkipped", "用途", "120,340", {}},
        CellCase{"NanSkipped", "用途", "nan", {}},
        CellCase{"EmptySkipped", "用途", "", {}},
        // ¥12: moved left by ¥ (sign font) + 1 (chosen font) = 23, so "2" starts at 500.
        CellCase{"OverflowSignAndDigits", "万", "500,60,¥12", {"textOut 477 60 F2 ¥", "textOut 487 60 F1 12"}},
        CellCase{"OverflowSignAloneNotMoved", "万", "500,60,¥", {"textOut 500 60 F2 ¥"}},
        CellCase{"OverflowCapitalsMoved", "万", "500,60,壹拾贰万", {"textOut 461 60 F1 壹拾贰万"}},
        CellCase{"EveryOverflowGroupColumnMoved", "万_2", "500,60,¥12", {"textOut 477 60 F2 ¥", "textOut 487 60 F1 12"}},
        CellCase{"SignInOtherColumnNotMoved", "元", "300,60,¥5", {"textOut 300 60 F2 ¥", "textOut 310 60 F1 5"}}),
    [](const ::testing::TestParamInfo<CellCase>& i) { return std::string(i.param.name); });

// The sign still takes its own font and pushes the digits right by its 10 pixels, from 500 to 510;
// only the shift to the left depends on the unit.
TEST(PrintJob, WithoutOverflowUnitNothingIsRightAligned)
{
    const Outcome out = drawOne(QStringLiteral("万"), QStringLiteral("500,60,¥12"), std::nullopt);
    EXPECT_EQ(out.drawn, (QStringList{"textOut 500 60 F2 ¥", "textOut 510 60 F1 12"}));
}

TEST(PrintJob, FailingCellIsReportedAndTheNextOneDrawn)
{
    RecordingPrinter printer;
    printer.failingText = QStringLiteral("坏");
    QStringList failures;
    PrintJob job(printer, settings());
    // The first cell fails on X, the second in the drawing call and the fourth on Y, so only the
    // second failure leaves a textOut line.
    const Table t = Table::fromRows({"a", "b", "c", "d"}, {{"12a,340,x", "1,2,坏", "3,4,好", "5,6.5,y"}});
    job.run(t, [&](const QString& r) { failures << r; });
    // Stops the test here on a wrong count, because the lines below index into the list.
    ASSERT_EQ(failures.size(), 3);
    EXPECT_TRUE(failures[0].contains("12a")) << failures[0].toStdString();
    EXPECT_EQ(failures[1], QStringLiteral("绘制失败"));
    EXPECT_TRUE(failures[2].contains("6.5")) << failures[2].toStdString();
    EXPECT_EQ(printer.only({"textOut"}), (QStringList{"textOut 1 2 F1 坏", "textOut 3 4 F1 好"}));
    // Failing cells do not end the job: the document is still closed normally.
    EXPECT_EQ(printer.count("endDoc"), 1);
}

TEST(PrintJob, AlignmentThatMovesAPositionPastTheDeviceRangeFailsTheCell)
{
    // The overflow box moves X left by its prefix, a sign moves the rest right: near the
    // ends of the range that leaves what TextOut can take.
    const std::pair<const char*, const char*> cells[] = {{"万", "-2147483647,60,¥12"}, {"元", "2147483647,60,¥5"}};
    // For 万 the prefix ¥1 is 23 wide, so X would become -2147483670. For 元 the sign fits at
    // 2147483647, but the digits would need 2147483657. Both lie outside 32 bits, hence one
    // failure each.
    for (const auto& [column, cell] : cells) {
        SCOPED_TRACE(cell);
        const Outcome out = drawOne(QString::fromUtf8(column), QString::fromUtf8(cell));
        EXPECT_EQ(out.failures.size(), 1);
        EXPECT_TRUE(out.failures.value(0).contains(QStringLiteral("超出打印机的坐标范围")))
            << out.failures.value(0).toStdString();
        for (const QString& line : out.drawn) {
            // Read as 64 bits so that qAbs also works for -2147483648, whose magnitude does not
            // fit an int and would fail the limit below.
            const qint64 x = line.section(' ', 1, 1).toLongLong();
            EXPECT_LE(qAbs(x), 2147483647) << line.toStdString();
        }
    }
}

TEST(PrintJob, AFailureEndsTheJobAndReleasesOnlyWhatWasMade)
{
    struct Case {
        const char* failingCall;
        QStringList releaseCalls;
    };
    // Each list names what existed when the call failed. A failing createFont leaves no font to
    // delete, while at startPage both fonts have been made.
    const Case cases[] = {
        {"openPrinter", {}},
        {"setPageOrientation", {"closePrinter"}},
        {"createDC", {"closePrinter"}},
        {"startDoc", {"deleteDC", "closePrinter"}},
        {"createFont", {"deleteDC", "closePrinter"}},
        {"startPage", {"deleteDC", "closePrinter", "deleteFont F1", "deleteFont F2"}},
        {"endDoc", {"deleteDC", "closePrinter", "deleteFont F1", "deleteFont F2"}},
    };
    for (const Case& c : cases) {
        RecordingPrinter printer;
        printer.failing.insert(QString::fromUtf8(c.failingCall));
        PrintJob job(printer, settings());
        EXPECT_THROW(job.run(Table::fromRows({"a"}, {{"1,2,x"}}), [](const QString&) {}), Error) << c.failingCall;
        // The failed call is already logged, so the part of the log after this point holds only
        // what release() does.
        const int before = printer.log.size();
        job.release();
        EXPECT_EQ(printer.log.mid(before), c.releaseCalls) << c.failingCall;
        // The single endDoc is the failing call itself; after an earlier failure the document is
        // not ended.
        EXPECT_EQ(printer.count("endDoc"), QString(c.failingCall) == "endDoc" ? 1 : 0) << c.failingCall;
    }
}

TEST(PrintJob, ReleaseTriesEveryStepAndReportsTheFirstFailure)
{
    RecordingPrinter printer;
    // Failures go by call name, so deleteFont throws for F1 and again for F2, yet both are still
    // attempted.
    printer.failing = {QStringLiteral("deleteDC"), QStringLiteral("deleteFont")};
    PrintJob job(printer, settings());
    job.run(Table::fromRows({"a"}, {{"1,2,x"}}), [](const QString&) {});
    const int before = printer.log.size();
    try {
        job.release();
        FAIL() << "release should report the failure";
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("deleteDC 失败"));
    }
    EXPECT_EQ(printer.log.mid(before), (QStringList{"deleteDC", "closePrinter", "deleteFont F1", "deleteFont F2"}));
    // Nothing is released twice.
    job.release();
    // The four steps were logged once; the second release() adds nothing, even for the steps that
    // failed, and does not throw again.
    EXPECT_EQ(printer.log.size(), before + 4);
}

TEST(PrintCell, SplitsAtTheFirstTwoCommas)
{
    const auto p = splitPrintCell(QStringLiteral("1,2,a,b"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->x, "1");
    EXPECT_EQ(p->y, "2");
    EXPECT_EQ(p->text, "a,b");
    EXPECT_FALSE(splitPrintCell(QString()));  // a missing value reads "nan"
    EXPECT_EQ(parseDevicePosition(QStringLiteral("-15")), -15);
    // Nothing is trimmed or rounded: a leading space and a decimal point are refused, as is a sign
    // without digits.
    for (const char* bad : {"", "-", "1.5", " 1", "12a", "99999999999"})
        EXPECT_THROW(parseDevicePosition(QString::fromUtf8(bad)), Error) << bad;
    struct Case {
        const char* text;
        const char* reason;
    };
    // The range is symmetric, so -2147483648 is refused although an int can hold it. A number too
    // long even for 64 bits must still be reported as out of range, not as a non-integer.
    const Case reasons[] = {
        {"12a", "坐标“12a”不是整数"},
        {"", "坐标“”不是整数"},
        {"2147483648", "坐标“2147483648”超出打印机的坐标范围"},
        {"-2147483648", "坐标“-2147483648”超出打印机的坐标范围"},
        {"99999999999999999999999", "坐标“99999999999999999999999”超出打印机的坐标范围"},
    };
    for (const Case& c : reasons) {
        try {
            parseDevicePosition(QString::fromUtf8(c.text));
            ADD_FAILURE() << c.text << " was read";
        } catch (const Error& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.reason));
        }
    }
    EXPECT_EQ(parseDevicePosition(QStringLiteral("2147483647")), 2147483647);
    EXPECT_EQ(parseDevicePosition(QStringLiteral("-2147483647")), -2147483647);
    // Digits count by their value, outside the Basic Multilingual Plane too.
    EXPECT_EQ(parseDevicePosition(QString::fromUtf8("１２")), 12);
    // These are the mathematical bold digits one and two. Each takes two UTF-16 units in a
    // QString, so reading it one QChar at a time would see surrogates and no digits.
    EXPECT_EQ(parseDevicePosition(QString::fromUtf8("\U0001D7CF\U0001D7D0")), 12);
}
