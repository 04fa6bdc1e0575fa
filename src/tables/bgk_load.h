#pragma once
// The table loader: shows one table file in one table widget of a page.
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <optional>

class QTableWidget;

namespace kiv {

class Table;

class BgkLoad : public QWidget {
public:
    // `t_i`: "t1" records (date filter, stored last first, date and amount aligned),
    // "t4" templates (headed by the file's own column names, aligned), anything else plain.
    BgkLoad(const QString& pathfile, QTableWidget* bgk_i, const QStringList& str_bt, const QString& t_i,
            std::optional<QString> date1 = std::nullopt, std::optional<QString> date2 = std::nullopt);

    // One load. A missing file and an empty result are reported in a box with this object as
    // parent; a file that cannot be read, and a "t1" load without both bounds or without the
    // column "日期", empty the view's rows and throw Error to the caller.
    void bgk_load();

    const QString pathfile;
    QTableWidget* const bgk_i;
    const QStringList str_bt;
    const QString t_i;
    const std::optional<QString> date1;
    const std::optional<QString> date2;

private:
    QVector<int> viewRows(const Table& stored) const;
    void clearRows();
};

}  // namespace kiv
