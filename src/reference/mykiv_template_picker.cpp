#include "main_window/mykiv.h"
#include "picker/qzb.h"

void MyKiv::dj_t4_qzb()
{
    auto* dialog = new Qzb(this);
    qzb_window = dialog;
    dialog->setWindowFlags(dialog->windowFlags() | Qt::WindowStaysOnTopHint);
    dialog->setWindowModality(Qt::ApplicationModal);
    // A direct call: the page shows the stored template while the picker is still open.
    connect(dialog, &Qzb::data_saved, this, &MyKiv::t4_bgk_load);
    dialog->exec();
    dialog->deleteLater();
    raise();
    activateWindow();
}
