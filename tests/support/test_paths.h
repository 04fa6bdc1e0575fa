#pragma once
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <QString>
#include <QTemporaryDir>

namespace kivtest {

inline QString testFixture(const QString& name)
{
    return QStringLiteral(KIV_TEST_FIXTURES "/") + name;
}

// The whole content of a file; a failure when it cannot be opened.
inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "cannot open " << path.toStdString();
    return f.readAll();
}

// Makes a fresh temporary folder the working folder for the life of the object,
// so that relative paths such as "data/data.feather" land there.
class ScopedWorkDir {
public:
    ScopedWorkDir() : previous_(QDir::currentPath())
    {
        QDir::setCurrent(dir_.path());
    }
    ~ScopedWorkDir() { QDir::setCurrent(previous_); }
    ScopedWorkDir(const ScopedWorkDir&) = delete;
    ScopedWorkDir& operator=(const ScopedWorkDir&) = delete;

    QString path() const { return dir_.path(); }
    QString file(const QString& relative) const { return QDir(dir_.path()).filePath(relative); }
    void makeDataFolder() const { QDir(dir_.path()).mkpath(QStringLiteral("data")); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

}  // namespace kivtest
