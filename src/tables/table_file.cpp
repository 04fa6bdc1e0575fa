/*
 * Loads and stores tables by joining the Arrow codec to file access, reporting a damaged or
 * unreadable file as TableError. Reading takes the whole file into memory before decoding it.
 * Writing encodes the table completely before it touches the target, so a table that fails to
 * encode leaves the disk alone.
 */
#include "tables/table_file.h"

#include "platform/atomic_file.h"
#include "tables/arrow_ipc.h"

#include <QFile>
#include <QFileInfo>

namespace kiv {

namespace {

QString readFailure(const QString& name, const QString& reason)
{
    // The two-argument arg() fills both places in one pass, so a path that itself contains "%2" is
    // not filled in with the reason.
    return QStringLiteral("无法读取数据文件“%1”：%2").arg(name, reason);
}

}  // namespace

Table decodeTableFile(const QByteArray& bytes, const QString& nameForMessages)
{
    try {
        return arrow::decode(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    } catch (const arrow::FormatError& e) {
        throw TableError(readFailure(nameForMessages, e.reason()));
    } catch (const TableError& e) {
        throw TableError(readFailure(nameForMessages, e.message()));
    } catch (const std::bad_alloc&) {
        throw TableError(readFailure(nameForMessages, QStringLiteral("内存不足")));
    }
}

QByteArray encodeTableFile(const Table& table)
{
    return arrow::encode(table);
}

Table readTableFile(const QString& path)
{
    QFile f(path);
    if (!QFileInfo(path).isFile()) {
        throw TableError(readFailure(path, QFileInfo::exists(path) ? QStringLiteral("不是文件")
                                                                   : QStringLiteral("文件不存在")));
    }
    if (!f.open(QIODevice::ReadOnly)) throw TableError(readFailure(path, f.errorString()));
    const QByteArray bytes = f.readAll();
    // readAll() has no failure result: after a read error it returns what it got so far, which
    // would otherwise be decoded as a damaged table.
    if (f.error() != QFileDevice::NoError) throw TableError(readFailure(path, f.errorString()));
    return decodeTableFile(bytes, path);
}

void writeTableFile(const QString& path, const Table& table)
{
    QByteArray bytes;
    try {
        bytes = encodeTableFile(table);
    } catch (const TableError& e) {
        throw TableError(QStringLiteral("无法写入数据文件“%1”：%2").arg(path, e.message()));
    }
    try {
        writeFileAtomically(path, bytes);
    } catch (const Error& e) {
        // Only the exception type changes here; unlike an encoding failure, the message gets no
        // path added.
        throw TableError(e.message());
    }
}

}  // namespace kiv
