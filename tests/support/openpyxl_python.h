#pragma once
// The Python that reads workbooks with openpyxl, a writer and reader that is not ours.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace kivtest {

// The system's interpreter, where Debian's python3-openpyxl is installed (another python3 on
// the PATH may lack it); empty when no interpreter imports openpyxl.
inline QString pythonWithOpenpyxl()
{
    const QString python = QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3")
                                                             : QStandardPaths::findExecutable("python3");
    if (python.isEmpty() || QProcess::execute(python, {"-c", "import openpyxl"}) != 0) return QString();
    return python;
}

}  // namespace kivtest
