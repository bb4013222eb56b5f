// corvane: the desktop program.

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <map>
#include <memory>
#include <string_view>

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSettings>
#include <QTimer>

#include "files/LayoutRecordFile.h"
#include "gui/app/QtSessionObserver.h"
#include "gui/app/UserMessages.h"
#include "gui/app/WindowPicture.h"
#include "gui/menus/ToolBarIcons.h"
#include "gui/windows/MainWindow.h"
#include "gui/windows/MeterPanel.h"
#include "gui/windows/ToolWindow.h"
#include "measure/RecordingKind.h"
#include "presentation/CommandIds.h"
#include "session/MeterSession.h"
#include "sim/VirtualMeter.h"

namespace {

// The tool windows --open can show once connected, by the menu item that shows them.
const std::map<QString, corvane::FrameCommand>& OpenableWindows() {
    using corvane::FrameCommand;
    static const std::map<QString, FrameCommand> windows = {
        {QStringLiteral("histogram"), FrameCommand::ShowHistogram},
        {QStringLiteral("needle"), FrameCommand::ShowNeedle},
        {QStringLiteral("distribution"), FrameCommand::ShowDistribution},
        {QStringLiteral("statistics"), FrameCommand::ShowStatistics},
        {QStringLiteral("status"), FrameCommand::ShowStatus},
        {QStringLiteral("sampling"), FrameCommand::ShowDataSampling},  // one a line
    };
    return windows;
}

// Connects (when a port is known), starts a statistics run if asked, then
// shows the windows asked for.
void ConnectAndOpen(corvane::MainWindow& frame, bool connect, bool startStatistics, const QStringList& windows) {
    if (connect) frame.Connect();
    if (startStatistics) frame.Action(corvane::SettingsCommand::StartStatistics)->trigger();
    for (const QString& name : windows) {
        const auto found = OpenableWindows().find(name.trimmed().toLower());
        if (found != OpenableWindows().end()) frame.Action(found->second)->trigger();
    }
}

// The main window and the tool windows it shows, as one picture.
void SavePicture(corvane::MainWindow& frame, const QString& path) {
    std::vector<QWidget*> shown;
    for (corvane::ToolWindow* window : frame.Panel().ToolWindows()) {
        if (window->isVisible()) shown.push_back(window);
    }
    if (!corvane::PictureOfWindows(frame, shown).save(path))
        std::cerr << "Cannot save " << path.toStdString() << std::endl;
}

// Any of these options anywhere before "--".
bool AsksFor(int argc, char** argv, std::initializer_list<std::string_view> options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--") return false;
        if (std::find(options.begin(), options.end(), argument) != options.end()) return true;
    }
    return false;
}

// The default layout file is there and not empty: it keeps the windows.
bool HasDefaultLayout() {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(corvane::DefaultLayoutPath(), error);
    return !error && size > 0;
}

void NameTheApplication() {
    QCoreApplication::setOrganizationName(QStringLiteral("Tarvento"));
    QCoreApplication::setApplicationName(QStringLiteral("Corvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CORVANE_VERSION));
}

// The program's options, in one parser for --help and for the run.
struct CommandLine {
    CommandLine() {
        parser.setApplicationDescription(
            QStringLiteral("A companion for a laser power and energy meter on a serial port."));
        parser.addHelpOption();
        parser.addVersionOption();  // shown in --help; answered before Qt starts
        parser.addOptions({simulate, screenshot, screenshotAfter, open, startStatistics, record, quitAfter});
        parser.addPositionalArgument(
            QStringLiteral("port"),
            QStringLiteral("The serial port to connect to at start (ttyUSB0 or a device path)."));
    }

    QCommandLineParser parser;
    const QCommandLineOption simulate{QStringLiteral("simulate"),
                                      QStringLiteral("Start the virtual meter and connect to it.")};
    const QCommandLineOption screenshot{
        QStringLiteral("screenshot"),
        QStringLiteral("Save a picture of the main window and its open tool windows to <file> and quit."),
        QStringLiteral("file")};
    const QCommandLineOption screenshotAfter{QStringLiteral("screenshot-after"),
                                             QStringLiteral("Milliseconds to wait before the picture (default 3000)."),
                                             QStringLiteral("ms"), QStringLiteral("3000")};
    const QCommandLineOption open{QStringLiteral("open"),
                                  QStringLiteral("Show these windows once connected, comma-separated: histogram, "
                                                 "needle, distribution, statistics, status, sampling."),
                                  QStringLiteral("windows")};
    const QCommandLineOption startStatistics{QStringLiteral("start-statistics"),
                                             QStringLiteral("Start a statistics run once connected.")};
    const QCommandLineOption record{QStringLiteral("record"),
                                    QStringLiteral("Start saving raw data to <file> (appended) at start."),
                                    QStringLiteral("file")};
    const QCommandLineOption quitAfter{
        QStringLiteral("quit-after"),
        QStringLiteral("Close after <ms> milliseconds and print the number of readings received (benchmarks)."),
        QStringLiteral("ms")};
};

}  // namespace

int main(int argc, char** argv) {
    // --version and --help are answered before the window system is needed,
    // so that they work without a display (a terminal over ssh, help2man).
    if (AsksFor(argc, argv, {"--version", "-v"})) {
        std::cout << "corvane " << CORVANE_VERSION << std::endl;
        return 0;
    }
    if (AsksFor(argc, argv, {"--help", "-h", "-?", "--help-all"})) {
        QCoreApplication core(argc, argv);
        NameTheApplication();
        CommandLine help;
        help.parser.process(core);  // prints the help and exits
        return 0;
    }
    QApplication app(argc, argv);
    NameTheApplication();
    QApplication::setApplicationDisplayName(QStringLiteral("Corvane"));
    QApplication::setDesktopFileName(QStringLiteral(CORVANE_APP_ID));  // the installed desktop entry
    QApplication::setWindowIcon(corvane::ApplicationIcon());
    std::setlocale(LC_NUMERIC, "C");  // the meter and our files write "." as the decimal point

    CommandLine commandLine;
    QCommandLineParser& parser = commandLine.parser;
    const QCommandLineOption& simulate = commandLine.simulate;
    const QCommandLineOption& screenshot = commandLine.screenshot;
    const QCommandLineOption& screenshotAfter = commandLine.screenshotAfter;
    const QCommandLineOption& open = commandLine.open;
    const QCommandLineOption& startStatistics = commandLine.startStatistics;
    const QCommandLineOption& quitAfter = commandLine.quitAfter;
    const QCommandLineOption& record = commandLine.record;
    parser.process(app);

    corvane::MessageBoxes messages;
    corvane::QtSessionObserver observer(messages);
    std::unique_ptr<corvane::sim::VirtualMeter> meter;
    QString port = parser.positionalArguments().join(QLatin1Char(' '));
    if (parser.isSet(simulate)) {
        corvane::sim::MeterConfig config;
        meter = std::make_unique<corvane::sim::VirtualMeter>(config);
        if (!meter->Start()) {
            std::cerr << "Cannot start the virtual meter: " << meter->ErrorText() << std::endl;
            return 1;
        }
        port = QString::fromStdString(meter->DevicePath());
    }
    corvane::MeterSession session(observer);
    session.SetProgram("corvane", CORVANE_VERSION);  // named in the sidecar of each data file

    int status = 0;
    {
        corvane::MainWindow frame({session, observer, messages});
        frame.SetCommandLinePort(port);
        const bool layoutLoaded = frame.RestoreDefaultLayout();  // as the user left it; no meter is connected yet
        // What the layout cannot hold comes back from the user's settings and
        // is kept there at quit; a scripted run (a picture, a benchmark)
        // neither reads nor changes it.
        if (!parser.isSet(screenshot) && !parser.isSet(quitAfter)) {
            frame.RestoreRememberedSetUp(QSettings(), !layoutLoaded);
            QObject::connect(&frame, &corvane::MainWindow::closing, &frame, [&frame] {
                QSettings profile;
                frame.RememberSetUp(profile, !HasDefaultLayout());
            });
        }
        if (parser.isSet(record)) {
            const corvane::Status started =
                session.StartRecording(parser.value(record).toStdString(), corvane::RecordingKind::Raw);
            if (!started.ok()) {
                std::cerr << started.error().text << std::endl;
                return 1;
            }
        }
        // Closing hides every window at once; the program ends when the
        // session has ended (the command in flight, then "*CSU").
        QObject::connect(&frame, &corvane::MainWindow::sessionEnded, &app, &QApplication::quit);
        frame.show();
        const QStringList windows = parser.value(open).split(QLatin1Char(','), Qt::SkipEmptyParts);
        const bool runStatistics = parser.isSet(startStatistics);
        QTimer::singleShot(0, &frame, [&frame, &port, runStatistics, windows] {
            ConnectAndOpen(frame, !port.isEmpty(), runStatistics, windows);
        });
        if (parser.isSet(screenshot)) {
            QTimer::singleShot(parser.value(screenshotAfter).toInt(), &frame, [&] {
                SavePicture(frame, parser.value(screenshot));
                frame.close();
            });
        }
        if (parser.isSet(quitAfter)) {
            QTimer::singleShot(parser.value(quitAfter).toInt(), &frame, &QWidget::close);
        }
        status = QApplication::exec();
    }
    if (parser.isSet(quitAfter)) std::cout << "readings received: " << session.Readings() << std::endl;
    return status;
}
