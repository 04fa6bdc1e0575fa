// The real program launched as a user launches it, timed from outside on the X screen:
// the splash's first frame, the main window shown (the ready marker appears), the splash
// ended (the marker goes) and the main window's first frame. Needs an X server:
//   xvfb-run -a -s "-screen 0 1920x1080x24 -br" build/bench/bench_startup_launch
#include "tables/kiv_w.h"
#include "tables/table.h"
#include "tables/table_file.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

namespace {

void writeRecords(const QString& path, int count)
{
    kiv::Table t(kiv::RECORD_FIELDS);
    t.reserveRows(count);
    for (int i = 0; i < count; ++i)
        t.appendRow({QStringLiteral("进账单"), QStringLiteral("北京市朝阳区建设有限公司"), QStringLiteral("2024-05-%1").arg(1 + i % 28),
                     QStringLiteral("%1.00").arg(i), QStringLiteral("上海浦东新区贸易公司|6222%1|工商银行|102").arg(i),
                     QStringLiteral("广州白云物流有限公司"), QStringLiteral("货款"), QStringLiteral("第%1批").arg(i)});
    kiv::writeTableFile(path, t);
}

// Anything but the black root in a small square around `at`.
bool drawnAt(QScreen* screen, QPoint at)
{
    const QImage img = screen->grabWindow(0, at.x() - 4, at.y() - 4, 9, 9).toImage();
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0) return true;
    return false;
}

void BM_Launch(benchmark::State& state)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !screen) {
        state.SkipWithError("needs an X server (xvfb-run)");
        return;
    }
    const QRect s = screen->geometry();
    const QPoint splashCentre = s.center();
    // Inside the main window (two thirds of the screen, centred), outside the 600 x 450 splash.
    const QPoint mainOnly(s.left() + s.width() / 6 + 20, s.top() + s.height() / 6 + 20);
    if (drawnAt(screen, splashCentre) || drawnAt(screen, mainOnly)) {
        state.SkipWithError("the screen is not black before the launch (start Xvfb with -br)");
        return;
    }

    QTemporaryDir dir;
    if (state.range(0) > 0) {
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        writeRecords(QDir(dir.path()).filePath(kiv::file_data), int(state.range(0)));
    }
    const QString marker = QDir(dir.path()).filePath(QStringLiteral(".main_ready"));
    double splashFrame = 0, shown = 0, splashEnded = 0, mainFrame = 0;
    for (auto _ : state) {
        QProcess kivaro;
        kivaro.setWorkingDirectory(dir.path());
        kivaro.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        kivaro.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        kivaro.start(QStringLiteral(KIVARO_BINARY), QStringList());
        double tSplash = -1, tShown = -1, tEnded = -1, tMain = -1;
        while (clock.elapsed() < 10000 && (tSplash < 0 || tShown < 0 || tEnded < 0 || tMain < 0)) {
            const double now = clock.nsecsElapsed() / 1e6;
            const bool markerThere = QFile::exists(marker);
            if (tSplash < 0 && drawnAt(screen, splashCentre)) tSplash = now;
            if (tShown < 0 && markerThere) tShown = now;
            if (tShown >= 0 && tEnded < 0 && !markerThere) tEnded = now;
            if (tMain < 0 && drawnAt(screen, mainOnly)) tMain = now;
            QThread::usleep(500);
        }
        state.SetIterationTime(tMain / 1000.0);
        splashFrame += tSplash;
        shown += tShown;
        splashEnded += tEnded;
        mainFrame += tMain;
        kivaro.kill();
        kivaro.waitForFinished(5000);
        QThread::msleep(300);  // the screen turns black again
    }
    const double n = double(state.iterations());
    state.counters["splash_first_frame_ms"] = splashFrame / n;
    state.counters["main_window_shown_ms"] = shown / n;
    state.counters["splash_ended_ms"] = splashEnded / n;
    state.counters["main_window_first_frame_ms"] = mainFrame / n;
}
BENCHMARK(BM_Launch)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
