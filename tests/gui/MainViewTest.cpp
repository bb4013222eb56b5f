/*
 * Tests MainView on a session from the chart rig's SessionRig, checking what the user sees: its
 * value and unit text, its scale popup and check marks, its title signal, its painted pixels and
 * its accessible text. init builds a fresh rig, keeps a pointer to its engine and builds the view
 * on its session; cleanup takes them down in the reverse order. Each test sets the head through
 * the rig and the view choices and readings through the engine, then reads the view back.
 */
#include "gui/windows/MainView.h"

#include <memory>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

#include "tests/gui/ChartRig.h"

namespace corvane {

using test::CheckedTexts;
using test::CompareMenuTexts;
using test::DarkPixels;
using test::FindAction;

namespace {

// True only when every pixel of the area is pure white; QRect's bottom() and right() are
// inclusive, hence the <= bounds, and an empty area passes.
bool AllWhite(const QImage& image, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255)) return false;
        }
    }
    return true;
}

}  // namespace

class MainViewTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void currentTextFollowsTheReadingTheChoicesAndTheHead();
    void scalePopupFollowsTheHead_data();
    void scalePopupFollowsTheHead();
    void scaleChoiceChangesTheViewAndItsCheckMarks();
    void titleNamesTheConnection();
    void drawsTheReadingCentredOnWhite();
    void showsTheReadingLiveOnlyFromAnOpenPort();

private:
    // The head, with a user correction of userMultiplier and no offset.
    void SetHead(int mode, int energyMode, int scaleShifted, float userMultiplier = 1.0f);

    // Owned per test so no head, view choice or reading carries over from one test to the next.
    std::unique_ptr<test::SessionRig> rig_;
    // Points into rig_, so it is only valid while rig_ lives.
    AcquisitionEngine* engine_ = nullptr;
    std::unique_ptr<MainView> view_;
};

void MainViewTest::init() {
    rig_ = std::make_unique<test::SessionRig>();
    engine_ = &rig_->Engine();
    view_ = std::make_unique<MainView>(rig_->session);
}

// The view goes first because it was built on the rig's session; engine_ is cleared before the rig
// it points into is destroyed.
void MainViewTest::cleanup() {
    view_.reset();
    engine_ = nullptr;
    rig_.reset();
}

// The multiplier is overwritten and the offset zeroed on every call, so a case's correction never
// leaks into the next case.
void MainViewTest::SetHead(int mode, int energyMode, int scaleShifted, float userMultiplier) {
    rig_->SetHead(mode, energyMode, scaleShifted);
    rig_->UpdateState([&](DeviceState& state) {
        state.userMultiplier = userMultiplier;
        state.userOffset = 0.0f;
    });
}

// Each case sets its head, then its view choices, then one reading, and compares the view's value
// and unit strings exactly, trailing space included.
void MainViewTest::currentTextFollowsTheReadingTheChoicesAndTheHead() {
    struct Case {
        const char* what;
        float reading;
        int energyMode;
        float userMultiplier;
        ViewChoices view;  // index, automatic, dBm
        std::string value;
        std::string unit;
    } cases[] = {
        {"zero, automatic", 0.0f, 0, 1.0f, {-1, 1, 0}, "0.000 ", "pW"},
        {"beyond the fixed 1 W", 1.5f, 0, 1.0f, {24, 0, 0}, "Out", ""},
        {"1 W in dBm", 1.0f, 0, 1.0f, {-1, 1, 1}, "30.00", "dBm"},
        {"energy ignores dBm", 0.0025f, 1, 1.0f, {-1, 1, 1}, "2.50 ", "mJ"},
        {"a correction ignores the fixed scale", 1.5f, 0, 2.0f, {24, 0, 0}, "1.50 ", "W"},
    };
    // The engine keeps its state between cases; SetHead and SetView are applied again each time so
    // every case stands on its own.
    for (const Case& c : cases) {
        SetHead(0, c.energyMode, 0, c.userMultiplier);
        engine_->SetView(c.view);
        engine_->NewValue(c.reading);
        const MainViewText text = view_->CurrentText();
        // The failure message names the case and quotes the value and unit actually shown.
        QVERIFY2(text.value == c.value && text.unit == c.unit,
                 qPrintable(QStringLiteral("%1: \"%2\" \"%3\"")
                                .arg(c.what, QString::fromStdString(text.value), QString::fromStdString(text.unit))));
    }
}

void MainViewTest::scalePopupFollowsTheHead_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("scaleShifted");
    QTest::addColumn<QStringList>("texts");  // empty: no popup

    // The expected texts must match the built menu's action texts character for character, spacing
    // included.
    const QString micro = QStringLiteral("\u00B5");
    const QStringList power = {"Auto", "30 mW", "100 mW", "300 mW", "1 W",  "3 W",  "10 W",
                               "30 W", "100 W", "300 W",  "1 KW",   "3 KW", "10 KW"};
    const QStringList energy = {"Auto",
                                "100  " + micro + "J",
                                "300 " + micro + "J",
                                "1 mJ",
                                "3 mJ",
                                "10 mJ",
                                "30 mJ",
                                "100 mJ",
                                "300 mJ",
                                "|",
                                "1 J",
                                "3J",
                                "10 J",
                                "30 J",
                                "100 J",
                                "300 J",
                                "1 KJ",
                                "3 KJ",
                                "10 KJ",
                                "30 KJ"};
    const QStringList lowPower = {"Auto",
                                  "3 nW",
                                  "10 nW",
                                  "30 nW",
                                  "100 nW",
                                  "300 nW",
                                  "1 " + micro + "W",
                                  "3 " + micro + "W",
                                  "10 " + micro + "W",
                                  "30 " + micro + "W",
                                  "|",
                                  "100 " + micro + "W",
                                  "300 " + micro + "W",
                                  "1 mW",
                                  "3 mW",
                                  "10 mW",
                                  "30 mW",
                                  "100 mW",
                                  "300 mW",
                                  "1 W",
                                  "3 W"};

    // An empty list expects no popup: before connecting, and while the head's mode is -1.
    QTest::newRow("not connected") << false << 0 << 0 << QStringList();
    QTest::newRow("not identified") << true << -1 << 0 << QStringList();
    QTest::newRow("power") << true << 0 << 0 << power;
    QTest::newRow("energy") << true << 1 << 0 << energy;
    QTest::newRow("photodiode") << true << 2 << 0 << lowPower;
    // A shifted power head expects the same list as the photodiode, while a shifted head in energy
    // mode keeps the energy list.
    QTest::newRow("shifted power head") << true << 0 << 1 << lowPower;
    QTest::newRow("shifted head in energy") << true << 1 << 1 << energy;
}

void MainViewTest::scalePopupFollowsTheHead() {
    QFETCH(bool, connected);
    QFETCH(int, mode);
    QFETCH(int, scaleShifted);
    QFETCH(QStringList, texts);
    if (connected) rig_->Connect();
    // A failed QVERIFY inside Connect only returns from that helper, so the test checks for it and
    // stops here.
    if (QTest::currentTestFailed()) return;
    // Energy mode is set only for mode 1, so the head's mode and energy flag agree.
    SetHead(mode, mode == 1 ? 1 : 0, scaleShifted);

    CompareMenuTexts(view_->BuildScaleMenu().get(), texts);
}

void MainViewTest::scaleChoiceChangesTheViewAndItsCheckMarks() {
    rig_->Connect();
    if (QTest::currentTestFailed()) return;
    struct Step {
        int mode;
        const char* choice;
        ViewChoices view;  // index, automatic, dBm
        QStringList checked;
    } steps[] = {
        {0, "30 mW", {21, 0, 1}, {"30 mW"}},
        {0, "Auto", {-1, 1, 1}, {"Auto"}},
        {1, "100 mJ", {22, 0, 1}, {"100 mJ"}},
    };
    // The view starts automatic with dBm on; the steps expect a scale choice to set the index and
    // automatic flag while dBm stays 1, e.g. "30 mW" gives {21, 0, 1} and "Auto" gives {-1, 1, 1}.
    engine_->SetView({-1, 1, 1});
    for (const Step& step : steps) {
        SetHead(step.mode, step.mode, 0);
        std::unique_ptr<QMenu> menu = view_->BuildScaleMenu();
        QVERIFY(menu != nullptr);
        QAction* action = FindAction(*menu, QString::fromLatin1(step.choice));
        QVERIFY2(action != nullptr, step.choice);
        // Triggering the action is what the user's click does; the engine's snapshot must then
        // hold the step's view.
        action->trigger();
        QCOMPARE(engine_->Snapshot().view, step.view);
        // A new menu is built so the check marks come from the engine's new view, not from the old
        // menu's actions.
        menu = view_->BuildScaleMenu();
        QCOMPARE(CheckedTexts(*menu), step.checked);
    }

    // Loaded settings may hold a fixed scale while "Auto" is in force: both are checked.
    SetHead(0, 0, 0);
    // Index 24 with automatic set is the "1 W" scale under "Auto".
    engine_->SetView({24, 1, 0});
    QCOMPARE(CheckedTexts(*view_->BuildScaleMenu()), QStringList({"Auto", "1 W"}));
}

void MainViewTest::titleNamesTheConnection() {
    // Showing, hiding and showing again emits one title: the title is announced once, on the first
    // show.
    QSignalSpy titles(view_.get(), &MainView::titleChanged);
    view_->show();
    view_->hide();
    view_->show();
    QCOMPARE(titles.count(), 1);
    QCOMPARE(titles.at(0).at(0).toString(), QStringLiteral("No Comm - Corvane"));

    // Setting a connection after the view is shown emits again at once.
    view_->SetConnectionTitle(QStringLiteral("ttyUSB0"));
    QCOMPARE(titles.count(), 2);
    QCOMPARE(titles.at(1).at(0).toString(), QStringLiteral("ttyUSB0 - Corvane"));
    QCOMPARE(view_->ConnectionTitle(), QStringLiteral("ttyUSB0 - Corvane"));

    // A connection made before the first show keeps its title.
    MainView early(rig_->session);
    early.SetConnectionTitle(QStringLiteral("ttyUSB1"));
    early.show();
    QCOMPARE(early.ConnectionTitle(), QStringLiteral("ttyUSB1 - Corvane"));
}

void MainViewTest::drawsTheReadingCentredOnWhite() {
    rig_->Connect();
    if (QTest::currentTestFailed()) return;
    rig_->UpdateState([](DeviceState& state) {
        state.detectorName = "CV-30 \xB5";
        state.serialNumber = "S/N:204711";
    });
    engine_->NewValue(0.0123f);
    view_->resize(400, 300);
    QImage image(view_->size(), QImage::Format_RGB32);
    image.fill(Qt::red);  // anything the view leaves unpainted shows
    view_->render(&image);
    // The picture is saved beside the test binary for a person to look at; nothing reads it back.
    image.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("main_view.png")));

    // The boxes are in the 400 by 300 view: the middle holds the number, the top left corner the
    // detector name and serial number, and the other strips must stay white.
    QVERIFY(DarkPixels(image, QRect(120, 90, 160, 120)) > 1000);  // the number
    QVERIFY(DarkPixels(image, QRect(0, 0, 80, 35)) > 20);         // name and serial number
    QVERIFY(AllWhite(image, QRect(0, 250, 400, 50)));             // below the number
    QVERIFY(AllWhite(image, QRect(300, 0, 100, 60)));             // top right
    QVERIFY(AllWhite(image, QRect(0, 60, 40, 190)));              // left of the number
}

// Without a port, before the first reading on one and after a Disconnect,
// the last number is not shown as live: "No meter" in large type where the
// number is, the number dimmed below it.
void MainViewTest::showsTheReadingLiveOnlyFromAnOpenPort() {
    // Read anew on each call so the QTRY macros see the text change.
    const auto shown = [this] { return view_->AccessibleText(); };
    engine_->NewValue(0.0123f);
    view_->resize(400, 300);
    view_->show();
    QTRY_COMPARE(shown(), QStringLiteral("No meter; last 12.3 mW, No Detector N/A"));
    QImage image(view_->size(), QImage::Format_RGB32);
    view_->render(&image);
    // 400 x 300: the words' cell is 100 high, centred (top 100); the last
    // reading, in the unit's 60-pixel font, below it (top 200), grey.
    QVERIFY(DarkPixels(image, QRect(40, 100, 320, 100)) > 500);
    // The band under the words has nothing DarkPixels counts, yet the loop below needs over 100
    // pixels with a grey level under 200: the last reading is drawn, but light.
    QCOMPARE(DarkPixels(image, QRect(0, 205, 400, 55)), 0);
    int grey = 0;
    for (int y = 205; y < 260; ++y) {
        for (int x = 0; x < 400; ++x) grey += qGray(image.pixel(x, y)) < 200 ? 1 : 0;
    }
    QVERIFY(grey > 100);

    rig_->Connect();
    if (QTest::currentTestFailed()) return;
    // Opening the port alone does not make the old number live; only a reading after the port
    // opened does.
    QTRY_COMPARE(shown(),
                 QStringLiteral("No meter; last 12.3 mW, No Detector N/A"));  // no reading since the port opened
    engine_->NewValue(0.0124f);
    QTRY_COMPARE(shown(), QStringLiteral("12.4 mW, No Detector N/A"));
    // Disconnect returns a future; get() waits for its result, and the text must go back to "No
    // meter" with the last reading.
    QVERIFY(rig_->session.Disconnect().get().ok());
    QTRY_COMPARE(shown(), QStringLiteral("No meter; last 12.4 mW, No Detector N/A"));
}

}  // namespace corvane

// QTEST_MAIN is used because the view is a widget that is shown and rendered.
QTEST_MAIN(corvane::MainViewTest)
#include "MainViewTest.moc"
