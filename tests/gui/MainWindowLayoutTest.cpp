#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "files/LayoutRecord.h"
#include "files/LayoutRecordCodec.h"
#include "gui/windows/DataSamplingWindow.h"
#include "gui/windows/DistributionWindow.h"
#include "gui/windows/MainWindow.h"
#include "gui/windows/MeterPanel.h"
#include "gui/windows/NeedleWindow.h"
#include "gui/windows/StatisticsWindow.h"
#include "gui/windows/StatusWindow.h"
#include "gui/windows/TimeGraphWindow.h"
#include "gui/windows/WindowPlacement.h"
#include "measure/AcquisitionEngine.h"
#include "tests/gui/FrameRig.h"

namespace corvane {

namespace {

using test::Rig;

QByteArray FileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray Encoded(const LayoutRecord& record) {
    const LayoutRecordBytes bytes = EncodeLayoutRecord(record);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

ToolWindowPlacement At(int shown, int left, int top, int width, int height) {
    return {shown, {left, top, left + width, top + height}};
}

// Every window's block and the frame's rectangle, for comparing two set-ups.
struct Arrangement {
    LayoutRect frame;
    std::vector<ToolWindowPlacement> windows;
    bool operator==(const Arrangement&) const = default;
};

Arrangement ArrangementOf(const LayoutRecord& r) {
    return {r.frame, {r.needle, r.histogram, r.statistics, r.status, r.dataSampling}};
}

// A set-up a user might leave: windows moved, some shown, display choices made.
void ArrangeWindows(MainWindow& frame, MeterSession& session) {
    frame.show();
    frame.setGeometry(100, 80, 520, 380);
    frame.Panel().Needle().LoadPlacement(At(1, 650, 60, 330, 300));
    frame.Panel().Needle().SetScaleIndex(22);
    frame.Panel().Needle().SetSymmetric(1);
    frame.Panel().TimeGraph().LoadPlacement(At(0, 660, 380, 386, 333));
    frame.Panel().TimeGraph().SetScaleIndex(-1);
    frame.Panel().TimeGraph().SetReserved(7);
    frame.Panel().Statistics().LoadPlacement(At(1, 40, 500, 300, 260));
    frame.Panel().Statistics().SetFontHeight(20);
    frame.Panel().StatusReport().LoadPlacement(At(1, 360, 500, 280, 240));
    frame.Panel().StatusReport().SetFontHeight(10);
    frame.Panel().DataSampling().LoadPlacement(At(1, 1000, 100, 0, 0));  // no rectangle: opens at its home
    SamplingSettings sampling;
    sampling.sampleRate = 2;
    sampling.periodValue = 3;
    sampling.periodUnit = 0;
    sampling.timeStamp = 1;
    session.ApplySampling(sampling);
    ViewChoices view = session.Snapshot().view;
    view.viewScaleIndex = 21;
    view.viewAutoScale = 0;
    view.powerInDbm = 1;
    session.SetView(view);
}

// Everything moved, hidden and changed away from ArrangeWindows.
void Disarrange(MainWindow& frame, MeterSession& session) {
    frame.setGeometry(10, 10, 430, 330);
    for (ToolWindow* window : frame.Panel().ToolWindows()) window->LoadPlacement(At(0, 5, 5, 250, 250));
    frame.Panel().Needle().SetScaleIndex(-1);
    frame.Panel().Needle().SetSymmetric(0);
    frame.Panel().TimeGraph().SetReserved(0);
    frame.Panel().Statistics().SetFontHeight(14);
    frame.Panel().StatusReport().SetFontHeight(14);
    session.ApplySampling(SamplingSettings{});
    session.SetView(ViewChoices{});
}

}  // namespace

class MainWindowLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(folder.isValid()); }
    void saveAndLoadRestoreTheWholeSetUp();
    void rectanglesDoNotDriftByTheFrame();
    void loadingSendsTheSettingsInOrder();
    void aFileThatEndsEarlyChangesNothing_data();
    void aFileThatEndsEarlyChangesNothing();
    void longerFilesKeepTheirTail();
    void neverShownWindowsStoreTheirOwnSize();
    void defaultLayoutIsSavedAndRestoredAtStart();
    void defaultLayoutProblemsDoNotStopTheStart_data();
    void defaultLayoutProblemsDoNotStopTheStart();
    void whatTheRecordCannotHoldIsRemembered();

private:
    QTemporaryDir folder;
};

// A save, a change of everything, and a load bring back the frame, the five
// windows' places and wishes, their display choices, the sampling settings
// and the view's scale; a second save gives the very same bytes.
void MainWindowLayoutTest::saveAndLoadRestoreTheWholeSetUp() {
    Rig rig;
    rig.frame.UpdateCommandStates();
    for (FrameCommand command :
         {FrameCommand::SaveSettings, FrameCommand::LoadSettings, FrameCommand::SaveDefaultLayout})
        QVERIFY(!rig.frame.Action(command)->isEnabled());
    rig.ConnectFrame();
    for (FrameCommand command :
         {FrameCommand::SaveSettings, FrameCommand::LoadSettings, FrameCommand::SaveDefaultLayout})
        QVERIFY(rig.frame.Action(command)->isEnabled());

    ArrangeWindows(rig.frame, rig.session);
    const QString path = folder.filePath(QStringLiteral("bench.dat"));
    rig.frame.SetSettingsFileChooser([&](SettingsFileUse) { return path; });
    rig.frame.Action(FrameCommand::SaveSettings)->trigger();
    const QByteArray saved = FileBytes(path);
    QCOMPARE(saved.size(), 224);
    const LayoutRecord before =
        *DecodeLayoutRecord(std::span(reinterpret_cast<const std::uint8_t*>(saved.data()), 224));
    QCOMPARE(ToQRect(before.frame), rig.frame.frameGeometry());
    QCOMPARE(before.needle, At(1, 650, 60, 330, 300));
    QCOMPARE(before.dataSampling.shown, 1);

    Disarrange(rig.frame, rig.session);
    rig.frame.Action(FrameCommand::LoadSettings)->trigger();
    rig.WaitIdle();
    QVERIFY2(rig.messages.warnings.isEmpty(), qPrintable(rig.messages.warnings.join(' ')));

    const LayoutRecord after = rig.frame.StoreLayout();
    QCOMPARE(ArrangementOf(after), ArrangementOf(before));
    QCOMPARE(rig.frame.Panel().Needle().isVisible(), true);
    QCOMPARE(rig.frame.Panel().TimeGraph().isVisible(), false);
    QCOMPARE(rig.frame.Panel().Needle().ScaleIndex(), 22);
    QCOMPARE(rig.frame.Panel().Needle().Symmetric(), 1);
    QCOMPARE(rig.frame.Panel().TimeGraph().Reserved(), 7);
    QCOMPARE(rig.frame.Panel().Statistics().FontHeight(), 20);
    QCOMPARE(rig.frame.Panel().StatusReport().FontHeight(), 10);
    const EngineSnapshot snapshot = rig.session.Snapshot();
    QCOMPARE(snapshot.acquisition.Sampling().sampleRate, 2);
    QCOMPARE(snapshot.acquisition.Sampling().timeStamp, 1);
    QCOMPARE(snapshot.view.viewScaleIndex, 21);
    QCOMPARE(snapshot.view.viewAutoScale, 0);
    QCOMPARE(snapshot.view.powerInDbm, 1);
    QVERIFY(rig.frame.Action(SettingsCommand::Dbm)->isChecked());

    rig.frame.Action(FrameCommand::SaveSettings)->trigger();
    QCOMPARE(FileBytes(path), saved);
}

// The meter receives the settings read in their order, with warnings
// silenced; energy mode asks for "*CMW" and leaves the attenuator alone.
// A layout loaded before the windows are on the screen (as at start-up)
// comes back exactly once they are framed and shown, and loading it again
// moves nothing: no growth or shift by the window manager's frame. (Run it
// on a real X server with a window manager to see the frames at work.)
void MainWindowLayoutTest::rectanglesDoNotDriftByTheFrame() {
    Rig rig;
    LayoutRecord record = rig.frame.StoreLayout();
    record.frame = {100, 100, 600, 500};
    record.needle = At(1, 700, 100, 300, 250);
    record.histogram = At(0, 700, 400, 300, 250);
    record.statistics = At(1, 100, 600, 280, 230);
    record.dataSampling = At(1, 350, 120, 420, 460);
    rig.frame.LoadLayout(record);
    rig.frame.show();
    for (QWidget* window : {static_cast<QWidget*>(&rig.frame), static_cast<QWidget*>(&rig.frame.Panel().Needle()),
                            static_cast<QWidget*>(&rig.frame.Panel().Statistics())}) {
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }
    QTRY_COMPARE(ArrangementOf(rig.frame.StoreLayout()), ArrangementOf(record));
    rig.frame.LoadLayout(rig.frame.StoreLayout());
    QCoreApplication::processEvents();
    QCOMPARE(ArrangementOf(rig.frame.StoreLayout()), ArrangementOf(record));
    rig.frame.Panel().TimeGraph().Show(true);
    QVERIFY(QTest::qWaitForWindowExposed(&rig.frame.Panel().TimeGraph()));
    QTRY_COMPARE(rig.frame.Panel().TimeGraph().Placement(), At(1, 700, 400, 300, 250));
}

void MainWindowLayoutTest::loadingSendsTheSettingsInOrder() {
    Rig rig;
    rig.ConnectFrame();
    LayoutRecord record = rig.frame.StoreLayout();
    record.userOffset = 0.5f;
    record.userMultiplier = 1.0f;
    record.maxAnalogOutput = 2.0f;
    record.anticipation = 0;
    record.attenuator = 1;
    record.mode = 1;
    record.wavelength = 1064;
    const QString path = folder.filePath(QStringLiteral("energy.dat"));
    WriteBytes(path, Encoded(record));
    rig.meter.ClearReceived();
    rig.frame.SetSettingsFileChooser([&](SettingsFileUse) { return path; });
    rig.frame.Action(FrameCommand::LoadSettings)->trigger();
    rig.WaitIdle();

    const std::vector<std::string> commands = rig.meter.Commands();
    const std::vector<std::string> sent(commands.begin(), commands.begin() + std::min<std::size_t>(commands.size(), 7));
    const std::vector<std::string> expected = {"*AOB00000002", "*OFF-00000.5", "*MUL00000001", "*ANF",
                                               "*PWC01064",    "*CMW",         "*F02"};
    QCOMPARE(sent, expected);
    for (const std::string& command : commands) QVERIFY(command != "*ATT" && command != "*ATF");
    QVERIFY(rig.messages.messages.isEmpty());
}

void MainWindowLayoutTest::aFileThatEndsEarlyChangesNothing_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("exists");
    QTest::newRow("16 bytes") << QByteArray(16, '\x05') << true;
    QTest::newRow("224 bytes of 0xFF: no plausible record") << QByteArray(224, '\xFF') << true;
    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("no such file") << QByteArray() << false;
}

// The whole record is read and checked before anything changes: a short
// file, or one whose fields this program could not have written, moves no
// window, sends nothing, names the file; a missing one is not created.
void MainWindowLayoutTest::aFileThatEndsEarlyChangesNothing() {
    QFETCH(QByteArray, contents);
    QFETCH(bool, exists);
    Rig rig;
    rig.ConnectFrame();
    ArrangeWindows(rig.frame, rig.session);
    const LayoutRecord before = rig.frame.StoreLayout();
    const QString path = folder.filePath(QStringLiteral("short.dat"));
    QFile::remove(path);
    if (exists) WriteBytes(path, contents);
    rig.meter.ClearReceived();
    rig.frame.SetSettingsFileChooser([&](SettingsFileUse) { return path; });
    rig.frame.Action(FrameCommand::LoadSettings)->trigger();

    QCOMPARE(rig.messages.warnings.size(), 1);
    QVERIFY(rig.messages.warnings.first().contains(path));
    QVERIFY(rig.meter.Commands().empty());
    QCOMPARE(rig.frame.StoreLayout(), before);
    QCOMPARE(QFile::exists(path), exists);
    if (exists) QCOMPARE(FileBytes(path), contents);
}

// A record followed by other data: loading reads the first 224 bytes, saving
// over it writes them and keeps the rest.
void MainWindowLayoutTest::longerFilesKeepTheirTail() {
    Rig rig;
    rig.ConnectFrame();
    LayoutRecord record = rig.frame.StoreLayout();
    record.statisticsFontHeight = 23;
    const QByteArray tail(224, '\x7f');
    const QString path = folder.filePath(QStringLiteral("long.dat"));
    WriteBytes(path, Encoded(record) + tail);
    rig.frame.SetSettingsFileChooser([&](SettingsFileUse) { return path; });
    rig.frame.Action(FrameCommand::LoadSettings)->trigger();
    QCOMPARE(rig.frame.Panel().Statistics().FontHeight(), 23);

    rig.frame.Panel().Statistics().SetFontHeight(11);
    rig.frame.Action(FrameCommand::SaveSettings)->trigger();
    const QByteArray written = FileBytes(path);
    QCOMPARE(written.size(), 448);
    QCOMPARE(written.mid(224), tail);
    QCOMPARE(written.left(224), Encoded(rig.frame.StoreLayout()));
    QCOMPARE(rig.frame.StoreLayout().statisticsFontHeight, 11);
}

// A window the user never opened stores a rectangle it can open in: its own
// size, over the frame; opened later, it appears there.
void MainWindowLayoutTest::neverShownWindowsStoreTheirOwnSize() {
    Rig rig;
    rig.frame.show();
    rig.frame.setGeometry(20, 20, 300, 200);
    const LayoutRecord record = rig.frame.StoreLayout();
    const QRect frame = rig.frame.frameGeometry();
    for (const ToolWindowPlacement& window :
         {record.needle, record.histogram, record.statistics, record.status, record.dataSampling}) {
        const QRect rect = ToQRect(window.rect);
        QCOMPARE(window.shown, 0);
        QVERIFY(rect.size() != QSize(640, 480));
        QVERIFY(rect.width() > 100 && rect.height() > 100);
        QVERIFY(!frame.intersects(rect));  // beside the main window, hiding none of it
    }
    rig.frame.Panel().TimeGraph().Show(true);
    QVERIFY(QTest::qWaitForWindowExposed(&rig.frame.Panel().TimeGraph()));
    QTRY_COMPARE(rig.frame.Panel().TimeGraph().frameGeometry(), ToQRect(record.histogram.rect));
}

// "Save As Default Layout..." writes the per-user file afresh; a new frame
// starts from it with no meter (nothing sent) and says nothing.
void MainWindowLayoutTest::defaultLayoutIsSavedAndRestoredAtStart() {
    const QString path = folder.filePath(QStringLiteral("config/Tarvento/DefaultNelvo.dat"));
    qputenv("CORVANE_LAYOUT_FILE", path.toUtf8());
    LayoutRecord saved;
    {
        Rig rig;
        rig.ConnectFrame();
        ArrangeWindows(rig.frame, rig.session);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        WriteBytes(path, QByteArray(500, 'x'));  // an older, longer file goes
        rig.frame.Action(FrameCommand::SaveDefaultLayout)->trigger();
        QCOMPARE(rig.messages.messages, QStringList{QStringLiteral("Done!")});
        saved = rig.frame.StoreLayout();
    }
    QCOMPARE(FileBytes(path), Encoded(saved));

    Rig fresh;
    QVERIFY(fresh.frame.RestoreDefaultLayout());
    fresh.frame.show();
    QCOMPARE(ArrangementOf(fresh.frame.StoreLayout()), ArrangementOf(saved));
    QCOMPARE(fresh.frame.Panel().Statistics().FontHeight(), 20);
    QVERIFY(fresh.messages.messages.isEmpty());
    QVERIFY(fresh.meter.Commands().empty());

    // A folder where the file should be: the save fails and says so.
    QFile::remove(path);
    QVERIFY(QDir().mkpath(path));
    fresh.ConnectFrame();
    fresh.frame.Action(FrameCommand::SaveDefaultLayout)->trigger();
    QCOMPARE(fresh.messages.messages.size(), 1);
    QVERIFY(fresh.messages.messages.first().startsWith(QStringLiteral("Unable to save Default Layout\n")));
    qunsetenv("CORVANE_LAYOUT_FILE");
}

void MainWindowLayoutTest::defaultLayoutProblemsDoNotStopTheStart_data() {
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("message");
    QTest::newRow("none") << QByteArray() << false << QString();
    QTest::newRow("empty: skipped") << QByteArray() << true << QString();
    QTest::newRow("ends early") << QByteArray(100, '\x01') << true << QStringLiteral("Unable to load Default Layout");
    QTest::newRow("implausible") << QByteArray(224, '\xFF') << true << QStringLiteral("Unable to load Default Layout");
}

void MainWindowLayoutTest::defaultLayoutProblemsDoNotStopTheStart() {
    QFETCH(QByteArray, contents);
    QFETCH(bool, exists);
    QFETCH(QString, message);
    const QString path = folder.filePath(QStringLiteral("DefaultNelvo.dat"));
    QFile::remove(path);
    if (exists) WriteBytes(path, contents);
    qputenv("CORVANE_LAYOUT_FILE", path.toUtf8());
    Rig rig;
    const LayoutRecord before = rig.frame.StoreLayout();
    QVERIFY(!rig.frame.RestoreDefaultLayout());
    QCOMPARE(rig.frame.StoreLayout(), before);
    QCOMPARE(rig.messages.messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) QVERIFY(rig.messages.messages.first().startsWith(message + '\n'));
    QCOMPARE(QFile::exists(path), exists);
    rig.ConnectFrame();  // and the program works on
    QVERIFY(rig.session.IsConnected());
    qunsetenv("CORVANE_LAYOUT_FILE");
}

// At quit the user's settings keep what the layout record cannot hold (the
// distribution window and its span, the time graph's span, the last
// recording's folder, the port path typed) and, for a user without a
// default layout, every window's place and whether it was open; the next
// start brings them back.
void MainWindowLayoutTest::whatTheRecordCannotHoldIsRemembered() {
    QSettings settings(folder.filePath(QStringLiteral("profile.conf")), QSettings::IniFormat);
    Arrangement arranged;
    {
        Rig rig;
        ArrangeWindows(rig.frame, rig.session);
        rig.frame.Panel().Distribution().LoadPlacement(At(1, 400, 420, 360, 280));
        rig.frame.Panel().Distribution().SetSpan(DistributionSpan::Last10000);
        rig.frame.Panel().TimeGraph().SetSpan(35.5f);
        rig.frame.SetLastDataFolder(folder.filePath(QStringLiteral("runs")));
        rig.frame.SetLastTypedPortPath(QStringLiteral("/dev/serial/by-id/usb-meter"));
        arranged = ArrangementOf(rig.frame.StoreLayout());
        // Stored as the user closes the window, before anything is hidden.
        QObject::connect(&rig.frame, &MainWindow::closing, &rig.frame, [&] {
            QVERIFY(rig.frame.Panel().Statistics().isVisible());
            rig.frame.RememberSetUp(settings, true);
        });
        rig.CloseFrame();
    }
    const auto restored = [&](bool withWindows) {
        auto rig = std::make_unique<Rig>();
        rig->frame.show();
        rig->frame.setGeometry(10, 10, 430, 330);
        rig->frame.RestoreRememberedSetUp(settings, withWindows);
        return rig;
    };
    const std::unique_ptr<Rig> fresh = restored(true);
    QCOMPARE(ArrangementOf(fresh->frame.StoreLayout()), arranged);
    DistributionWindow& distribution = fresh->frame.Panel().Distribution();
    QCOMPARE(distribution.Span(), DistributionSpan::Last10000);
    QVERIFY(distribution.isVisible());
    QCOMPARE(distribution.frameGeometry(), QRect(400, 420, 360, 280));
    QCOMPARE(fresh->frame.Panel().TimeGraph().Span(), 35.5f);
    QCOMPARE(fresh->frame.LastDataFolder(), folder.filePath(QStringLiteral("runs")));
    QCOMPARE(fresh->frame.LastTypedPortPath(), QStringLiteral("/dev/serial/by-id/usb-meter"));
    QVERIFY(fresh->meter.Commands().empty());

    // With a default layout, the other windows are the layout's to place.
    const std::unique_ptr<Rig> withLayout = restored(false);
    QVERIFY(withLayout->frame.Panel().Distribution().isVisible());
    QCOMPARE(withLayout->frame.geometry().topLeft(), QPoint(10, 10));
    QVERIFY(!withLayout->frame.Panel().Statistics().isVisible());
}

}  // namespace corvane

QTEST_MAIN(corvane::MainWindowLayoutTest)
#include "MainWindowLayoutTest.moc"
