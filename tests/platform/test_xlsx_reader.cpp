/*
 * Checks readXlsxFirstSheet by comparing the rows it returns, as text, with expected tables, or by
 * checking the kiv::Error it throws. Stored workbooks come from the fixture folder. The other
 * packages mostly start as the part map from minimalXlsx, which a test edits by part name before
 * writeZip turns it into a file in a temporary directory. Tests that expect rows, and those that
 * set limits, go through readParts. The hostile cases write their own file because they need its
 * path to check the message. Three tables of cases drive parameterized suites, and single tests
 * cover sheet selection, styles, encodings and size limits.
 */
#include "platform/xlsx.h"
#include "platform/error.h"

#include "param_names.h"
#include "test_paths.h"
#include "test_xlsx_package.h"

#include <QFile>
#include <gtest/gtest.h>

using kiv::readXlsxFirstSheet;
using kivtest::minimalXlsx;
using kivtest::XlsxParts;
using Rows = QVector<QStringList>;

namespace {

// The file is a name below the xlsx/ fixture folder, and the rows are what the reader must return
// for it, blank cells included.
struct FixtureCase {
    const char* file;
    Rows rows;
};

// gtest finds this by argument-dependent lookup and prints it when a case fails; without it the
// report would show the raw bytes of the struct.
void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file; }

class FixtureWorkbook : public testing::TestWithParam<FixtureCase> {};

// Short rows are padded with empty strings to the width of the widest one, and a blank row between
// filled ones keeps its place. The expected 1900-02-29 is no real calendar day: Excel's 1900 date
// system counts it as serial 60, so 1900-03-01 is 61. A QDate cannot hold that day, so code that
// formats serials through QDate alone would lose this row.
const FixtureCase kFixtures[] = {
    {"openpyxl_values.xlsx",
     {{"编号", "名称", "金额", "备注"},
      {"0012", "12", "0.1", "1234.5"},
      {"100000000000000000000", "0.00000015", "-3", "123456789012345"},
      {"TRUE", "FALSE", "  两端有空格  ", " lead"},
      {"", "", "", ""},
      {"x", "", "z", ""},
      {"第一行\n第二行", "", "", ""}}},
    {"openpyxl_dates.xlsx",
     {{"2024-03-14 09:26:53"},
      {"2024-03-14 00:00:00"},
      {"2023-12-31 13:05:09"},
      {"2024-01-02 00:00:00"},
      {"1900-02-28 00:00:00"},
      {"1900-03-01 00:00:00"},
      {"1900-02-29 00:00:00"},
      {"1234.5"},
      {"7"},
      {"2.25"}}},
    {"openpyxl_1904.xlsx", {{"2024-03-14 09:26:53", "1"}, {"1904-01-01 00:00:00", ""}}},
    {"libreoffice_strings.xlsx",
     {{"户名", "账号", "金额"},
      {"普通加粗文字", "0012", "1234.5"},
      {"abcd", "#DIV/0!", "2024-03-14 00:00:00"},
      {"東京", "", "  两端有空格  "},
      {"户名", "0.1", ""}}},
};

TEST_P(FixtureWorkbook, ReadsTheFirstSheetExactly)
{
    const FixtureCase& c = GetParam();
    // Comparing whole vectors checks the row count, the row widths and the text of each cell at
    // once.
    EXPECT_EQ(readXlsxFirstSheet(kivtest::testFixture(QStringLiteral("xlsx/") + c.file)), c.rows);
}

// gtest takes only letters, digits and underscores in a test name, and these file names have a
// dot, so the name goes through caseName.
INSTANTIATE_TEST_SUITE_P(Xlsx, FixtureWorkbook, testing::ValuesIn(kFixtures),
                         [](const testing::TestParamInfo<FixtureCase>& i) { return kivtest::caseName(i.index, i.param.file); });

// Packs the parts into a temporary file and reads it back. Errors thrown by the reader pass
// through to the caller, which is what the limit tests catch.
Rows readParts(const XlsxParts& parts, const kiv::XlsxLimits& limits = kiv::XlsxLimits())
{
    kivtest::ScopedWorkDir dir;
    const QString path = dir.file("t.xlsx");
    // An ASSERT_ macro needs a function that returns void, so a failed write is recorded here and
    // the read still runs.
    EXPECT_TRUE(kivtest::writeZip(path, parts));
    return readXlsxFirstSheet(path, limits);
}

const QByteArray kWorksheetRel =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";

// The name becomes the gtest name as it stands, so it must be unique and free of punctuation. The
// sheet data is the XML of the rows alone. Cells with t="s" index the shared strings of
// minimalXlsx, where 0 reads as s0 and 1 as s1.
struct LayoutCase {
    const char* name;
    QByteArray sheetData;
    Rows rows;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class CellPlacement : public testing::TestWithParam<LayoutCase> {};

// A cell without a reference goes one column right of the previous cell, and a row without a
// number goes below the previous row. In the first case a is in A1, s1 in C1, so 4 lands in D1;
// the next row's 5 lands in A2 and is padded to four columns. Empty cells at the right edge do not
// widen the result: values in A1 alone with blanks in B1 to D1 give one column. Blank rows and
// columns before the first value are kept.
const LayoutCase kLayouts[] = {
    {"CellsWithoutReferenceFollowThePreviousOne",
     "<row><c t=\"inlineStr\"><is><t>a</t></is></c><c r=\"C1\" t=\"s\"><v>1</v></c><c><v>4</v></c></row>"
     "<row><c><v>5</v></c></row>",
     {{"a", "", "s1", "4"}, {"5", "", "", ""}}},
    {"LeadingEmptyRowsAndColumnsArePlacedByReference",
     "<row r=\"3\"><c r=\"B3\" t=\"s\"><v>0</v></c></row>", {{"", ""}, {"", ""}, {"", "s0"}}},
    {"RowsOutOfOrderAreSorted",
     "<row r=\"2\"><c r=\"A2\"><v>2</v></c></row><row r=\"1\"><c r=\"B1\"><v>1</v></c></row>",
     {{"", "1"}, {"2", ""}}},
    {"EmptyValuesAndFormulasWithoutResultAreEmpty",
     "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f>A1*2</f></c><c r=\"C1\" t=\"s\"/>"
     "<c r=\"D1\" t=\"inlineStr\"><is><t></t></is></c></row>",
     {{"1"}}},
    {"EscapedCharactersAreDecoded",
     "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a_x000D_b</t></is></c>"
     "<c r=\"B1\" t=\"inlineStr\"><is><t>_x005F_x0041_</t></is></c>"
     "<c r=\"C1\" t=\"inlineStr\"><is><t>_xZZZZ_</t></is></c></row>",
     {{"a\rb", "_x0041_", "_xZZZZ_"}}},
    {"RichInlineTextSkipsPhoneticRuns",
     "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>東</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\"> 京 </t></r>"
     "<rPh sb=\"0\" eb=\"1\"><t>トウ</t></rPh></is></c></row>",
     {{"東 京 "}}},
    {"IsoDatesBooleansAndErrors",
     "<row r=\"1\"><c r=\"A1\" t=\"d\"><v>2024-03-14T09:26:53</v></c><c r=\"B1\" t=\"b\"><v>1</v></c>"
     "<c r=\"C1\" t=\"e\"><v>#N/A</v></c><c r=\"D1\" t=\"str\"><v> x </v></c></row>",
     {{"2024-03-14 09:26:53", "TRUE", "#N/A", " x "}}},
    {"PrefixedElementsAreRead",
     "<x:row xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" r=\"1\">"
     "<x:c r=\"A1\" t=\"s\"><x:v>1</x:v></x:c></x:row>",
     {{"s1"}}},
    {"EntitiesCdataCommentsAndLineEnds",
     "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a&amp;b&lt;&#x4E2D;&#25991;<!-- x --><![CDATA[<x>&amp;]]></t></is></c>"
     "<c r='B1' t='str'><v>x\r\ny\rz&#13;</v></c></row>",
     {{"a&b<中文<x>&amp;", "x\ny\nz\r"}}},
    {"AnEmptySheetHasNoRows", "", {}},
    {"IsoDateTimesFollowTheSerialRule",
     "<row r=\"1\"><c r=\"A1\" t=\"d\"><v>2024-03-14T09:26:53.6</v></c><c r=\"B1\" t=\"d\"><v>10:30:00</v></c>"
     "<c r=\"C1\" t=\"d\"><v>not a date</v></c></row>",
     {{"2024-03-14 09:26:54", "1899-12-31 10:30:00", "not a date"}}},
    {"WholeNumbersKeepEveryDigit",
     "<row r=\"1\"><c r=\"A1\"><v>6222021234567890123</v></c><c r=\"B1\"><v> -0012 </v></c>"
     "<c r=\"C1\"><v>1.5E+3</v></c><c r=\"D1\"><v>6.2220212345678902E+18</v></c></row>",
     {{"6222021234567890123", "-12", "1500", "6222021234567890000"}}},
};

// Escapes of the form _xHHHH_ are decoded once, from left to right: in _x005F_x0041_ the first
// seven characters become an underscore, and the x0041_ after it is not looked at again, so the
// text is _x0041_ and not A. A raw CR LF or CR becomes a line feed as XML requires, while a CR
// written as a character reference stays.
TEST_P(CellPlacement, Reads)
{
    // Whole numbers written in digits are kept as text, since a double could not hold
    // 6222021234567890123; only the leading zeros and the blanks go, so -0012 gives -12. The
    // exponent form is limited to a double's precision and ends in zeros. ISO times round to the
    // nearest second, 53.6 to 54, and a time without a date falls on 1899-12-31, day 0 of the 1900
    // system.
    EXPECT_EQ(readParts(minimalXlsx(GetParam().sheetData)), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(Xlsx, CellPlacement, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

// The order of the sheet elements decides, not sheetId or the part's file name: B has sheetId 2
// and rId7 but is listed first. The relationship prefix is rel instead of the usual r, so the id
// attribute has to be found by its namespace.
TEST(XlsxReader, FirstSheetIsTheOneTheWorkbookListsFirst)
{
    XlsxParts parts = minimalXlsx("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    parts["xl/workbook.xml"] =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:rel=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"B\" sheetId=\"2\" rel:id=\"rId7\"/><sheet name=\"A\" sheetId=\"1\" rel:id=\"rId1\"/>"
        "</sheets></workbook>";
    // An absolute target, an odd folder and a percent-encoded name.
    parts["xl/_rels/workbook.xml.rels"] =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" + kWorksheetRel + "\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId7\" Type=\"" + kWorksheetRel + "\" Target=\"/xl/other/my%20data.xml\"/>"
        "</Relationships>";
    // The key holds the decoded name, with a blank where the target has %20. The two sheets hold 7
    // and 1, so a wrong choice shows in the result.
    parts["xl/other/my data.xml"] = kivtest::sheetXml("<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>");
    EXPECT_EQ(readParts(parts), (Rows{{"7"}}));
}

TEST(XlsxReader, ChartAndDialogSheetsBeforeTheFirstWorksheetArePassedOver)
{
    XlsxParts parts = minimalXlsx("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    parts["xl/workbook.xml"] =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<sheets><sheet name=\"图表\" sheetId=\"3\" r:id=\"rId3\"/><sheet name=\"对话框\" sheetId=\"4\" r:id=\"rId4\"/>"
        "<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    parts["xl/_rels/workbook.xml.rels"] =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId3\" Type=\"" + rel + "chartsheet\" Target=\"chartsheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId4\" Type=\"" + rel + "dialogsheet\" Target=\"dialogsheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId1\" Type=\"" + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/></Relationships>";
    parts["xl/chartsheets/sheet1.xml"] =
        "<chartsheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><drawing/></chartsheet>";
    // This part is built like a worksheet, so just its relationship type tells that it is a dialog
    // sheet. Reading it by mistake would give no rows instead of the 1.
    parts["xl/dialogsheets/sheet1.xml"] = kivtest::sheetXml("");
    EXPECT_EQ(readParts(parts), (Rows{{"1"}}));

    // Charts alone: no sheet to read.
    parts["xl/workbook.xml"].replace("<sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>", "");
    // FAIL returns from the test and does not throw, so the catch block is entered by the reader's
    // error alone. An exception of another type would be reported by gtest as a failure.
    try {
        readParts(parts);
        FAIL() << "no error";
    } catch (const kiv::Error& e) {
        EXPECT_TRUE(e.message().contains("没有含单元格的工作表")) << e.what();
    }
}

TEST(XlsxReader, FallsBackToSheet1WhenTheRelationshipsAreMissing)
{
    // The text is inline so that the result does not hang on finding the shared strings, which are
    // normally reached through the relationships removed below.
    XlsxParts parts = minimalXlsx("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c></row>");
    parts.remove("xl/_rels/workbook.xml.rels");
    parts.remove("_rels/.rels");
    EXPECT_EQ(readParts(parts), (Rows{{"a"}}));
}

TEST(XlsxReader, PartNamesMatchInAnyLetterCase)
{
    XlsxParts parts;
    const XlsxParts base = minimalXlsx("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>");
    // Map keys cannot be changed in place, so the parts are copied one by one and the workbook
    // gets its new key on the way. The other names stay as they are, so the spelling of the
    // workbook part differs from that of its own relationships part.
    for (auto it = base.cbegin(); it != base.cend(); ++it)
        parts[it.key() == "xl/workbook.xml" ? QStringLiteral("XL/Workbook.xml") : it.key()] = it.value();
    EXPECT_EQ(readParts(parts), (Rows{{"s0"}}));
}

TEST(XlsxReader, EastAsianBuiltinDateFormatsAreDates)
{
    // Serial 45365 is 2024-03-14. The s attribute is an index from 0 into cellXfs: 1 leads to
    // built-in format 31, a date although styles.xml does not declare it, and 2 leads to format
    // 14. The entry in cellStyleXfs has a date format and must be neither counted nor inherited:
    // counting it would move s="1" to format 0, and inheriting it would turn C1 into a date.
    XlsxParts parts = minimalXlsx("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45365</v></c><c r=\"B1\" s=\"2\"><v>45365</v></c>"
                                  "<c r=\"C1\" s=\"3\"><v>45365</v></c></row>");
    // Style 2 overrides built-in 14 with a number format; style 3 has no format at all.
    parts["xl/styles.xml"] =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts><numFmt numFmtId=\"14\" formatCode=\"0.00\"/></numFmts>"
        "<cellStyleXfs><xf numFmtId=\"22\"/></cellStyleXfs>"
        "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"31\"/><xf numFmtId=\"14\"/><xf/></cellXfs></styleSheet>";
    EXPECT_EQ(readParts(parts), (Rows{{"2024-03-14 00:00:00", "45365", "45365"}}));
}

// Whatever is wrong with a workbook, the reader names the file and says what.
struct HostileCase {
    const char* name;
    // Edits the parts of a readable workbook in place, before they are zipped.
    std::function<void(XlsxParts&)> spoil;
    const char* reason;  // a piece of the message
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileWorkbook : public testing::TestWithParam<HostileCase> {};

// Replaces the whole sheet part. The frame around the data stays well formed, so what is wrong is
// in the data passed in.
void setSheet(XlsxParts& p, const QByteArray& data) { p["xl/worksheets/sheet1.xml"] = kivtest::sheetXml(data); }

// The last column is XFD, 16384, and the last row 1048576. XFE is 24*676 + 6*26 + 5 = 16385, one
// too far. The limits also hold for positions that are worked out: an unreferenced cell after XFD1
// would be column 16385. Shared string index 2 is the first one out of range, as minimalXlsx has
// two strings.
const HostileCase kHostile[] = {
    {"DtdInSheet",
     [](XlsxParts& p) {
         p["xl/worksheets/sheet1.xml"] = "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY a \"aaaa\">]>"
                                         "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&a;</t></is></c>"
                                         "</row></sheetData></worksheet>";
     },
     "DTD"},
    {"DtdInSharedStrings",
     [](XlsxParts& p) {
         p["xl/sharedStrings.xml"] = "<!DOCTYPE sst [<!ENTITY a \"x\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                                     "<sst><si><t>&b;</t></si></sst>";
     },
     "DTD"},
    {"ColumnPastXfd", [](XlsxParts& p) { setSheet(p, "<row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"); }, "XFE1"},
    {"RowPastTheLast", [](XlsxParts& p) { setSheet(p, "<row><c r=\"A1048577\"><v>1</v></c></row>"); }, "A1048577"},
    {"RowZero", [](XlsxParts& p) { setSheet(p, "<row><c r=\"A0\"><v>1</v></c></row>"); }, "A0"},
    {"GarbledReference", [](XlsxParts& p) { setSheet(p, "<row><c r=\"1A\"><v>1</v></c></row>"); }, "1A"},
    {"UnreferencedCellPastXfd",
     [](XlsxParts& p) { setSheet(p, "<row r=\"1\"><c r=\"XFD1\"><v>1</v></c><c><v>2</v></c></row>"); }, "超出范围"},
    {"RowNumberPastTheLast",
     [](XlsxParts& p) { setSheet(p, "<row r=\"1048577\"><c><v>1</v></c></row>"); }, "1048577"},
    // Two cells, but padding them would need 17 billion: nothing may be allocated for that.
    {"SparseCornersOfTheSheet",
     [](XlsxParts& p) { setSheet(p, "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"
                                    "<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>"); },
     "1048576行×16384列"},
    {"MissingWorkbook", [](XlsxParts& p) { p.remove("xl/workbook.xml"); }, "xl/workbook.xml"},
    {"MissingSheetPart", [](XlsxParts& p) { p.remove("xl/worksheets/sheet1.xml"); }, "xl/worksheets/sheet1.xml"},
    {"NoSheets",
     [](XlsxParts& p) {
         p["xl/workbook.xml"] = "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                                "<sheets/></workbook>";
     },
     "没有工作表"},
    {"SharedStringIndexOutOfRange",
     [](XlsxParts& p) { setSheet(p, "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>2</v></c></row>"); }, "共享字符串"},
    {"BrokenXml", [](XlsxParts& p) { p["xl/worksheets/sheet1.xml"] = "<worksheet><sheetData><row>"; }, "XML"},
    {"MismatchedEndTag", [](XlsxParts& p) { setSheet(p, "<row r=\"1\"><c r=\"A1\"><v>1</c></v></row>"); }, "不匹配"},
    {"UnknownEntity",
     [](XlsxParts& p) { setSheet(p, "<row><c t=\"inlineStr\"><is><t>&nbsp;</t></is></c></row>"); }, "&nbsp;"},
    {"NulCharacterReference",
     [](XlsxParts& p) { setSheet(p, "<row><c t=\"inlineStr\"><is><t>&#0;</t></is></c></row>"); }, "字符引用"},
    {"UnclosedAttribute", [](XlsxParts& p) { setSheet(p, "<row r=\"1><c><v>1</v></c></row>"); }, "XML"},
    {"DeepNesting", [](XlsxParts& p) { setSheet(p, QByteArray("<x>").repeated(300) + QByteArray("</x>").repeated(300)); },
     "嵌套"},
};

TEST_P(HostileWorkbook, FailsWithAClearError)
{
    kivtest::ScopedWorkDir dir;
    const QString path = dir.file("坏.xlsx");
    // The workbook is readable until the case spoils it, so the error can be put down to that one
    // change.
    XlsxParts parts = minimalXlsx("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    GetParam().spoil(parts);
    ASSERT_TRUE(kivtest::writeZip(path, parts));
    try {
        readXlsxFirstSheet(path);
        FAIL() << "no error";
    } catch (const kiv::Error& e) {
        // The prefix with the full path is the same for each case; the reason after it differs.
        // The file name is not ASCII, so the path must also get into the message undamaged.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("无法读取Excel文件“%1”：").arg(path))) << e.what();
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(GetParam().reason))) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Xlsx, HostileWorkbook, testing::ValuesIn(kHostile),
                         [](const testing::TestParamInfo<HostileCase>& i) { return std::string(i.param.name); });

TEST(XlsxReader, ReadsPartsInUtf16AndWithAByteOrderMark)
{
    XlsxParts parts = minimalXlsx("");
    const QString sheet = QString::fromUtf8(kivtest::sheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>中文</t></is></c>"
                                                              "<c r=\"B1\" t=\"s\"><v>1</v></c></row>"));
    QByteArray utf16("\xFF\xFE");
    // utf16() gives code units in the byte order of the machine, which matches the FF FE mark on
    // little-endian hosts. Each unit takes two bytes, hence the doubled size.
    utf16.append(reinterpret_cast<const char*>(sheet.utf16()), sheet.size() * 2);
    parts["xl/worksheets/sheet1.xml"] = utf16;
    // Index 1 is 字 here instead of the usual s1, so the expected row shows that this part, with
    // its UTF-8 mark, was the one read.
    parts["xl/sharedStrings.xml"] = "\xEF\xBB\xBF" + kivtest::sharedStringsXml("<si><t>s0</t></si><si><t>字</t></si>");
    EXPECT_EQ(readParts(parts), (Rows{{"中文", "字"}}));
}

TEST(XlsxReader, RefusesFilesThatAreNoWorkbook)
{
    kivtest::ScopedWorkDir dir;
    QFile notZip(dir.file("a.xlsx"));
    ASSERT_TRUE(notZip.open(QIODevice::WriteOnly));
    notZip.write("编号,名称\n1,2\n");
    // Closing flushes the text to disk before the reader opens the file.
    notZip.close();
    // Opening for writing creates a file of zero bytes, and the temporary QFile closes it at the
    // end of the statement. The third name in the loop is never created.
    QFile(dir.file("empty.xlsx")).open(QIODevice::WriteOnly);
    for (const QString& name : {QStringLiteral("a.xlsx"), QStringLiteral("empty.xlsx"), QStringLiteral("missing.xlsx")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_THROW(readXlsxFirstSheet(dir.file(name)), kiv::Error);
    }
}

TEST(XlsxReader, CapsTheTextThatSharedStringsExpandTo)
{
    // One string of 2000 characters in 70,000 cells: a small file, 280 MB of cell text.
    QByteArray sheet = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>";
    for (int r = 2; r <= 70000; ++r) sheet += "<row><c t=\"s\"><v>0</v></c></row>";
    XlsxParts parts = minimalXlsx(sheet);
    // The text is counted in UTF-16, two bytes a character: 70,000 * 2000 * 2 = 280,000,000 bytes,
    // above the 268,435,456 of 256 MB. At one byte a character the sheet would pass, and the test
    // would fail.
    parts["xl/sharedStrings.xml"] = kivtest::sharedStringsXml("<si><t>" + QByteArray(2000, 'x') + "</t></si>");
    try {
        readParts(parts);
        FAIL() << "no error";
    } catch (const kiv::Error& e) {
        EXPECT_TRUE(e.message().contains("单元格文本合计超过256 MB")) << e.what();
    }
    // 300 MB is 314,572,800 bytes, enough for the same sheet, which shows that the text limit
    // alone refused it.
    kiv::XlsxLimits roomy;
    roomy.maxTextBytes = qint64(300) << 20;
    EXPECT_EQ(readParts(parts, roomy).size(), 70000);
}

TEST(XlsxReader, CapsEachPartAndTheCellCount)
{
    QByteArray many;
    for (int r = 1; r <= 50; ++r)
        many += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>1</v></c></row>";
    const XlsxParts parts = minimalXlsx(many);
    // Read under the default limits first, so that the two failures below come from the lowered
    // limits.
    EXPECT_EQ(readParts(parts).size(), 50);

    kiv::XlsxLimits smallParts;
    // The message must name the sheet, so the other parts of minimalXlsx that are read before it
    // have to stay within 1000 bytes.
    smallParts.maxPartBytes = 1000;  // the sheet part is about 1500 bytes
    try {
        readParts(parts, smallParts);
        FAIL() << "no error";
    } catch (const kiv::Error& e) {
        EXPECT_TRUE(e.message().contains("xl/worksheets/sheet1.xml")) << e.what();
    }

    kiv::XlsxLimits fewCells;
    // One less than the 50 cells in the sheet.
    fewCells.maxCells = 49;
    EXPECT_THROW(readParts(parts, fewCells), kiv::Error);
}

}  // namespace
