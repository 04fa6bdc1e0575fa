// The resources the build lays out for the working folder: icons and tutorial pictures.
#include "resources/tutorial.h"

#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QImageReader>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QDir builtResources()
{
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../resources"));
}

}  // namespace

TEST(BuiltResources, EveryIconAndPictureIsAReadableImage)
{
    const QDir dir = builtResources();
    const char* const files[] = {"ico/ico.ico", "ico/png.png", "ico/export.png",
                                 "manual_img/0.1.jpg", "manual_img/0.2.jpg", "manual_img/2.1.png",
                                 "manual_img/2.2.png", "manual_img/3.1.png", "manual_img/3.2.png",
                                 "manual_img/3.3.png", "manual_img/4.png", "manual_img/5.1.png",
                                 "manual_img/5.2.png", "manual_img/5.3.png", "manual_img/5.4.png"};
    for (const char* f : files) {
        QImageReader reader(dir.filePath(QString::fromLatin1(f)));
        const QImage image = reader.read();
        EXPECT_FALSE(image.isNull()) << f << ": " << qPrintable(reader.errorString());
    }
    EXPECT_FALSE(QIcon(dir.filePath(QStringLiteral("ico/ico.ico"))).pixmap(32, 32).isNull());
    // Shown at 18 x 18 and 20 x 20: drawn at least that large.
    EXPECT_GE(QImageReader(dir.filePath(QStringLiteral("ico/export.png"))).size().width(), 18);
    EXPECT_GE(QImageReader(dir.filePath(QStringLiteral("ico/png.png"))).size().width(), 20);
}

TEST(BuiltResources, EveryPictureTheTutorialNamesIsThere)
{
    const QDir dir = builtResources();
    QRegularExpression src(QStringLiteral("<img src='\\./(manual_img/[^']+)'>"));
    int count = 0;
    for (auto it = src.globalMatch(kiv::tutorialHtml()); it.hasNext(); ++count) {
        const QString file = it.next().captured(1);
        EXPECT_TRUE(dir.exists(file)) << qPrintable(file);
    }
    EXPECT_EQ(count, 12);
}
