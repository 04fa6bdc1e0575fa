#pragma once
// Pieces of the print request that its handler shows around buildPrintData.
#include <QString>
#include <QStringList>
#include <QVector>

namespace kiv {

// The description shown when the template file is missing.
extern const QString NO_TEMPLATE_FILE_TEXT;  // "无坐标数据文件，请先设置字符坐标信息！"

// Distinct texts of the first column ("票据名称") among the selected records.
int distinctBillNameCount(const QVector<QStringList>& records);

// "选择了<count>种打印票据，\n每次打印只能选一种票据。"
QString billNameCountMessage(int count);

// "获取数据失败:\n" followed by the description.
QString printDataFailureMessage(const QString& description);

// One amount text -> its N + 1 digit-box texts, lowest ("分") first; the last is the
// overflow box. N must not be negative.
QStringList process_money_row(const QString& amount_str, int max_cols);

}  // namespace kiv
