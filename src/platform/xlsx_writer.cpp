#include "platform/xlsx.h"

#include "platform/atomic_file.h"
#include "platform/error.h"

#include <QFile>
#include <QRegularExpression>

#include <clocale>  // uselocale where the system has it (POSIX 2008)
#include <xlsxwriter.h>

namespace kiv {

namespace {

constexpr int kMaxRows = 1048576;  // the worksheet's row limit, the header row included
constexpr int kMaxColumns = 16384;
constexpr int kMaxCellChars = 32767;

QString reasonFor(lxw_error err)
{
    switch (err) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED:
        return QStringLiteral("内存不足");
    case LXW_ERROR_CREATING_XLSX_FILE:
    case LXW_ERROR_CREATING_TMPFILE:
        return QStringLiteral("无法创建文件（%1）").arg(QString::fromUtf8(lxw_strerror(err)));
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
        return QStringLiteral("单元格文字超过%1个字符").arg(kMaxCellChars);
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
        return QStringLiteral("行数或列数超出Excel工作表的上限");
    default:
        return QString::fromUtf8(lxw_strerror(err));
    }
}

// Spreadsheets read "_xHHHH_" in a text as an escaped character; a text that holds such a
// sequence itself gets its underscore escaped, so that it reads back as written.
QString escapeLiteralEscapes(const QString& text)
{
    // The lookahead consumes just the underscore, so two sequences that share one are both
    // escaped: "_x0041_x0042_" becomes "_x005F_x0041_x005F_x0042_".
    static const QRegularExpression pattern(QStringLiteral("_(?=x[0-9A-Fa-f]{4}_)"));
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out = text;
    return out.replace(pattern, QStringLiteral("_x005F_"));
}

[[noreturn]] void fail(const QString& path, const QString& reason)
{
    throw Error(QStringLiteral("无法保存文件“%1”：%2").arg(path, reason));
}

// libxlsxwriter prints numbers (the page margins, widths) with printf, which writes the
// caller's decimal comma where the C library's locale has one; Excel and openpyxl then refuse
// the workbook. For the life of the object this thread writes numbers as C does, whatever
// the process's locale; the thread's own locale is given back after.
class CNumbersOnThisThread {
public:
    CNumbersOnThisThread()
    {
#if defined(LC_NUMERIC_MASK)
        // A copy of what is in force now, with the numbers of C in it.
        locale_t base = duplocale(uselocale(locale_t(nullptr)));
        if (!base) return;
        c_ = newlocale(LC_NUMERIC_MASK, "C", base);
        if (!c_) {
            freelocale(base);
            return;
        }
        previous_ = uselocale(c_);
#endif
    }
    ~CNumbersOnThisThread()
    {
#if defined(LC_NUMERIC_MASK)
        if (!c_) return;
        uselocale(previous_);
        freelocale(c_);
#endif
    }
    CNumbersOnThisThread(const CNumbersOnThisThread&) = delete;
    CNumbersOnThisThread& operator=(const CNumbersOnThisThread&) = delete;

private:
#if defined(LC_NUMERIC_MASK)
    locale_t c_ = nullptr;
    locale_t previous_ = nullptr;
#endif
};

// Owns the workbook until it is closed, so that an early failure still frees it.
class Workbook {
public:
    explicit Workbook(lxw_workbook* wb) : wb_(wb) {}
    ~Workbook()
    {
        if (wb_)
            workbook_close(wb_);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;
    lxw_workbook* get() const { return wb_; }
    lxw_error close()
    {
        // workbook_close frees the workbook even when it reports an error, so the pointer is
        // cleared first; otherwise the destructor would close it a second time.
        lxw_workbook* wb = wb_;
        wb_ = nullptr;
        return workbook_close(wb);
    }

private:
    lxw_workbook* wb_;
};

void produce(const QString& path, const QString& tempPath, const QStringList& headers,
             const QVector<QStringList>& rows)
{
    const CNumbersOnThisThread cNumbers;
    lxw_workbook_options options = {};
    options.constant_memory = LXW_FALSE;
    options.tmpdir = nullptr;
    options.use_zip64 = LXW_FALSE;
    const QByteArray fileName = QFile::encodeName(tempPath);
    Workbook wb(workbook_new_opt(fileName.constData(), &options));
    if (!wb.get())
        fail(path, reasonFor(LXW_ERROR_MEMORY_MALLOC_FAILED));
    lxw_worksheet* sheet = workbook_add_worksheet(wb.get(), "Sheet1");
    lxw_format* headerFormat = workbook_add_format(wb.get());
    if (!sheet || !headerFormat)
        fail(path, reasonFor(LXW_ERROR_MEMORY_MALLOC_FAILED));
    format_set_bold(headerFormat);
    format_set_border(headerFormat, LXW_BORDER_THIN);
    format_set_align(headerFormat, LXW_ALIGN_CENTER);
    format_set_align(headerFormat, LXW_ALIGN_VERTICAL_TOP);

    const auto write = [&](int row, int col, const QString& text, lxw_format* format) {
        if (col >= kMaxColumns)
            fail(path, reasonFor(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE));
        if (text.size() > kMaxCellChars)
            fail(path, reasonFor(LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED));
        const QByteArray utf8 = escapeLiteralEscapes(text).toUtf8();
        const lxw_error err = worksheet_write_string(sheet, lxw_row_t(row), lxw_col_t(col),
                                                     utf8.constData(), format);
        if (err != LXW_NO_ERROR)
            fail(path, reasonFor(err));
    };

    if (rows.size() + 1 > kMaxRows)
        fail(path, reasonFor(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE));
    // Empty header texts still get the header format, so the bordered row stays whole.
    for (int c = 0; c < headers.size(); ++c)
        write(0, c, headers[c], headerFormat);
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        for (int c = 0; c < row.size(); ++c) {
            if (!row[c].isEmpty())
                write(r + 1, c, row[c], nullptr);
        }
    }
    const lxw_error err = wb.close();
    if (err != LXW_NO_ERROR)
        fail(path, reasonFor(err));
}

}  // namespace

void writeXlsx(const QString& path, const QStringList& headers, const QVector<QStringList>& rows)
{
    produceFileAtomically(path, [&](const QString& tempPath) { produce(path, tempPath, headers, rows); });
}

QString withXlsxExtension(const QString& path)
{
    // Case is ignored, so "a.XLSX" stays as it is, while "a.xls" becomes "a.xls.xlsx".
    if (path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return path;
    return path + QStringLiteral(".xlsx");
}

}  // namespace kiv
