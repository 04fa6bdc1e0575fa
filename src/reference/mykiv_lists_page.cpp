// The remembered-lists page: looking up remembered drawers, payers, payees and font styles.
#include "main_window/mykiv.h"

#include "platform/user_dialogs.h"
#include "reference/unit_query.h"
#include "tables/kiv_w.h"
#include "tables/table_file.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTableWidget>

namespace {

struct RememberedList {
    QString file;
    QStringList labels;  // the first is the searched column
};

// Any text other than the three unit titles falls through to the font list, so a new entry in the
// combo box needs its own line before the last return.
RememberedList rememberedListNamed(const QString& text)
{
    if (text == QStringLiteral("收款单位")) return {kiv::file_skdw, kiv::UNIT_FIELDS};
    if (text == QStringLiteral("付款单位")) return {kiv::file_fkdw, kiv::UNIT_FIELDS};
    if (text == QStringLiteral("出票单位")) return {kiv::file_cpdw, {QStringLiteral("单位名称")}};
    return {kiv::file_font, {QStringLiteral("字体样式"), QStringLiteral("备注")}};
}

}  // namespace

// A missing file and an empty result both end in a message, but only the empty result clears the
// table; after a missing file the rows of the previous query stay on show.
void MyKiv::dj_t3_cx()
{
    kiv::guarded(this, [this] {
        const RememberedList list = rememberedListNamed(t3_kk_lb->currentText());
        const QString pattern = t3_kk->text();
        if (!QFileInfo(list.file).isFile()) {
            kiv::showInformation(this, QStringLiteral("重要提示"), QStringLiteral("无数据文件！"));
            return;
        }
        const kiv::Table found = kiv::queryRows(kiv::readTableFile(list.file),
                                                {{list.labels.first(), pattern, list.labels.first()}});
        if (found.isEmpty()) {
            kiv::emptyView(t3_bgk);
            kiv::showInformation(this, QStringLiteral("查询结果"), QStringLiteral("无查询数据！"));
            return;
        }
        kiv::showQueryResult(t3_bgk, found, list.labels);
    });
}

// Takes the first cell of the row that has an item as the next search text for dj_t3_cx. An item
// with empty text ends the scan too and clears the box; a row without items leaves the box as it
// was.
void MyKiv::dj_t3_bgk(int row)
{
    for (int c = 0; c < t3_bgk->columnCount(); ++c) {
        if (const QTableWidgetItem* item = t3_bgk->item(row, c)) {
            t3_kk->setText(item->text());
            return;
        }
    }
}
