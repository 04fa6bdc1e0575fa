/*
 * Defines process-wide constants and the start-up step that readies the data folder before
 * creating the Qt application. The constants are built during static initialisation, in the order
 * written here, so a list made from other lists has to follow them. The patterns and the style
 * sheet sit behind functions and are built on first call. The text checks report a mismatch by
 * returning false, while start-up throws when the folder cannot be made.
 */
#include "tables/kiv_w.h"

#include "tables/error.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <limits>
#include <system_error>

namespace kiv {

const QString BBH = QStringLiteral("2615.10");
const QString CONTACT_TEXT = QStringLiteral(KIV_CONTACT_TEXT);

const QRegularExpression& RE_ZB_FORMAT()
{
    // Groups are separated by "|"; each needs two numbers and may have up to three more parts,
    // which may be empty. "10,20,,5|3,4" matches, while "10" and "10,20|" do not.
    static const QRegularExpression re(
        QStringLiteral(R"(^\d+,\d+(?:,\d*)?(?:,\d*)?(?:,\d*)?(?:\|\d+,\d+(?:,\d*)?(?:,\d*)?(?:,\d*)?)*$)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

bool matchesCoordinateSpec(const QString& text)
{
    return RE_ZB_FORMAT().match(text, 0, QRegularExpression::NormalMatch,
                                QRegularExpression::AnchoredMatchOption).hasMatch();
}

bool matchesMargin(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(R"(^\d+,\d+$)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re.match(text).hasMatch();
}

// Accumulates the value digit by digit from the left. `value` may be null for a pure check, and it
// is left untouched when the result is false.
bool parseUnicodeDigits(const QString& text, qint64* value)
{
    if (text.isEmpty()) return false;
    qint64 v = 0;
    for (int i = 0; i < text.size(); ++i) {
        uint cp = text.at(i).unicode();
        // Digits beyond the 16-bit range occupy two UTF-16 units, so the pair is joined and the
        // second unit skipped. A lone surrogate stays as it is and fails the category test below.
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        if (QChar::category(cp) != QChar::Number_DecimalDigit) return false;
        const int d = QChar::digitValue(cp);
        if (d < 0) return false;
        // Tests before multiplying, because signed overflow is undefined. With v =
        // 922337203685477580, a next digit of 7 gives exactly the maximum and passes; 8 lowers the
        // limit to 922337203685477579 and is refused.
        if (v > (std::numeric_limits<qint64>::max() - d) / 10) return false;
        v = v * 10 + d;
    }
    if (value) *value = v;
    return true;
}

const QStringList NON_MONEY_FIELDS = {
    QStringLiteral("出票单位"), QStringLiteral("日期"), QStringLiteral("年"), QStringLiteral("月"),
    QStringLiteral("日"), QStringLiteral("付款单位"), QStringLiteral("付款账号"), QStringLiteral("付款银行"),
    QStringLiteral("付款行号"), QStringLiteral("收款单位"), QStringLiteral("收款账号"), QStringLiteral("收款银行"),
    QStringLiteral("收款行号"), QStringLiteral("用途"), QStringLiteral("备注"), QStringLiteral("金额")};

// Each entry is worth ten times the one before it, so position carries meaning: "元" is at index 2,
// and "拾万" at index 7 stands for 10^5 yuan.
const QStringList MONEY_FIELDS = {
    QStringLiteral("分"), QStringLiteral("角"), QStringLiteral("元"), QStringLiteral("拾"),
    QStringLiteral("佰"), QStringLiteral("仟"), QStringLiteral("万"), QStringLiteral("拾万"),
    QStringLiteral("佰万"), QStringLiteral("仟万"), QStringLiteral("亿"), QStringLiteral("拾亿"),
    QStringLiteral("佰亿"), QStringLiteral("仟亿"), QStringLiteral("兆"), QStringLiteral("拾兆"),
    QStringLiteral("佰兆"), QStringLiteral("仟兆"), QStringLiteral("京"), QStringLiteral("十京")};

const QStringList RECORD_FIELDS = {
    QStringLiteral("票据名称"), QStringLiteral("出票单位"), QStringLiteral("日期"), QStringLiteral("金额"),
    QStringLiteral("付款单位"), QStringLiteral("收款单位"), QStringLiteral("用途"), QStringLiteral("备注")};

const QStringList UNIT_FIELDS = {QStringLiteral("单位名称"), QStringLiteral("账号"), QStringLiteral("开户行"),
                                 QStringLiteral("行号")};

// Reads the two lists above while being initialised, so it must stay below them in this file.
const QStringList TEMPLATE_FIELDS = QStringList{QStringLiteral("票据名称"), QStringLiteral("金额栏数"),
                                                QStringLiteral("整体边距")} +
                                    NON_MONEY_FIELDS + MONEY_FIELDS;

#ifdef Q_OS_WIN
// `name` must be a string literal, since it is joined to the prefix at compile time. The paths are
// relative and follow the working folder at the moment of use.
#define KIV_DATA_PATH(name) QStringLiteral("data\\" name)
#else
#define KIV_DATA_PATH(name) QStringLiteral("data/" name)
#endif
const QString file_data = KIV_DATA_PATH("data.feather");
const QString file_fkdw = KIV_DATA_PATH("fkdw.feather");
const QString file_skdw = KIV_DATA_PATH("skdw.feather");
const QString file_cpdw = KIV_DATA_PATH("cpdw.feather");
const QString file_zfzb = KIV_DATA_PATH("zfzb.feather");
const QString file_font = KIV_DATA_PATH("font_ys.feather");
const QString file_mrsz = KIV_DATA_PATH("mrsz.feather");

const QString& button_style()
{
    // The "#" rules select by object name and outrank the general hover rule.
    static const QString style = QStringLiteral(
        "QPushButton {border: 1px solid #46B2B4; background-color: transparent; border-radius: 3px; padding: 4px;}\n"
        "QPushButton:hover {color: #0078D7; border: 1px solid #0078D7; background-color: #E0F0FF;}\n"
        "QMessageBox QPushButton {min-width: 56px; min-height:14px;}\n"
        "QInputDialog QPushButton {min-width: 56px; min-height:14px;}\n"
        "QPushButton#BF:hover {color: #D35E60; border: 1px solid #C4D5C1; background-color: #C4D5C1;}\n"
        "QPushButton#HF:hover {color: #228855; border: 1px solid #F5E6C8; background-color: #F5E6C8;}\n");
    return style;
}

namespace {

// Where `data` would have been, for the message. The system no longer gives the working
// folder once it was removed (Qt then says "", which made it "/data"); Linux still names it.
QString dataFolderPath()
{
    const QString current = QDir::currentPath();
    if (!current.isEmpty()) return QDir(current).absoluteFilePath(QStringLiteral("data"));
#ifdef Q_OS_LINUX
    // Linux appends " (deleted)" to the link target of a removed folder; "/tmp/a (deleted)"
    // therefore yields "/tmp/a/data".
    QString gone = QFileInfo(QStringLiteral("/proc/self/cwd")).symLinkTarget();
    gone.remove(QRegularExpression(QStringLiteral(" \\(deleted\\)$")));
    if (!gone.isEmpty()) return QDir(gone).absoluteFilePath(QStringLiteral("data"));
#endif
    return QStringLiteral("data");
}

}  // namespace

void ensureDataFolder()
{
    const QFileInfo info(QStringLiteral("data"));
    // exists() follows links and is false for a dangling one, so isSymLink() is needed to leave
    // such a link alone.
    if (info.exists() || info.isSymLink()) return;
    std::error_code ec;
    if (!std::filesystem::create_directory(std::filesystem::path("data"), ec) || ec)
        throw Error(QStringLiteral("无法创建数据文件夹“%1”：%2")
                        .arg(dataFolderPath(),
                             QString::fromLocal8Bit(ec.message().c_str())));
}

QApplication* setupModule(int& argc, char** argv)
{
    // Runs first, so a failure throws before any application object exists.
    ensureDataFolder();
    // QApplication keeps references to `argc` and `argv`, so both must outlive it.
    auto* app = new QApplication(argc, argv);
    app->setStyleSheet(button_style());
    return app;
}

}  // namespace kiv
