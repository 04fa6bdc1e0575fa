// Importing an A4 scan at 300 dpi (2480 x 3508) into the picker: from the chosen file to the
// reduced copy shown in the view.
#include "picker/qzb.h"
#include "platform/image_io.h"
#include "platform/user_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>
#include "offscreen_main.h"

namespace {

// Answers the file dialog with the scan.
class ChooseScan : public kiv::UserDialogs {
public:
    QString path;
    void message(QWidget*, Icon, const QString&, const QString& text) override { messages << text; }
    bool askYesNo(QWidget*, Icon, const QString&, const QString&, bool) override { return false; }
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString getOpenFileName(QWidget*, const QString&, const QString&, const QString&) override { return path; }
    // Any text here counts as a failed import when BM_ImportA4Scan checks the list after its loop.
    QStringList messages;
};

struct Workspace {
    Workspace()
    {
        // dir is declared further down but is already built, as members are initialised before the
        // constructor body runs.
        QDir::setCurrent(dir.path());
        // A form-like page: ruled boxes and text-sized strokes on a slightly grey paper.
        cv::Mat page(3508, 2480, CV_8UC3, cv::Scalar(235, 238, 240));
        for (int y = 200; y < 3300; y += 150) cv::line(page, {150, y}, {2330, y}, cv::Scalar(120, 60, 40), 3);
        for (int x = 150; x < 2400; x += 310) cv::line(page, {x, 200}, {x, 3250}, cv::Scalar(120, 60, 40), 2);
        // Draws 21 rows of 47 boxes, y from 260 to 3260 and x from 200 to 2270, so the last 30 x
        // 40 box still lies inside the page.
        for (int y = 260; y < 3300; y += 150)
            for (int x = 200; x < 2300; x += 45) cv::rectangle(page, cv::Rect(x, y, 30, 40), cv::Scalar(30, 30, 30), 2);
        scan = dir.filePath(QStringLiteral("转账支票.jpg"));
        QFile f(scan);
        f.open(QIODevice::WriteOnly);
        f.write(kiv::encodeImageWithDpi(page, QStringLiteral("jpg"), 300));
    }
    QTemporaryDir dir;
    QString scan;
};

void BM_ImportA4Scan(benchmark::State& state)
{
    static Workspace w;
    ChooseScan dialogs;
    dialogs.path = w.scan;
    kiv::UserDialogs::install(&dialogs);
    Qzb qzb;
    qzb.show();
    // Handles the events of the first showing before the clock starts.
    QApplication::processEvents();
    for (auto _ : state) {
        qzb.select_image_file();
        // repaint draws at once, where update would queue the drawing for later, so the painting
        // falls inside the timed iteration.
        qzb.image_label->repaint();
        benchmark::DoNotOptimize(qzb.image_label->current_pixmap.cacheKey());
    }
    // dialogs is a local object, so it is taken out before it is destroyed.
    kiv::UserDialogs::install(nullptr);
    // The expected size is a third of the scan, rounded down: 2480 / 3 = 826.67 and 3508 / 3 =
    // 1169.33. It is checked for the last import, the messages for all ten.
    if (!dialogs.messages.isEmpty() || qzb.image_label->original_pixmap.size() != QSize(826, 1169))
        state.SkipWithError("the import failed");
}
BENCHMARK(BM_ImportA4Scan)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

KIV_OFFSCREEN_BENCHMARK_MAIN()
