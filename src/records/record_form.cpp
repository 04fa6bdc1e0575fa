/*
 * Turns a filled record form into the eight stored texts and words the refusals, then reads stored
 * text back into unit parts or a number. The refusal check uses the same blank removal and
 * rounding as storedRecord, so what is judged is what would be stored.
 */
#include "records/record_form.h"

#include "print_layout/money_format.h"

#include <cmath>

namespace kiv {

QString removeBlanks(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char(' '));
    return out;
}

double roundedAmount(double value)
{
    return std::round(value * 100.0) / 100.0;
}

QStringList storedRecord(const RecordForm& form)
{
    return {removeBlanks(form.pjmc),
            removeBlanks(form.cpdw),
            form.rq.toString(QStringLiteral("yyyy-MM-dd")),
            formatMoney(roundedAmount(form.je)),
            removeBlanks(form.fkdw),
            removeBlanks(form.skdw),
            form.yt,
            form.bz};
}

QString requiredFieldsRefusal(const RecordForm& form)
{
    // An amount of 0.004 rounds to 0.00 and is refused, 0.006 rounds to 0.01 and passes; negative
    // amounts are refused too.
    if (removeBlanks(form.pjmc).isEmpty() || roundedAmount(form.je) < 0.01)
        return QStringLiteral("『票据名称』『金额』必填！");
    return QString();
}

QString noTemplateRefusal(const QString& storedName)
{
    return QStringLiteral("      票据名称“") + storedName + QStringLiteral("”不存在，\n请先设置其字符坐标信息!");
}

QStringList unitParts(const QString& text)
{
    QStringList parts = text.split(QLatin1Char('|'));
    while (parts.size() < 4) parts << QString();
    return parts.mid(0, 4);
}

bool amountFromStored(const QString& text, double* value)
{
    QString plain = text;
    plain.remove(QLatin1Char(','));
    bool ok = false;
    const double v = plain.toDouble(&ok);
    // "nan" and "inf" parse, but would put the box's maximum in as the amount.
    if (!ok || !std::isfinite(v)) return false;
    // A null `value` only tests the text; on failure the target keeps its old number.
    if (value) *value = v;
    return true;
}

}  // namespace kiv
