// Program entry: the module set-up, then the main window and its event loop.
#include "main_window/mykiv.h"
#include "tables/kiv_w.h"

#include <QApplication>
#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    std::unique_ptr<QApplication> app;
    try {
        app.reset(kiv::setupModule(argc, argv));
    } catch (const std::exception& e) {
        // No application object exists yet to show a box with.
        std::fprintf(stderr, "Kivaro: %s\n", e.what());
        return 1;
    }
    MyKiv window;  // shows itself
    return app->exec();
}
