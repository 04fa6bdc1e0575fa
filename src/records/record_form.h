#pragma once
// The record form's values as stored texts, and the parts of a payer or payee text.
#include <QDate>
#include <QString>
#include <QStringList>

namespace kiv {

// What the form holds, as the widgets give it.
struct RecordForm {
    QString pjmc;  // bill name
    QString cpdw;  // drawer
    QDate rq;
    QString je;    // the amount as its box shows it: "1,234.50"
    QString fkdw;  // payer
    QString skdw;  // payee
    QString yt;    // purpose
    QString bz;    // remark
};

// Every ASCII space removed; other white space stays.
QString removeBlanks(const QString& text);

// The eight stored texts in RECORD_FIELDS order: names without blanks, "yyyy-MM-dd",
// the amount as "1,234.50" with the digits its box shows, purpose and remark as typed.
QStringList storedRecord(const RecordForm& form);

// The refusal of an unfilled form (empty bill name, or an amount below one cent), or "".
QString requiredFieldsRefusal(const RecordForm& form);

// Whole digits an amount may have, the import's limit too, so that every saved record
// can be imported again.
constexpr int kMaxWholeDigits = 13;
// Why an amount of more whole digits is refused, by the form and the import alike.
QString amountOutOfRangeReason();
// That refusal for the form's amount, or "".
QString amountRangeRefusal(const RecordForm& form);
// The refusal of a bill name that has no template.
QString noTemplateRefusal(const QString& storedName);

// Name, account, bank and bank number of a payer or payee text: split at "|", padded
// with empty texts, the first four kept.
QStringList unitParts(const QString& text);

// A stored amount text back as a number for the amount box ("1,234.50" -> 1234.5);
// false when it is none.
bool amountFromStored(const QString& text, double* value);

}  // namespace kiv
