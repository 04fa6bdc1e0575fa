#include "platform/atomic_file.h"

#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace kiv {

QString writeWholly(QFileDevice& file, const QByteArray& bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) break;
        done += n;
    }
    if (done == bytes.size()) return {};
    // Qt takes ENOSPC, and only that, for a write's resource error.
    if (file.error() == QFileDevice::ResourceError) return QStringLiteral("磁盘空间不足");
    return file.errorString();
}

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(path, f.errorString()));
    const QString why = writeWholly(f, bytes);
    if (!why.isEmpty()) {
        f.cancelWriting();
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(path, why));
    }
    if (!f.commit())
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(path, f.errorString()));
}

void produceFileAtomically(const QString& path, const std::function<void(const QString&)>& produce)
{
    const QFileInfo target(path);
    QTemporaryFile temp(target.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.tmp").arg(target.fileName())));
    if (!temp.open())
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(path, temp.errorString()));
    const QString tempPath = temp.fileName();
    temp.close();
    produce(tempPath);  // throws on failure; QTemporaryFile removes the file then
    // A temporary file is created private; the result gets the usual permissions.
    QFile::setPermissions(tempPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Both replace an existing target in one step, so the old file is never gone before the new
    // one is in place (QFile::rename refuses to replace on Windows).
#ifdef Q_OS_WIN
    const std::wstring from = QDir::toNativeSeparators(tempPath).toStdWString();
    const std::wstring to = QDir::toNativeSeparators(path).toStdWString();
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(path, qt_error_string(int(GetLastError()))));
#else
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) != 0)
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
#endif
    temp.setAutoRemove(false);
}

}  // namespace kiv
