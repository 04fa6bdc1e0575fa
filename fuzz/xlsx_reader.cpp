// Feeds arbitrary bytes to the workbook reader through a file, as a user's workbook would come.
// An odd first byte makes the rest the parts of a well-formed package (sheet, shared strings,
// styles, workbook, separated by NUL bytes), so that mutations reach the XML readers instead
// of stopping at the zip's checksums.
#include "platform/xlsx.h"
#include "tables/error.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryFile>

#include <quazip5/quazip.h>
#include <quazip5/quazipfile.h>
#include <quazip5/quazipnewinfo.h>

#include <cstddef>
#include <cstdint>

namespace {

const QByteArray kWorkbook =
    "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
    "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
const QByteArray kRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/></Relationships>";

void writePackage(const QString& path, const QByteArray& input)
{
    const QList<QByteArray> chunks = input.split('\0');
    const char* names[] = {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml", "xl/workbook.xml"};
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return;
    const auto add = [&zip](const QString& name, const QByteArray& bytes) {
        QuaZipFile f(&zip);
        if (f.open(QIODevice::WriteOnly, QuaZipNewInfo(name))) {
            f.write(bytes);
            f.close();
        }
    };
    for (int i = 0; i < 4; ++i)
        add(QString::fromLatin1(names[i]), i < chunks.size() ? chunks[i] : (i == 3 ? kWorkbook : QByteArray()));
    add(QStringLiteral("xl/_rels/workbook.xml.rels"), kRels);
    zip.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryFile* file = [] {
        auto* f = new QTemporaryFile(QStringLiteral("/tmp/fuzz_xlsx_XXXXXX.xlsx"));
        f->open();
        f->close();
        return f;
    }();
    const QByteArray input(reinterpret_cast<const char*>(data), int(size));
    if (!input.isEmpty() && (input[0] & 1)) {
        writePackage(file->fileName(), input.mid(1));
    } else {
        QFile out(file->fileName());
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        out.write(input);
    }
    // Small limits keep each run quick; the limit checks themselves are what gets exercised.
    kiv::XlsxLimits limits;
    limits.maxPartBytes = 1 << 20;
    limits.maxCells = 100000;
    try {
        kiv::readXlsxFirstSheet(file->fileName(), limits);
    } catch (const kiv::Error&) {
    }
    return 0;
}
