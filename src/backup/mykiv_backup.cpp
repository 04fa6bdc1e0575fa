// The home page's data-maintenance buttons: show or hide backup and restore, back up, restore.
#include "backup/backup_restore.h"
#include "main_window/mykiv.h"
#include "platform/user_dialogs.h"

#include <QDateTime>
#include <QDir>

void MyKiv::dj_t0_wf()
{
    t0_an_bf->setVisible(!t0_an_bf->isVisible());
    t0_an_hf->setVisible(!t0_an_hf->isVisible());
}

void MyKiv::dj_t0_bf()
{
    kiv::guarded(this, [&] {
        const QString str_sj = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
#ifdef Q_OS_WIN
        const QString folder = QStringLiteral("c:");
#else
        // There is no drive C: the home folder is where a user looks first.
        const QString folder = QDir::homePath();
#endif
        const QString chosen = kiv::UserDialogs::current().getSaveFileName(
            this, QStringLiteral("备份文件"), folder + QStringLiteral("/备份数据") + str_sj, QString());
        if (chosen.isEmpty()) return;
        kiv::BackupRestore::backup(kiv::backupItemPaths(), chosen);
    });
}

void MyKiv::dj_t0_hf()
{
    kiv::guarded(this, [&] {
#ifdef Q_OS_WIN
        const QString filter = QStringLiteral("Zip Files (*.zip *.*)");
#else
        // "*.*" needs a dot here; a name without an extension must show as well.
        const QString filter = QStringLiteral("Zip Files (*.zip *)");
#endif
        const QString chosen =
            kiv::UserDialogs::current().getOpenFileName(this, QStringLiteral("选择恢复文件"), QString(), filter);
        if (chosen.isEmpty()) {
            kiv::showInformation(this, QStringLiteral("提示"), QStringLiteral("未选择恢复文件！"));
            return;
        }
        // The working folder: the program reads its data there.
        kiv::RestoreOptions options;
        options.targetFolder = QDir::currentPath();
        kiv::BackupRestore::restore(chosen, options);
    });
}
