// The atomic writer's failures: the old file stays and the message says why, also when a
// write stops part way.
#include "platform/atomic_file.h"
#include "platform/error.h"
#include "file_size_limit.h"
#include "test_paths.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace kiv;

TEST(AtomicFile, AWriteStoppedByTheSizeLimitKeepsTheOldFileAndSaysWhy)
{
    kivtest::ScopedWorkDir work;
    writeFileAtomically("data.feather", "the old records");
    // Bigger and smaller than the write buffer of a file.
    for (const int size : {1000, 100000}) {
        SCOPED_TRACE(size);
        QString message;
        {
            kivtest::FileSizeLimit limit(size / 2);
            try {
                writeFileAtomically("data.feather", QByteArray(size, 'n'));
            } catch (const Error& e) {
                message = e.message();
            }
        }
        EXPECT_EQ(message.toStdString(), "无法写入文件“data.feather”：" + QString::fromLocal8Bit(std::strerror(EFBIG)).toStdString());
        EXPECT_EQ(kivtest::fileBytes("data.feather"), "the old records");
        EXPECT_EQ(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{"data.feather"});
    }
}

TEST(AtomicFile, AFullDeviceIsNamedAsSuch)
{
    QFile full("/dev/full");
    if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(writeWholly(full, QByteArray(100, 'x')).toStdString(), "磁盘空间不足");
    EXPECT_EQ(writeWholly(full, QByteArray()).toStdString(), "");
}
