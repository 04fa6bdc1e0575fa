#include "platform/atomic_file.h"

#include "tables/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kiv {

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(path, f.errorString()));
    if (f.write(bytes) != bytes.size()) {
        const QString why = f.errorString();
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
    // std::rename replaces an existing target atomically on POSIX; on Windows
    // QFile::rename refuses to replace, so remove first there.
#ifdef Q_OS_WIN
    if (QFile::exists(path) && !QFile::remove(path))
        throw Error(QStringLiteral("无法替换文件“%1”").arg(path));
    if (!QFile::rename(tempPath, path))
        throw Error(QStringLiteral("无法写入文件“%1”").arg(path));
#else
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) != 0)
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
#endif
    temp.setAutoRemove(false);
}

}  // namespace kiv
