// Program entry: the module set-up, then the main window and its event loop.
#include "tables/kiv_w.h"

#include <QApplication>
#include <QMessageBox>
#include <memory>

#if __has_include("main_window/mykiv.h")
#include "main_window/mykiv.h"
#define KIV_HAVE_MAIN_WINDOW 1
#endif

int main(int argc, char** argv)
{
    std::unique_ptr<QApplication> app;
    try {
        app.reset(kiv::setupModule(argc, argv));
    } catch (const std::exception& e) {
        // No application object may exist yet: report on stderr.
        fprintf(stderr, "Kivaro: %s\n", e.what());
        return 1;
    }
#ifdef KIV_HAVE_MAIN_WINDOW
    MyKiv window;
    window.show();
    return app->exec();
#else
    return 0;
#endif
}
