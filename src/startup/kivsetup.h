#pragma once
// The program's entry: the process the user starts runs `start`; the second process it
// starts, marked by kSplashArgument, runs `run_splash` and nothing else.
#include <QString>
#include <functional>
#include <memory>

class QApplication;
class QWidget;

namespace kiv {

class ProcessControl;

extern const char kSplashArgument[];
// Present from the moment the main window is shown until the splash process has been ended.
extern const char kReadyMarker[];

// What the start-up sequence drives, so that tests can put their own in.
struct StartParts {
    ProcessControl* processes = nullptr;
    QString program;  // this program's executable, started again as the splash
    std::function<void(int ms)> sleep;
    // Makes the data folder and the application object.
    std::function<void()> loadDefinitions;
    // Builds the main window, which shows itself.
    std::function<std::unique_ptr<QWidget>()> buildMainWindow;
    std::function<int()> runEventLoop;
    // Tells the user why the program cannot start.
    std::function<void(const QString& text)> tellFailure;
};

// The start-up sequence; returns the event loop's result, or 1 when a step failed. On every
// way out the splash process is ended and the ready marker gone.
int start(StartParts& parts);

// The splash process: its own application object, the splash window, its event loop. The
// argument after kSplashArgument is the main process's id; the splash ends when that does.
int run_splash(int& argc, char** argv);

// The description on stderr and in an "错误" box; makes `app` for the box when no
// application object exists yet (the data folder fails before the main one is made). Where
// none can be made (no display), stderr alone.
void tellStartFailure(const QString& text, std::unique_ptr<QApplication>& app, int& argc, char** argv);

// The whole program: `run_splash` for a process marked as the splash, otherwise `start`
// with the system's processes and `buildMainWindow` for the main window. Where Qt cannot
// start its platform (no display) both processes end with status 1, and the main one says why
// in one line on stderr. Numbers follow the C locale once the application object exists.
int runProgram(int argc, char** argv, const std::function<std::unique_ptr<QWidget>()>& buildMainWindow);

}  // namespace kiv
