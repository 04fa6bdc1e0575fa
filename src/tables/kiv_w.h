#pragma once
// What the main process sets up before any window exists: the version text, the
// coordinate pattern, the field lists, the `data` folder, the table paths, the
// application object and its style sheet.
#include <QRegularExpression>
#include <QString>
#include <QStringList>

class QApplication;

namespace kiv {

extern const QString BBH;
extern const QString CONTACT_TEXT;

// "^\d+,\d+(?:,\d*)?(?:,\d*)?(?:,\d*)?(?:\|\d+,\d+(?:,\d*)?(?:,\d*)?(?:,\d*)?)*$",
// every Unicode decimal digit a digit; "$" also matches before one final line feed.
const QRegularExpression& RE_ZB_FORMAT();
// A match that starts at the first character.
bool matchesCoordinateSpec(const QString& text);
// The overall margin: "^\d+,\d+$".
bool matchesMargin(const QString& text);

// Whole number from a text of Unicode decimal digits (full-width and other scripts count by
// their value). False for an empty text, any other character, or overflow of qint64.
bool parseUnicodeDigits(const QString& text, qint64* value);

extern const QStringList NON_MONEY_FIELDS;  // 16
extern const QStringList MONEY_FIELDS;      // 20, lowest first
extern const QStringList RECORD_FIELDS;     // 8
extern const QStringList UNIT_FIELDS;       // 4
extern const QStringList TEMPLATE_FIELDS;   // 39: "票据名称", "金额栏数", "整体边距", NON_MONEY, MONEY

extern const QString file_data;
extern const QString file_fkdw;
extern const QString file_skdw;
extern const QString file_cpdw;
extern const QString file_zfzb;
extern const QString file_font;
extern const QString file_mrsz;

const QString& button_style();

// Creates the folder `data` when nothing of that name exists; leaves a file or folder of
// that name alone. Throws Error with the system's reason when the folder cannot be made.
void ensureDataFolder();

// The module set-up, in its order: data folder, then `app` with `button_style`.
// Returns the application object, which the caller owns for the life of the process.
QApplication* setupModule(int& argc, char** argv);

}  // namespace kiv
