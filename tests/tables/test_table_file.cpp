// Reading files that other Arrow writers made, and round trips of what we write.
#include "tables/kiv_w.h"
#include "tables/table_file.h"
#include "param_names.h"
#include "test_paths.h"

#include <QFile>
#include <QtEndian>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

using kiv::ColumnType;
using kiv::Table;
using kiv::TableError;
using kivtest::testFixture;

using kivtest::fileBytes;

namespace {

// Names ending in .gz are unpacked by the external gzip program, which must be on the path. If it
// can't run, the bytes stay empty, the check below fails and an empty object is returned.
QJsonObject jsonFile(const QString& path)
{
    QByteArray bytes;
    if (path.endsWith(QLatin1String(".gz"))) {
        QProcess gzip;
        gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
        gzip.waitForFinished();
        bytes = gzip.readAllStandardOutput();
    } else {
        bytes = fileBytes(path);
    }
    const QJsonDocument doc = QJsonDocument::fromJson(bytes);
    // EXPECT rather than ASSERT, since ASSERT can't be used in a function that returns a value.
    EXPECT_TRUE(doc.isObject()) << path.toStdString();
    return doc.object();
}

// Gives a JSON value the text form that table cells have. Null becomes a null QString, which
// compares equal to an empty one.
QString jsonText(const QJsonValue& v)
{
    if (v.isNull()) return QString();
    // Going through an integer avoids the exponent form: 1234567 as a double would print as
    // "1.23457e+06". Whole numbers beyond 2^53 would lose digits in the double.
    if (v.isDouble()) return QString::number(qlonglong(v.toDouble()));
    return v.toString();
}

// pandas stores row labels as columns with names such as __index_level_0__. The reader drops them,
// so the expected table must too.
bool isRowLabel(const QString& name)
{
    return name.startsWith(QLatin1String("__index_level_"));
}

// The order of checks guards the indexing: equal names ensure that column c exists, equal row
// counts that row r does. types needs an entry for each name. A failed ASSERT leaves only this
// function, not the calling test.
void expectTable(const Table& got, const QStringList& names, const QVector<ColumnType>& types,
                 const QVector<QStringList>& rows)
{
    ASSERT_EQ(got.columnNames(), names);
    for (int c = 0; c < names.size(); ++c)
        EXPECT_EQ(got.columnType(c), types[c]) << names[c].toStdString();
    ASSERT_EQ(got.rowCount(), rows.size());
    for (int r = 0; r < rows.size(); ++r)
        ASSERT_EQ(got.row(r), rows[r]) << "row " << r;
}

// ---- files written by Arrow JS, with {columns: [{name, type}], rows} of what it read ----

class JsWrittenFile : public ::testing::TestWithParam<const char*> {};

TEST_P(JsWrittenFile, ReadsLikeItsJsonWithNullsEmptyAndRowLabelsDropped)
{
    const QString base = QString::fromLatin1(GetParam());
    const QJsonObject json = jsonFile(testFixture(QStringLiteral("arrow/%1.json").arg(base)));
    QStringList names;
    QVector<ColumnType> types;
    // Positions of the kept columns within a JSON row, which still includes the row labels. With
    // columns a, __index_level_0__, b this is {0, 2}.
    QVector<int> kept;
    const QJsonArray columns = json[QStringLiteral("columns")].toArray();
    for (int c = 0; c < columns.size(); ++c) {
        const QString name = columns[c].toObject()[QStringLiteral("name")].toString();
        if (isRowLabel(name)) continue;
        const QString type = columns[c].toObject()[QStringLiteral("type")].toString();
        names << name;
        // Types whose name doesn't start with "Int", the Null type among them, are expected as
        // text.
        types << (type.startsWith(QLatin1String("Int")) ? ColumnType::Int64 : ColumnType::Text);
        kept << c;
    }
    QVector<QStringList> rows;
    for (const QJsonValue& r : json[QStringLiteral("rows")].toArray()) {
        QStringList cells;
        for (int c : kept) cells << jsonText(r.toArray()[c]);
        rows << cells;
    }
    expectTable(kiv::readTableFile(testFixture(QStringLiteral("arrow/%1.feather").arg(base))), names, types, rows);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JsWrittenFile,
                         ::testing::Values("records_lz4_batches", "records_plain", "print_defaults_int64",
                                           "units_no_rows", "fonts_null_column"),
                         kivtest::NameByText());

// ---- files of Arrow's integration suite, with their JSON (validity and data per batch) ----

QStringList integrationCells(const QJsonObject& column)
{
    // VALIDITY has 1 for a present value and 0 for a null. DATA has an entry for nulls as well,
    // which keeps the positions aligned but must not show up as a cell.
    const QJsonArray valid = column[QStringLiteral("VALIDITY")].toArray();
    const QJsonArray data = column[QStringLiteral("DATA")].toArray();
    QStringList cells;
    for (int i = 0; i < column[QStringLiteral("count")].toInt(); ++i)
        cells << (valid[i].toInt() ? jsonText(data[i]) : QString());
    return cells;
}

class IntegrationFile : public ::testing::TestWithParam<const char*> {};

TEST_P(IntegrationFile, ReadsLikeItsJson)
{
    const QString base = QString::fromLatin1(GetParam());
    const QJsonObject json = jsonFile(testFixture(QStringLiteral("arrow/%1.json.gz").arg(base)));
    // Dictionary values by id. Fields refer to them by that id, so all are collected before the
    // batches are read.
    QHash<int, QStringList> dictionaries;
    for (const QJsonValue& d : json[QStringLiteral("dictionaries")].toArray()) {
        const QJsonObject col = d[QStringLiteral("data")][QStringLiteral("columns")].toArray()[0].toObject();
        dictionaries[d[QStringLiteral("id")].toInt()] = integrationCells(col);
    }
    const QJsonArray fields = json[QStringLiteral("schema")][QStringLiteral("fields")].toArray();
    QStringList names;
    QVector<ColumnType> types;
    for (const QJsonValue& f : fields) {
        names << f[QStringLiteral("name")].toString();
        // For a dictionary field this is the type of the values; the type of the indexes is given
        // inside its "dictionary" entry.
        const bool integer = f[QStringLiteral("type")][QStringLiteral("name")].toString() == QLatin1String("int");
        types << (integer ? ColumnType::Int64 : ColumnType::Text);
    }
    QVector<QStringList> rows;
    for (const QJsonValue& b : json[QStringLiteral("batches")].toArray()) {
        QVector<QStringList> columns;
        const QJsonArray cols = b[QStringLiteral("columns")].toArray();
        for (int c = 0; c < cols.size(); ++c) {
            QStringList cells = integrationCells(cols[c].toObject());
            const QJsonObject dict = fields[c][QStringLiteral("dictionary")].toObject();
            // The cells of such a column are still indexes written as text: "2" is replaced by
            // values.at(2). An empty cell is a null and has no value to look up.
            if (!dict.isEmpty()) {
                const QStringList& values = dictionaries[dict[QStringLiteral("id")].toInt()];
                for (QString& cell : cells)
                    if (!cell.isEmpty()) cell = values.at(cell.toInt());
            }
            columns << cells;
        }
        // The JSON is stored by column, the table is compared by row, so each batch is turned
        // around here and its rows appended to those of earlier batches.
        for (int r = 0; r < b[QStringLiteral("count")].toInt(); ++r) {
            QStringList row;
            for (const QStringList& col : columns) row << col[r];
            rows << row;
        }
    }
    expectTable(kiv::readTableFile(testFixture(QStringLiteral("arrow/%1.arrow_file").arg(base))), names, types, rows);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, IntegrationFile,
                         ::testing::Values("generated_dictionary", "generated_lz4", "generated_uncompressible_lz4"),
                         kivtest::NameByText());

TEST(TableFileRead, DictionaryAndPlainBillNamesReadTheSame)
{
    const Table encoded = kiv::readTableFile(testFixture(QStringLiteral("arrow/records_lz4_batches.feather")));
    const Table plain = kiv::readTableFile(testFixture(QStringLiteral("arrow/records_plain.feather")));
    const QString name = QStringLiteral("票据名称");
    ASSERT_EQ(plain.rowCount(), 20);
    // Only the first 20 rows of the encoded file are compared, so it may hold more than the plain
    // one.
    EXPECT_EQ(encoded.column(name).mid(0, 20), plain.column(name));
    EXPECT_EQ(encoded.columnNames(), kiv::RECORD_FIELDS);  // the row-label column is gone
}

TEST(TableFileRead, FontSizeIsAWholeNumber)
{
    const Table t = kiv::readTableFile(testFixture(QStringLiteral("arrow/print_defaults_int64.feather")));
    const int c = t.columnIndex(QStringLiteral("字号"));
    // Asserted because c is used as an index right after.
    ASSERT_GE(c, 0);
    EXPECT_EQ(t.columnType(c), ColumnType::Int64);
    // Cells are read as text even in an Int64 column, here without a decimal part.
    EXPECT_EQ(t.cell(0, c), QStringLiteral("16"));
}

TEST(TableFileRead, ANullColumnIsAllNullsWhateverItsNullCountSays)
{
    // Arrow JS writes -1 as the null count of a Null column in all but the first batch.
    const QByteArray original = fileBytes(testFixture(QStringLiteral("arrow/fonts_null_column.feather")));
    // Builds one Arrow field node: the length, then the null count, each a little-endian 64-bit
    // integer, 16 bytes together.
    auto node = [](qint64 length, qint64 nulls) {
        QByteArray b(16, '\0');
        qToLittleEndian(length, b.data());
        qToLittleEndian(nulls, b.data() + 8);
        return b;
    };
    const QByteArray nodes = node(2, 0) + node(2, 2);  // the text column, then the Null column
    // The pattern must occur exactly once, or the replacement could also change bytes elsewhere in
    // the file.
    ASSERT_EQ(original.count(nodes), 1);
    QByteArray unknown = original;
    // The replacement is 32 bytes long like the original, so every offset stored in the file stays
    // valid.
    unknown.replace(nodes, node(2, 0) + node(2, -1));
    EXPECT_EQ(kiv::decodeTableFile(unknown, "t"), kiv::decodeTableFile(original, "t"));
}

// ---- round trips ----

Table makeTable(const QStringList& names, const QVector<QStringList>& rows, int intColumn = -1)
{
    Table t = Table::fromRows(names, rows);
    // Setting the type doesn't check the cells: a table with "16.5" in an Int64 column can be
    // built, and it is the encoding that refuses it.
    if (intColumn >= 0) t.setColumnType(intColumn, ColumnType::Int64);
    return t;
}

struct RoundTrip {
    const char* what;
    Table table;
};

std::vector<RoundTrip> roundTrips()
{
    std::vector<RoundTrip> cases;
    // Covers an all-empty row, a line feed inside a cell and a character outside the basic plane,
    // which QString holds as two units but UTF-8 as four bytes.
    cases.push_back({"chinese and empty texts",
                     makeTable(kiv::RECORD_FIELDS,
                               {{"转账支票", "上海某某贸易有限公司", "2024-01-31", "1,234.50", "付款单位|6222|工商银行",
                                 "收款单位", "", ""},
                                {"", "", "", "", "", "", "", ""},
                                {"进账单", "单位\n换行", "2024-12-01", "0.05", "a|b", "😀 非基本平面", "用途", "备注"}})});
    cases.push_back({"no rows", makeTable(kiv::UNIT_FIELDS, {})});
    cases.push_back({"no columns", Table()});
    // The whole-number column holds both ends of the 64-bit range and an empty cell, which must
    // come back empty and not as 0.
    cases.push_back({"font size column",
                     makeTable({"打印机", "字样", "字号", "纸张方向"},
                               {{"PDF", "宋体", "16", "横向"},
                                {"", "", "-7", "纵向"},
                                {"", "", "", ""},
                                {"x", "y", "9223372036854775807", ""},
                                {"x", "y", "-9223372036854775808", ""}},
                               2)});
    QVector<QStringList> many;
    // Rows 0, 3, 6 and so on get "x", the others a null, so nulls and values alternate across the
    // batch boundary too.
    for (int i = 0; i < 70000; ++i) many.push_back({QStringLiteral("单位%1").arg(i), i % 3 ? QString() : "x"});
    cases.push_back({"more rows than one batch holds", makeTable({"单位名称", "备注"}, many)});
    return cases;
}

TEST(TableFileRoundTrip, WhatWeWriteReadsBackCellForCell)
{
    for (const RoundTrip& c : roundTrips()) {
        SCOPED_TRACE(c.what);
        const Table back = kiv::decodeTableFile(kiv::encodeTableFile(c.table), QStringLiteral("t"));
        // Compared piece by piece rather than with ==, so that a failure names the column or row
        // that differs.
        expectTable(back, c.table.columnNames(),
                    [&] {
                        QVector<ColumnType> types;
                        for (int i = 0; i < c.table.columnCount(); ++i) types << c.table.columnType(i);
                        return types;
                    }(),
                    [&] {
                        QVector<QStringList> rows;
                        for (int r = 0; r < c.table.rowCount(); ++r) rows << c.table.row(r);
                        return rows;
                    }());
    }
}

TEST(TableFileRoundTrip, FullWidthDigitsInTheFontSizeAreStoredByValue)
{
    const Table t = makeTable({"字号"}, {{"１６"}}, 0);
    // Only the number survives: the cell went in as full-width １６ and comes back in ASCII digits,
    // so this table does not equal the one read back.
    EXPECT_EQ(kiv::decodeTableFile(kiv::encodeTableFile(t), "t").cell(0, 0), QStringLiteral("16"));
}

TEST(TableFileRoundTrip, RereadingAFileWeReadGivesTheSameTable)
{
    // Our writer applied to what other writers made (dictionaries, nulls, many batches).
    for (const char* name : {"records_lz4_batches.feather", "fonts_null_column.feather", "generated_dictionary.arrow_file"}) {
        SCOPED_TRACE(name);
        const Table t = kiv::readTableFile(testFixture(QStringLiteral("arrow/") + name));
        // The tables are compared, not the bytes, as the same cells may be laid out differently by
        // another writer.
        EXPECT_EQ(kiv::decodeTableFile(kiv::encodeTableFile(t), "t"), t);
    }
}

TEST(TableFileRoundTrip, TextPastOneBufferIsSplitIntoBatchesThatReadBack)
{
    // 260 cells of 1 MiB: one batch would hold more text than a reader inflates in one buffer.
    const QString mebibyte(1 << 20, QLatin1Char('x'));
    const Table t = makeTable({"备注"}, QVector<QStringList>(260, QStringList{mebibyte}));
    const Table back = kiv::decodeTableFile(kiv::encodeTableFile(t), "t");
    // A wrong split stops here with two row counts, before the whole tables are compared.
    ASSERT_EQ(back.rowCount(), 260);
    EXPECT_EQ(back, t);
}

// ---- writing files ----

TEST(TableFileWrite, WritesAndReplacesTheFile)
{
    kivtest::ScopedWorkDir dir;
    // The folder has to exist first, because writeTableFile doesn't create it.
    dir.makeDataFolder();
    const Table first = makeTable({"单位名称"}, {{"甲"}});
    const Table second = makeTable({"单位名称"}, {{"乙"}, {"丙"}});
    kiv::writeTableFile(kiv::file_cpdw, first);
    EXPECT_EQ(kiv::readTableFile(kiv::file_cpdw), first);
    kiv::writeTableFile(kiv::file_cpdw, second);
    EXPECT_EQ(kiv::readTableFile(kiv::file_cpdw), second);
    // Hidden files are listed as well, so a temporary file left behind by either write would show.
    EXPECT_EQ(QDir(dir.file("data")).entryList(QDir::Files | QDir::Hidden), QStringList{"cpdw.feather"});
}

TEST(TableFileWrite, AFailedWriteThrowsAndLeavesTheOldFileWhole)
{
    kivtest::ScopedWorkDir dir;
    dir.makeDataFolder();
    const Table good = makeTable({"打印机", "字号"}, {{"PDF", "16"}}, 1);
    kiv::writeTableFile(kiv::file_mrsz, good);
    const QByteArray before = fileBytes(kiv::file_mrsz);

    // Column 1 is marked as Int64, so "16.5" can't be stored and the write has to fail.
    const Table notWhole = makeTable({"打印机", "字号"}, {{"PDF", "16.5"}}, 1);
    try {
        kiv::writeTableFile(kiv::file_mrsz, notWhole);
        FAIL() << "a font size that is not a whole number was written";
    } catch (const TableError& e) {
        // The message has to name both the file and the offending text.
        EXPECT_TRUE(e.message().contains(kiv::file_mrsz)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("16.5"))) << e.message().toStdString();
    }
    // What is accepted is an optional minus and digits within 64 bits. The last two texts lie one
    // past either end of the range. These calls encode in memory and leave the file alone.
    for (const char* bad : {"abc", "1 6", "+16", "16.0", "-", "--5", "9223372036854775808", "-9223372036854775809"})
        EXPECT_THROW(kiv::encodeTableFile(makeTable({"字号"}, {{bad}}, 0)), TableError) << bad;

    // Byte equality with the copy taken before shows that the failed write didn't touch the old
    // file.
    EXPECT_EQ(fileBytes(kiv::file_mrsz), before);
    EXPECT_EQ(QDir(dir.file("data")).entryList(QDir::Files | QDir::Hidden), QStringList{"mrsz.feather"});
}

TEST(TableFileWrite, ABadFontSizeDeepInALongTableFailsTheWhole)
{
    // Long tables are encoded column by column on several threads.
    QVector<QStringList> rows(40000, QStringList{"甲", "12"});
    // Chinese numerals are not decimal digits, unlike the full-width ones, so this cell is
    // refused.
    rows[39999][1] = QStringLiteral("十二");
    try {
        // The error may arise on a worker thread, yet it has to reach the caller as a TableError
        // for the catch below to see it.
        kiv::encodeTableFile(makeTable({"单位名称", "字号"}, rows, 1));
        FAIL() << "written";
    } catch (const TableError& e) {
        // Rows are counted from 1 in the message: index 39999 is row 40000.
        EXPECT_TRUE(e.message().contains(QStringLiteral("第 40000 行"))) << e.message().toStdString();
    }
}

TEST(TableFileWrite, AMissingFolderFailsTheWrite)
{
    kivtest::ScopedWorkDir dir;  // no data folder
    EXPECT_THROW(kiv::writeTableFile(kiv::file_data, makeTable({"a"}, {{"b"}})), TableError);
    // The failed write must not have made the folder as a side effect.
    EXPECT_FALSE(QFile::exists(dir.file("data")));
}

TEST(TableFileWrite, AReadOnlyFolderFailsTheWriteAndKeepsTheOldFile)
{
    kivtest::ScopedWorkDir dir;
    dir.makeDataFolder();
    kiv::writeTableFile(kiv::file_fkdw, makeTable({"单位名称"}, {{"甲"}}));
    const QByteArray before = fileBytes(kiv::file_fkdw);
    // Without write permission the folder can be entered and listed, but no file in it can be
    // created or renamed.
    QFile::setPermissions(dir.file("data"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(dir.file("data/probe"));
    if (probe.open(QIODevice::WriteOnly)) {  // root writes anyway
        probe.remove();
        // Write permission comes back before the skip, which returns at once, so that the folder's
        // contents can be deleted afterwards.
        QFile::setPermissions(dir.file("data"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        GTEST_SKIP() << "permissions are not enforced for this user";
    }
    // EXPECT, not ASSERT, so that the permissions below are restored even when nothing is thrown.
    EXPECT_THROW(kiv::writeTableFile(kiv::file_fkdw, makeTable({"单位名称"}, {{"乙"}})), TableError);
    QFile::setPermissions(dir.file("data"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(fileBytes(kiv::file_fkdw), before);
}

}  // namespace
