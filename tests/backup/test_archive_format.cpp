// The manifest text, its timestamp, and the confinement of entry names.
#include "backup/backup_restore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

TEST(ManifestText, HasTheFixedLayout)
{
    kiv::BackupManifest m;
    m.timestamp = QStringLiteral("2025-03-07T09:05:02.004210");
    // The digests are plain text to this test; no files stand behind them. The second name checks
    // that characters beyond ASCII are written as they are.
    m.items = {{QStringLiteral("data"), QStringLiteral("dir"), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e")},
               {QString::fromUtf8("字符坐标.xlsx"), QStringLiteral("file"), QStringLiteral("900150983cd24fb0d6963f7d28e17f72")}};
    m.total_md5 = QStringLiteral("0cc175b9c0f1b6a831c399e269772661");
    const QString expected = QString::fromUtf8(
        "{\n"
        "  \"timestamp\": \"2025-03-07T09:05:02.004210\",\n"
        "  \"items\": [\n"
        "    {\n"
        "      \"name\": \"data\",\n"
        "      \"type\": \"dir\",\n"
        "      \"md5\": \"d41d8cd98f00b204e9800998ecf8427e\"\n"
        "    },\n"
        "    {\n"
        "      \"name\": \"字符坐标.xlsx\",\n"
        "      \"type\": \"file\",\n"
        "      \"md5\": \"900150983cd24fb0d6963f7d28e17f72\"\n"
        "    }\n"
        "  ],\n"
        "  \"total_md5\": \"0cc175b9c0f1b6a831c399e269772661\"\n"
        "}");
    // An exact comparison, so it also fixes the two-space indent, the order of the keys and the
    // absence of a final newline.
    EXPECT_EQ(kiv::manifestText(m), expected);
}

TEST(ManifestText, EscapesWhatJsonMustAndReadsBack)
{
    // The literal is split after \x01 because a hex escape takes in all hex digits that follow:
    // "\x01f" would be the single character U+001F.
    const QString name = QStringLiteral("a\"b\\c\nd\te\x01" "f") + QString::fromUtf8("字");
    kiv::BackupManifest m;
    m.items = {{name, QStringLiteral("dir"), QString()}};
    const QString text = kiv::manifestText(m);
    EXPECT_TRUE(text.contains(QString::fromUtf8("\"a\\\"b\\\\c\\nd\\te\\u0001f字\""))) << qPrintable(text);
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    // Reading back through Qt's own parser shows that the escapes are valid JSON and lose nothing
    // of the name.
    EXPECT_EQ(doc.object().value("items").toArray().at(0).toObject().value("name").toString(), name);
}

TEST(ManifestText, TimestampDropsAZeroFraction)
{
    const QDateTime t(QDate(2025, 3, 7), QTime(9, 5, 2));
    // The second argument is microseconds, padded to six digits: 4210 becomes .004210. QTime holds
    // no more than milliseconds, so they come separately.
    EXPECT_EQ(kiv::manifestTimestamp(t, 4210), QStringLiteral("2025-03-07T09:05:02.004210"));
    EXPECT_EQ(kiv::manifestTimestamp(t, 999999), QStringLiteral("2025-03-07T09:05:02.999999"));
    EXPECT_EQ(kiv::manifestTimestamp(t, 0), QStringLiteral("2025-03-07T09:05:02"));
}

TEST(EntryNames, AreConfinedBelowTheFolder)
{
    struct Case {
        const char* name;
        QStringList parts;
    };
    // A ".." is dropped, not resolved against the part before it: "data/../../x" keeps "data" and
    // gives data, x. Backslashes separate like slashes, and a leading drive goes even without a
    // slash after it, as in "c:x". A name with nothing left gives an empty list.
    const Case cases[] = {
        {"data/data.feather", {"data", "data.feather"}},
        {"../x", {"x"}},
        {"/abs", {"abs"}},
        {"C:\\x", {"x"}},
        {"c:x", {"x"}},
        {"data/../../x", {"data", "x"}},
        {"./a//b\\.\\c", {"a", "b", "c"}},
        {"\\\\server\\share\\f", {"server", "share", "f"}},
        {"..", {}},
        {"/", {}},
        {"data/C:/x", {"data", "C:", "x"}},  // only a leading drive is one
    };
    for (const Case& c : cases) EXPECT_EQ(kiv::confinedEntryPath(QString::fromUtf8(c.name)), c.parts) << c.name;
}
