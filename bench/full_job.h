#pragma once
// A job on a template that places every field, some wrapped and some in capitals, as a busy
// bill has them: the input of the layout and printing benchmarks.
#include "print_layout/print_data.h"
#include "tables/kiv_w.h"

// `boxes` amount digit boxes, in capitals when `moneyInCapitals`; the amounts cycle through
// three everyday ones and `largestAmount`.
inline kiv::PrintData fullJob(int records, int boxes, bool moneyInCapitals, const QString& largestAmount)
{
    QStringList tpl;
    for (const QString& f : kiv::TEMPLATE_FIELDS) {
        const int at = tpl.size();
        QString cell = QStringLiteral("%1,%2").arg(100 + 10 * at).arg(50 + 7 * at);
        if (f == QStringLiteral("票据名称")) cell = QStringLiteral("票");
        else if (f == QStringLiteral("金额栏数")) cell = QString::number(boxes);
        else if (f == QStringLiteral("整体边距")) cell = QStringLiteral("10,20");
        else if (f == QStringLiteral("用途") || f == QStringLiteral("收款单位") || f == QStringLiteral("付款银行"))
            cell += QStringLiteral(",8");
        else if (f == QStringLiteral("备注")) cell += QStringLiteral(",6|400,600,6");
        else if (f == QStringLiteral("金额")) cell += QStringLiteral(",12,1");
        else if (f == QStringLiteral("年") || f == QStringLiteral("月") || f == QStringLiteral("日") ||
                 (moneyInCapitals && kiv::MONEY_FIELDS.contains(f)))
            cell += QStringLiteral(",,1");
        tpl << cell;
    }
    const kiv::Table templates = kiv::Table::fromRows(kiv::TEMPLATE_FIELDS, {tpl});

    const QStringList amounts = {QStringLiteral("5.20"), QStringLiteral("1,005.20"), QStringLiteral("16,409.02"),
                                 largestAmount};
    QVector<QStringList> rows;
    for (int i = 0; i < records; ++i) {
        rows.push_back({QStringLiteral("票"), QStringLiteral("某某贸易有限公司"),
                        QStringLiteral("2024-%1-%2").arg(1 + i % 12).arg(1 + i % 28), amounts.at(i % amounts.size()),
                        QStringLiteral("付款单位名称%1|6222000011112222|中国工商银行某某支行|102100000001").arg(i),
                        QStringLiteral("收款单位名称很长很长的有限责任公司%1|6222333344445555|中国建设银行|105100000002").arg(i),
                        i % 3 ? QStringLiteral("货款") : QStringLiteral("支付二零二四年第三季度材料采购货款"),
                        QStringLiteral("第一部分备注|第二部分|第三部分")});
    }
    return kiv::buildPrintData(kiv::RECORD_FIELDS, rows, templates);
}
