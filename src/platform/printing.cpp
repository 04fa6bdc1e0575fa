/*
 * Picks the process-wide printer layer: the installed one if set, otherwise a QtPrinterSystem
 * built on first use.
 */
#include "platform/printing.h"

#include "platform/printing_qt.h"

namespace kiv {
namespace {

PrinterSystem* installed = nullptr;

}  // namespace

PrinterSystem& PrinterSystem::current()
{
    if (installed) return *installed;
    static QtPrinterSystem system;
    return system;
}

void PrinterSystem::install(PrinterSystem* system)
{
    installed = system;
}

}  // namespace kiv
