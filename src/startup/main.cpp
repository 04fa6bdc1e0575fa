// Program entry: the splash process, or the start-up sequence with the main window.
#include "main_window/mykiv.h"
#include "startup/kivsetup.h"

int main(int argc, char** argv)
{
    return kiv::runProgram(argc, argv, [] { return std::unique_ptr<QWidget>(new MyKiv); });
}
