// corvane: the desktop program.

#include <algorithm>
#include <chrono>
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

#include "files/CombinedFileFormat.h"
#include "files/DataFileAppender.h"
#include "files/DerivedChoice.h"
#include "files/LayoutRecordFile.h"
#include "gui/app/QtSessionObserver.h"
#include "gui/app/UserMessages.h"
#include "gui/app/WindowPicture.h"
#include "gui/menus/ToolBarIcons.h"
#include "gui/windows/MainWindow.h"
#include "gui/windows/MeterPanel.h"
#include "gui/windows/ToolWindow.h"
#include "measure/DerivedReading.h"
#include "measure/RecordingKind.h"
#include "presentation/CommandIds.h"
#include "session/CombinedRecording.h"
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

// The window of every meter on one time axis, which --open shows once.
const QString kAllMetersWindow = QStringLiteral("all-meters");

// Connects the first meter to the first port and adds a meter for each
// further port, then, for every meter, starts a statistics run if asked and
// shows the windows asked for; the first meter ends in focus. Then the
// derived readings of the meters, and the window of all meters if asked.
void ConnectAndOpen(corvane::MainWindow& frame, const QStringList& ports, bool startStatistics,
                    const QStringList& windows, const std::vector<corvane::DerivedReading>& derived) {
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
    for (const corvane::DerivedReading& reading : derived) {
        if (!frame.AddDerivedReading(reading)) {
            std::cerr << "The window cannot show "
                      << corvane::DerivedName(reading.kind, std::to_string(reading.a + 1),
                                              std::to_string(reading.b + 1))
                      << std::endl;
        }
    }
    const bool allMeters =
        std::ranges::any_of(windows, [](const QString& name) { return name.trimmed().toLower() == kAllMetersWindow; });
    QAction* showAllMeters = frame.Action(corvane::FrameCommand::ShowAllMeters);
    if (allMeters && showAllMeters != nullptr) showAllMeters->trigger();
}

// The derived readings --derive names among `meters` meters, or nothing
// (and a message) when one names none of them.
std::optional<std::vector<corvane::DerivedReading>> DerivedReadingsOf(const QStringList& texts, std::size_t meters) {
    if (static_cast<std::size_t>(texts.size()) > corvane::kMaxDerivedReadings) {
        std::cerr << "At most " << corvane::kMaxDerivedReadings << " derived readings at once" << std::endl;
        return std::nullopt;
    }
    std::vector<corvane::DerivedReading> derived;
    for (const QString& text : texts) {
        const std::optional<corvane::DerivedReading> reading =
            corvane::DerivedReadingOfText(text.toStdString(), meters);
        if (!reading) {
            std::cerr << "--derive " << text.toStdString() << ": no derived reading of the " << meters
                      << (meters == 1 ? " meter" : " meters")
                      << " given. It takes ratio, percent, db, difference or sum, of the second meter against the "
                         "first, or of two others by number as KIND:B/A (db:3/1)."
                      << std::endl;
            return std::nullopt;
        }
        derived.push_back(*reading);
    }
    return derived;
}

// A meter is identified once its port is open and the exchanges of its
// connection have ended: its serial number and unit are known.
bool Identified(const corvane::MeterSession& session) { return session.IsConnected() && !session.CommandInFlight(); }

// "run.dat" and meter 204712: "run-204712.dat" (a name without a suffix gets
// the serial number at its end), the meter's name made fit for a file name.
QString PathForMeter(const QString& path, const std::string& meterName) {
    QString tag = QString::fromStdString(meterName);
    for (QChar& c : tag) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(' ') || c == QLatin1Char(':'))
            c = QLatin1Char('_');
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash + 1) return path + QLatin1Char('-') + tag;  // ".dat" alone is a name, not a suffix
    return path.left(dot) + QLatin1Char('-') + tag + path.mid(dot);
}

// What waits for the meters of the command line to be identified, since
// their serial numbers name the files and columns: each further meter's own
// recording of --record (beside the first meter's file, as PathForMeter
// names it), and the combined recording of --combined, once every meter is
// identified or after kPatience with those there are. A recording that
// cannot start is told on stderr and closes the window with exit status 1.
class StartWhenIdentified {
public:
    static constexpr std::chrono::seconds kPatience{10};

    StartWhenIdentified(corvane::MainWindow& frame, QString recordFile, QString combinedFile)
        : frame_(frame), recordFile_(std::move(recordFile)), combinedFile_(std::move(combinedFile)) {
        timer_.setInterval(100);
        QObject::connect(&timer_, &QTimer::timeout, &frame_, [this] { Poll(); });
    }

    // The meters' panels are there: every one but the first waits for its
    // recording (the first has recorded from the start).
    void Begin() {
        if (!recordFile_.isEmpty()) {
            for (std::size_t i = 1; i < frame_.PanelCount(); ++i) awaited_.push_back(&frame_.PanelAt(i).Session());
        }
        started_ = std::chrono::steady_clock::now();
        combinedDue_ = !combinedFile_.isEmpty();
        timer_.start();
        Poll();
    }
    bool Failed() const { return failed_; }

private:
    // Nothing starts once the window is closing (hidden) or a start failed.
    void Poll() {
        if (!failed_ && frame_.isVisible()) StartOwnRecordings();
        if (!failed_ && frame_.isVisible() && combinedDue_) StartCombinedWhenReady();
        if (failed_ || !frame_.isVisible() || (awaited_.empty() && !combinedDue_)) timer_.stop();
    }

    // The awaited sessions are only compared with the panels' own: one
    // removed meanwhile is never touched.
    void StartOwnRecordings() {
        const std::vector<std::string> names = MeterNames();
        for (std::size_t i = 0; i < frame_.PanelCount(); ++i) {
            corvane::MeterSession& session = frame_.PanelAt(i).Session();
            const auto awaited = std::ranges::find(awaited_, &session);
            if (awaited == awaited_.end() || !Identified(session)) continue;
            awaited_.erase(awaited);
            const QString path = PathForMeter(recordFile_, names[i]);
            if (!Started(session.StartRecording(path.toStdString(), corvane::RecordingKind::Raw))) return;
        }
    }

    void StartCombinedWhenReady() {
        bool ready = true;
        for (std::size_t i = 0; i < frame_.PanelCount(); ++i) ready = ready && Identified(frame_.PanelAt(i).Session());
        if (!ready && std::chrono::steady_clock::now() - started_ < kPatience) return;
        combinedDue_ = false;
        if (!ready) {
            std::cerr << "Not every meter was identified within " << kPatience.count()
                      << " s; the combined recording starts with those there are" << std::endl;
        }
        Started(frame_.StartCombinedRecording(combinedFile_));
    }

    std::vector<std::string> MeterNames() const {
        std::vector<std::string> serials;
        for (std::size_t i = 0; i < frame_.PanelCount(); ++i)
            serials.push_back(frame_.PanelAt(i).Session().State().serialNumber);
        return corvane::CombinedMeterNames(serials);
    }

    // True when a recording started; else why not is told, and the window closes.
    bool Started(const corvane::Status& status) {
        if (status.ok()) return true;
        std::cerr << status.error().text << std::endl;
        failed_ = true;
        frame_.close();
        return false;
    }

    corvane::MainWindow& frame_;
    const QString recordFile_;
    const QString combinedFile_;
    QTimer timer_;
    std::vector<const corvane::MeterSession*> awaited_;
    std::chrono::steady_clock::time_point started_;
    bool combinedDue_ = false;
    bool failed_ = false;
};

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

// The main window and the tool windows that show, as one picture: its
// meters' in order, then the frame's own (all meters on one time axis).
void SavePicture(corvane::MainWindow& frame, const QString& path) {
    std::vector<QWidget*> shown;
    for (std::size_t panel = 0; panel < frame.PanelCount(); ++panel) {
        for (corvane::ToolWindow* window : frame.PanelAt(panel).ToolWindows()) {
            if (window->isVisible()) shown.push_back(window);
        }
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const bool tool = qobject_cast<corvane::ToolWindow*>(window) != nullptr;
        if (tool && window->isVisible() && std::ranges::find(shown, window) == shown.end()) shown.push_back(window);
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
        parser.addOptions(
            {simulate, screenshot, screenshotAfter, open, startStatistics, record, derive, combined, quitAfter});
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
    const QCommandLineOption open{
        QStringLiteral("open"),
        QStringLiteral("Show these windows once connected, comma-separated: histogram, needle, distribution, "
                       "statistics, status, sampling (each meter's), all-meters (every meter on one time axis)."),
        QStringLiteral("windows")};
    const QCommandLineOption startStatistics{QStringLiteral("start-statistics"),
                                             QStringLiteral("Start a statistics run once connected.")};
    const QCommandLineOption record{
        QStringLiteral("record"),
        QStringLiteral("Start saving raw data to <file> (appended) at start; with several meters each further "
                       "meter's to <file> with its serial number before the suffix (run-204712.dat), once it is "
                       "identified."),
        QStringLiteral("file")};
    const QCommandLineOption derive{
        QStringLiteral("derive"),
        QStringLiteral("Show what two meters give together: ratio (B/A), percent (B/A in %), db (B/A in dB), "
                       "difference (B-A) or sum (A+B) of the second meter (B) and the first (A), or of others "
                       "numbered from 1 as <kind>:B/A (db:3/1); may be repeated."),
        QStringLiteral("kind")};
    const QCommandLineOption combined{
        QStringLiteral("combined"),
        QStringLiteral("Record every meter into one CSV file (new or empty), a row per interval with the derived "
                       "readings, once every meter is identified (waiting 10 s at most)."),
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
    const QCommandLineOption& combined = commandLine.combined;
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
    const auto derived = DerivedReadingsOf(parser.values(commandLine.derive), static_cast<std::size_t>(ports.size()));
    if (!derived) return 1;
    const QString combinedFile = parser.value(combined);
    if (parser.isSet(combined)) {
        if (ports.isEmpty()) {
            std::cerr << "--combined records the meters of the ports given (or of --simulate)" << std::endl;
            return 1;
        }
        // Checked before a meter is touched, and again when the recording starts.
        for (const corvane::Status& fit : {corvane::CheckDataFileWritable(combinedFile.toStdString()),
                                           corvane::CombinedRecording::CheckPath(combinedFile.toStdString())}) {
            if (!fit.ok()) {
                std::cerr << fit.error().text << std::endl;
                return 1;
            }
        }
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
        StartWhenIdentified later(frame, parser.value(record), combinedFile);
        QTimer::singleShot(0, &frame, [&frame, &ports, &later, &derived, runStatistics, windows] {
            ConnectAndOpen(frame, ports, runStatistics, windows, *derived);
            later.Begin();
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
        if (later.Failed()) status = 1;
    }
    if (parser.isSet(quitAfter)) std::cout << "readings received: " << meters.Readings() << std::endl;
    return status;
}
