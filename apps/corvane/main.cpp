// corvane: the desktop program.

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <initializer_list>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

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

// Connects the first meter to the first port and adds a meter for each
// further port, then, for every meter, starts a statistics run if asked and
// shows the windows asked for; the first meter ends in focus.
void ConnectAndOpen(corvane::MainWindow& frame, const QStringList& ports, bool startStatistics,
                    const QStringList& windows) {
    if (!ports.isEmpty()) frame.Connect();
    for (qsizetype i = 1; i < ports.size(); ++i) frame.AddMeter(ports[i]);
    for (std::size_t panel = frame.PanelCount(); panel-- > 0;) {
        frame.FocusPanel(panel);
        if (startStatistics) frame.Action(corvane::SettingsCommand::StartStatistics)->trigger();
        for (const QString& name : windows) {
            const auto found = OpenableWindows().find(name.trimmed().toLower());
            if (found != OpenableWindows().end()) frame.Action(found->second)->trigger();
        }
    }
}

// The sessions of the window's meters with their observers, owned here so
// that each outlives its panel; the frame asks for one per meter it adds and
// hands back a removed meter's session once it has ended.
class Meters {
public:
    explicit Meters(corvane::UserMessages& messages) : messages_(messages) {}

    corvane::MeterParts Add() {
        Meter& meter = *meters_.emplace_back(std::make_unique<Meter>(messages_));
        meter.session.SetProgram("corvane", CORVANE_VERSION);  // named in the sidecar of each data file
        return {meter.session, meter.observer};
    }
    void Release(corvane::MeterSession& session) {
        std::erase_if(meters_, [&session](const std::unique_ptr<Meter>& meter) { return &meter->session == &session; });
    }
    long Readings() const {
        long readings = 0;
        for (const std::unique_ptr<Meter>& meter : meters_) readings += meter->session.Readings();
        return readings;
    }

private:
    struct Meter {
        explicit Meter(corvane::UserMessages& messages) : observer(messages), session(observer) {}
        corvane::QtSessionObserver observer;  // outlives its session
        corvane::MeterSession session;
    };
    corvane::UserMessages& messages_;
    std::vector<std::unique_ptr<Meter>> meters_;
};

// The virtual meters of --simulate, each with a serial number of its own.
// Nothing (and a message) when one cannot start.
std::optional<std::vector<std::unique_ptr<corvane::sim::VirtualMeter>>> StartVirtualMeters(int count) {
    std::vector<std::unique_ptr<corvane::sim::VirtualMeter>> meters;
    for (int index = 0; index < count; ++index) {
        auto meter = std::make_unique<corvane::sim::VirtualMeter>(corvane::sim::MeterConfig::Numbered(index));
        if (!meter->Start()) {
            std::cerr << "Cannot start the virtual meter: " << meter->ErrorText() << std::endl;
            return std::nullopt;
        }
        meters.push_back(std::move(meter));
    }
    return meters;
}

// How many virtual meters --simulate asks for: the number after it (the one
// positional argument), else one. Nothing when that is no number from 1 to
// kMaxMeters.
std::optional<int> SimulatedCount(const QStringList& positional) {
    if (positional.isEmpty()) return 1;
    bool number = false;
    const int count = positional.size() == 1 ? positional.first().toInt(&number) : 0;
    if (!number || count < 1 || count > static_cast<int>(corvane::kMaxMeters)) return std::nullopt;
    return count;
}

// The main window and the tool windows of its meters that show, as one picture.
void SavePicture(corvane::MainWindow& frame, const QString& path) {
    std::vector<QWidget*> shown;
    for (std::size_t panel = 0; panel < frame.PanelCount(); ++panel) {
        for (corvane::ToolWindow* window : frame.PanelAt(panel).ToolWindows()) {
            if (window->isVisible()) shown.push_back(window);
        }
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
        parser.addPositionalArgument(QStringLiteral("ports"),
                                     QStringLiteral("The serial ports to connect to at start (ttyUSB0 or a device "
                                                    "path), one meter each, up to 8."),
                                     QStringLiteral("[port...]"));
    }

    QCommandLineParser parser;
    const QCommandLineOption simulate{
        QStringLiteral("simulate"),
        QStringLiteral("Start the virtual meter and connect to it; --simulate N starts N of them (up to 8), each "
                       "with a serial number of its own.")};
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
    std::vector<std::unique_ptr<corvane::sim::VirtualMeter>> virtualMeters;  // outlive the sessions
    QStringList ports = parser.positionalArguments();
    if (parser.isSet(simulate)) {
        const std::optional<int> count = SimulatedCount(ports);
        if (!count) {
            std::cerr << "--simulate takes the number of virtual meters, 1 to " << corvane::kMaxMeters << std::endl;
            return 1;
        }
        auto started = StartVirtualMeters(*count);
        if (!started) return 1;
        virtualMeters = std::move(*started);
        ports.clear();
        for (const auto& meter : virtualMeters) ports << QString::fromStdString(meter->DevicePath());
    }
    if (ports.size() > static_cast<qsizetype>(corvane::kMaxMeters)) {
        std::cerr << "At most " << corvane::kMaxMeters << " meters at once" << std::endl;
        return 1;
    }
    Meters meters(messages);
    const corvane::MeterParts first = meters.Add();
    corvane::MeterSession& session = first.session;

    int status = 0;
    {
        corvane::MainWindow frame({session, first.observer, messages, [&meters] { return meters.Add(); },
                                   [&meters](corvane::MeterSession& ended) { meters.Release(ended); }});
        frame.SetCommandLinePort(ports.isEmpty() ? QString() : ports.first());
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
        QTimer::singleShot(0, &frame, [&frame, &ports, runStatistics, windows] {
            ConnectAndOpen(frame, ports, runStatistics, windows);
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
    if (parser.isSet(quitAfter)) std::cout << "readings received: " << meters.Readings() << std::endl;
    return status;
}
