/*
 * Checks template rows and collects the faults as messages instead of stopping at the first.
 * Within a row the digit count decides which amount boxes are required, so it is checked before
 * them, and a row without a usable count is left there.
 */
#include "picker/picker_validation.h"

#include "picker/picker_numbers.h"
#include "tables/kiv_w.h"

namespace kiv {

QStringList validate_dataframe(const Table& df, const QStringList& fields)
{
    const QString nameColumn = QStringLiteral("票据名称");
    const QString countColumn = QStringLiteral("金额栏数");
    QStringList errors;
    for (int r = 0; r < df.rowCount(); ++r) {
        const auto cell = [&](const QString& column) {
            const int c = df.columnIndex(column);
            return c < 0 ? QString() : df.cell(r, c);
        };
        if (cell(nameColumn).isEmpty()) errors << QStringLiteral("【票据名称】不能为空");

        const QString countText = cell(countColumn);
        const QString count = countText.trimmed();
        if (count.isEmpty()) {
            errors << QStringLiteral("【金额栏数】不能为空");
            continue;
        }
        // Zero stands for both a real 0 and a text that is no digit string, such as "-3" or "abc",
        // so they share one message.
        const qint64 n = isAllDigitCharacters(count) ? digitCountValue(count) : 0;
        if (n == 0) {
            errors << QStringLiteral("【金额栏数】必须为正整数，当前值:") + countText;
            continue;
        }

        // Printing fills one box more than the count, the currency sign's.
        if (n > MONEY_FIELDS.size() - 1) {
            errors << QStringLiteral("【金额栏数】超过%1，金额单位不足，当前值:").arg(MONEY_FIELDS.size() - 1) + countText;
            continue;
        }
        // The limit above keeps n + 1 within the list: a count of 11 requires the first 12 boxes.
        const QStringList requiredFields = MONEY_FIELDS.mid(0, int(n + 1));
        for (const QString& field : requiredFields) {
            const QString text = cell(field);
            if (text.isEmpty())
                errors << QStringLiteral("【%1】不能为空").arg(field);
            else if (!matchesCoordinateSpec(text))
                errors << QStringLiteral("【%1】坐标格式错误，当前值:").arg(field) + text;
        }
        for (const QString& field : fields) {
            // Amount boxes beyond the count are not skipped here: they may be empty, but a text in
            // them must still be a coordinate.
            if (field == countColumn || field == nameColumn || requiredFields.contains(field)) continue;
            const QString text = cell(field);
            if (!text.isEmpty() && !matchesCoordinateSpec(text))
                errors << QStringLiteral("【%1】坐标格式错误，当前值:").arg(field) + text;
        }
    }
    return errors;
}

}  // namespace kiv
