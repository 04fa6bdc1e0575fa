/*
 * Writes tables with writeXlsx and checks the files from three sides: read back with
 * readXlsxFirstSheet, looked at as raw XML parts, and opened by openpyxl after an export from a
 * table view. elementsIn and childrenOf turn a part into lists in document order, so an index
 * found in one part can be looked up in another. Other tests cover failed writes, which must leave
 * what was at the path, a C locale with a decimal comma, and the adding of the file extension.
 */
#include "platform/xlsx.h"
#include "tables/error.h"

#include "decimal_comma.h"
#include "openpyxl_python.h"
#include "scripted_dialogs.h"
#include "test_paths.h"
#include "test_xlsx_package.h"

#include "tables/table_export.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTableWidget>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using kiv::readXlsxFirstSheet;
using kiv::writeXlsx;
using Rows = QVector<QStringList>;

namespace {

TEST(XlsxWriter, RoundTripKeepsEveryTextAsWritten)
{
    // The texts are ones a spreadsheet might reinterpret: a number with leading zeros, an
    // exponent, a formula, a boolean. XML 1.0 cannot hold the control character 01, so it has to
    // travel in escaped form. A text that already looks like an escape, such as _x0041_, needs its
    // underscore escaped too, or it would come back as A.
    kivtest::ScopedWorkDir dir;
    const QStringList headers{"编号", "金额", "日期", "备注"};
    Rows rows{{"0012", "1234.50", "2024-03-14", "  两端有空格  "},
              {"1e5", "", "TRUE", "第一行\n第二行"},
              {"", "-0", "=1+1", "ctrl\x01 & <tag>"},
              {"_x0041_", "a_x000D_b", "_x_x005F_", "_x12_"},
              {"", "", "", ""}};
    for (int i = 0; i < 3000; ++i)
        rows.push_back({QString::number(i), QStringLiteral("张三%1").arg(i), "", "x"});
    const QString path = dir.file("导出.xlsx");
    writeXlsx(path, headers, rows);

    // The headers come back as an ordinary first row. The blank row before the 3000 numbered ones
    // must return as well, or the rows after it would move up.
    Rows expected{headers};
    expected += rows;
    EXPECT_EQ(readXlsxFirstSheet(path), expected);
}

TEST(XlsxWriter, HeaderOnlyWhenThereAreNoRows)
{
    kivtest::ScopedWorkDir dir;
    writeXlsx(dir.file("h.xlsx"), {"a", "b"}, {});
    EXPECT_EQ(readXlsxFirstSheet(dir.file("h.xlsx")), (Rows{{"a", "b"}}));
}

// The attributes of each element named `element` inside `container`, in order.
QVector<QXmlStreamAttributes> elementsIn(const QByteArray& xml, const QString& container, const QString& element)
{
    QVector<QXmlStreamAttributes> out;
    QXmlStreamReader r(xml);
    bool inside = false;
    // An element counts at any depth inside the container, which is how c is found in sheetData
    // although a row lies between them. atEnd is also true after a parse error, so broken XML ends
    // the loop with what was collected so far.
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == container)
            inside = true;
        else if (r.isEndElement() && r.name() == container)
            inside = false;
        else if (inside && r.isStartElement() && r.name() == element)
            out.push_back(r.attributes());
    }
    return out;
}

// The child elements of each `element` inside `container`: child name -> its attributes.
QVector<QMap<QString, QXmlStreamAttributes>> childrenOf(const QByteArray& xml, const QString& container,
                                                       const QString& element)
{
    QVector<QMap<QString, QXmlStreamAttributes>> out;
    QXmlStreamReader r(xml);
    int depth = 0;  // 1 inside container, 2 inside element
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (depth == 0 && r.name() == container)
                depth = 1;
            else if (depth == 1 && r.name() == element) {
                depth = 2;
                // Added even when the element turns out to have no children, so that positions in
                // the result match ids such as fontId and borderId.
                out.push_back({});
            } else if (depth >= 2) {
                // Only direct children are recorded; deeper elements just raise the depth, and
                // their end tags lower it again. When a child name occurs twice, the last one
                // stays.
                if (depth == 2)
                    out.back().insert(r.name().toString(), r.attributes());
                ++depth;
            }
        } else if (r.isEndElement()) {
            if (depth == 1 && r.name() == container)
                depth = 0;
            else if (depth >= 2)
                --depth;
        }
    }
    return out;
}

TEST(XlsxWriter, HeaderCellsAreBoldBorderedCentredTopAndDataCellsPlainText)
{
    kivtest::ScopedWorkDir dir;
    const QString path = dir.file("f.xlsx");
    writeXlsx(path, {"编号", ""}, {{"12", "x"}});

    const QByteArray workbook = kivtest::readZipPart(path, "xl/workbook.xml");
    const auto sheets = elementsIn(workbook, "sheets", "sheet");
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].value("name"), QStringLiteral("Sheet1"));

    const QByteArray sheet = kivtest::readZipPart(path, "xl/worksheets/sheet1.xml");
    const auto cells = elementsIn(sheet, "sheetData", "c");
    ASSERT_EQ(cells.size(), 4);
    // A view into the strings held by cells, so cells must live as long as it is used.
    const QStringRef headerStyle = cells[0].value("s");
    ASSERT_FALSE(headerStyle.isEmpty());
    EXPECT_EQ(cells[1].value("s"), headerStyle);  // an empty header still carries the format
    for (int i = 2; i < 4; ++i) {
        EXPECT_EQ(cells[i].value("t"), QStringLiteral("s")) << "data cells are strings, \"12\" too";
        // A missing style and style 0 both mean the default format.
        EXPECT_TRUE(cells[i].value("s").isEmpty() || cells[i].value("s") == QStringLiteral("0"));
    }

    const QByteArray styles = kivtest::readZipPart(path, "xl/styles.xml");
    const auto xfs = elementsIn(styles, "cellXfs", "xf");
    // The cell's s is an index into cellXfs, and that entry's fontId and borderId are indexes into
    // fonts and borders. A missing id converts to 0, the first entry. The size checks come before
    // the lookups because an index out of range would stop the whole test program.
    const int xf = headerStyle.toInt();
    ASSERT_LT(xf, xfs.size());
    const auto fonts = childrenOf(styles, "fonts", "font");
    const auto borders = childrenOf(styles, "borders", "border");
    const auto xfChildren = childrenOf(styles, "cellXfs", "xf");
    const int font = xfs[xf].value("fontId").toInt();
    const int border = xfs[xf].value("borderId").toInt();
    ASSERT_LT(font, fonts.size());
    ASSERT_LT(border, borders.size());
    EXPECT_TRUE(fonts[font].contains("b"));
    for (const char* side : {"left", "right", "top", "bottom"})
        EXPECT_EQ(borders[border].value(side).value("style"), QStringLiteral("thin")) << side;
    const QXmlStreamAttributes alignment = xfChildren[xf].value("alignment");
    EXPECT_EQ(alignment.value("horizontal"), QStringLiteral("center"));
    EXPECT_EQ(alignment.value("vertical"), QStringLiteral("top"));
}

// Hidden files are listed too, so a leftover temporary file whose name starts with a dot is also
// seen.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(XlsxWriter, AFailedWriteThrowsAndLeavesTheOldFile)
{
    kivtest::ScopedWorkDir dir;
    const QString path = dir.file("old.xlsx");
    writeXlsx(path, {"a"}, {{"old"}});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();

    // More than a cell can hold: libxlsxwriter refuses it.
    try {
        // A cell holds at most 32,767 characters.
        writeXlsx(path, {"a"}, {{QString(40000, QLatin1Char('x'))}});
        FAIL() << "no error";
    } catch (const kiv::Error& e) {
        EXPECT_TRUE(e.message().contains(path)) << e.what();
    }
    // Opens the path anew, so it reads whatever file is there after the failed write.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_EQ(filesIn(dir.path()), QStringList{"old.xlsx"});  // no temporary file left behind
}

TEST(XlsxWriter, UnwritablePlacesThrowNamingThePath)
{
    kivtest::ScopedWorkDir dir;
    QDir(dir.path()).mkdir("folder");
    // The first path has no parent folder; the second is itself an existing folder.
    for (const QString& path : {dir.file("no/such/folder/x.xlsx"), dir.file("folder")}) {
        SCOPED_TRACE(path.toStdString());
        try {
            writeXlsx(path, {"a"}, {{"1"}});
            FAIL() << "no error";
        } catch (const kiv::Error& e) {
            EXPECT_TRUE(e.message().contains(path)) << e.what();
        }
    }
    // The failed write must not have put a file in the folder's place.
    EXPECT_TRUE(QFileInfo(dir.file("folder")).isDir());
}

// libxlsxwriter prints the page margins with printf, which follows the C library's locale.
using XlsxWriterUnderADecimalComma = kivtest::DecimalCommaLocale;

TEST_F(XlsxWriterUnderADecimalComma, PageMarginsAreWrittenWithAPoint)
{
    kivtest::ScopedWorkDir dir;
    const QString path = dir.file("m.xlsx");
    writeXlsx(path, {"金额"}, {{"1,234.50"}});
    const auto margins = elementsIn(kivtest::readZipPart(path, "xl/worksheets/sheet1.xml"), "worksheet", "pageMargins");
    ASSERT_EQ(margins.size(), 1);
    QStringList written;
    for (const QXmlStreamAttribute& a : margins[0]) written << a.name() + "=" + a.value();
    // One comparison checks the six margins with their order. Written under the comma locale, the
    // first would read left=0,7.
    EXPECT_EQ(written.join(" ").toStdString(), "left=0.7 right=0.7 top=0.75 bottom=0.75 header=0.3 footer=0.3");
    EXPECT_STREQ(std::localeconv()->decimal_point, ",") << "the caller's locale was not given back";
}

TEST_F(XlsxWriterUnderADecimalComma, AnExportedViewOpensInOpenpyxl)
{
    const QString python = kivtest::pythonWithOpenpyxl();
    if (python.isEmpty())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    kivtest::ScopedWorkDir dir;
    kivtest::ScriptedDialogs dialogs;
    QTableWidget view(1, 2);
    view.setHorizontalHeaderLabels({"金额", "日期"});
    view.setItem(0, 0, new QTableWidgetItem("1,234.50"));
    view.setItem(0, 1, new QTableWidgetItem("2024-03-14"));
    const QString path = dir.file("导出.xlsx");
    // Queued before the export, which asks for the file name through a dialog and would otherwise
    // find no answer.
    dialogs.fileAnswers << path;
    kiv::bgk_to_excel(nullptr, &view, "开票数据");
    ASSERT_EQ(dialogs.messageTexts(), QStringList{"导出数据已保存！"});

    QProcess py;
    // The script writes UTF-8 bytes straight to the output buffer, so the result does not depend
    // on the encoding Python picks for its standard output.
    py.start(python, {"-c",
                      "import sys, json, openpyxl\n"
                      "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                      "sys.stdout.buffer.write(json.dumps([ws.page_margins.left, [list(r) for r in ws.iter_rows(values_only=True)]],"
                      " ensure_ascii=False).encode())",
                      path});
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    // The margin is a JSON number while 1,234.50 is a quoted string: the amount was stored as
    // text, with its comma and both decimals.
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).toStdString(), R"([0.7, [["金额", "日期"], ["1,234.50", "2024-03-14"]]])");
}

// Just the ending counts, in either letter case. Another extension is kept and .xlsx put after it,
// so a.xls becomes a.xls.xlsx, and an .xlsx in the middle of a name does not count.
TEST(XlsxWriter, XlsxExtensionIsAddedOnlyWhenMissing)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"a", "a.xlsx"}, {"a.xlsx", "a.xlsx"}, {"a.XLSX", "a.XLSX"}, {"a.xls", "a.xls.xlsx"},
                 {"数据.xlsx.bak", "数据.xlsx.bak.xlsx"}};
    for (const auto& c : cases)
        EXPECT_EQ(kiv::withXlsxExtension(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

}  // namespace
