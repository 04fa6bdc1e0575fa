#include "records/record_form.h"

#include <cmath>
#include <utility>

namespace kiv {

QString removeBlanks(const QString& text)
{
    QString out = text;
    out.remove(QLatin1Char(' '));
    return out;
}

namespace {

// The whole and the fractional digits of a shown amount, "," dropped, leading zeros of the
// whole part too ("0" stays).
std::pair<QString, QString> amountDigits(const QString& shown)
{
    QString plain = shown;
    plain.remove(QLatin1Char(','));
    const int point = plain.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? plain : plain.left(point);
    QString cents = point < 0 ? QString() : plain.mid(point + 1);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
    if (whole.isEmpty()) whole = QStringLiteral("0");
    return {whole, cents};
}

// "1,234.50" from the box's own digits: converting through a double would round anew and
// could store a cent the box never showed.
QString storedAmount(const QString& shown)
{
    auto [whole, cents] = amountDigits(shown);
    cents = cents.leftJustified(2, QLatin1Char('0'));
    for (int i = whole.size() - 3; i > 0; i -= 3) whole.insert(i, QLatin1Char(','));
    return whole + QLatin1Char('.') + cents;
}

}  // namespace

QStringList storedRecord(const RecordForm& form)
{
    return {removeBlanks(form.pjmc),
            removeBlanks(form.cpdw),
            form.rq.toString(QStringLiteral("yyyy-MM-dd")),
            storedAmount(form.je),
            removeBlanks(form.fkdw),
            removeBlanks(form.skdw),
            form.yt,
            form.bz};
}

QString requiredFieldsRefusal(const RecordForm& form)
{
    const auto [whole, cents] = amountDigits(form.je);
    const bool noCent = (whole + cents).count(QLatin1Char('0')) == (whole + cents).size();
    if (removeBlanks(form.pjmc).isEmpty() || noCent) return QStringLiteral("『票据名称』『金额』必填！");
    return QString();
}

QString amountOutOfRangeReason()
{
    return QStringLiteral("金额超出范围(整数部分最多%1位)").arg(kMaxWholeDigits);
}

QString amountRangeRefusal(const RecordForm& form)
{
    return amountDigits(form.je).first.size() > kMaxWholeDigits ? amountOutOfRangeReason() : QString();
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
