// "Settings" > "Share on the Web...": the server starts at OK with the
// meter of the window on it and its address in the status bar, refuses an
// address it cannot use and says why, stops when unchosen; off this
// computer the dialog shows the new token and the clear-text warning before
// it closes.

#include <httplib.h>
#include <sys/stat.h>

#include <fstream>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QtTest>

#include "presentation/CommandIds.h"
#include "tests/gui/FrameRig.h"
#include "tests/gui/NamedChild.h"
#include "tests/support/FreePort.h"
#include "tests/support/TempFolder.h"

namespace corvane {

namespace {

// The profile where the dialog's choices are saved. cleanup removes its "Web" group so that no
// test sees another's choice.
QSettings Profile() { return QSettings(QStringLiteral("Tarvento"), QStringLiteral("Corvane")); }

// The answer to GET path on 127.0.0.1:port: its status and body; status 0
// when nothing answers.
std::pair<int, std::string> Fetch(int port, const std::string& path, const httplib::Headers& headers = {}) {
    httplib::Client client("127.0.0.1", port);
    // Two seconds at most to connect, so a port where nothing listens fails quickly.
    client.set_connection_timeout(std::chrono::seconds(2));
    const httplib::Result answer = client.Get(path, headers);
    // A failed request yields an empty result, which is reported as status 0 with no body.
    return answer ? std::pair{answer->status, answer->body} : std::pair{0, std::string()};
}

struct DialogFill {
    bool enabled = true;
    QString address;
};

}  // namespace

class WebSharingTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Sends Qt's standard locations to test folders, away from the user's real ones.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(config_.Ok());
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(config_.Path()));  // the token's folder
    }
    // Clears the saved sharing choice after each test so every test starts with sharing off.
    void cleanup() { Profile().remove(QStringLiteral("Web")); }

    void theMeterIsSharedOnThisComputerUntilUnchosen() {
        test::Rig rig;
        rig.ConnectFrame();
        QVERIFY(rig.session.IsConnected());
        const int port = test::FreeLoopbackPort();

        QString refusal;
        bool stayedOpen = false;
        // The dialog is modal, so a zero-delay timer fills it in from inside the loop that the
        // trigger below starts.
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog != nullptr);
            test::NamedChild<QCheckBox>(*dialog, "enabled")->setChecked(true);
            QLineEdit* address = test::NamedChild<QLineEdit>(*dialog, "address");
            QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            // An address the dialog refuses. The first OK leaves the dialog open with a problem
            // text naming the address.
            address->setText(QStringLiteral("[::1]8080"));
            ok->click();
            refusal = test::NamedChild<QLabel>(*dialog, "problem")->text();
            stayedOpen = dialog->isVisible();
            address->setText(QString::number(port));
            ok->click();
        });
        rig.frame.Action(FrameCommand::ShareOnWeb)->trigger();

        QVERIFY(stayedOpen);
        QVERIFY2(refusal.contains(QStringLiteral("[::1]8080")), qPrintable(refusal));
        QVERIFY(Profile().value(QStringLiteral("Web/enabled")).toBool());
        QCOMPARE(Profile().value(QStringLiteral("Web/address")).toString(), QString::number(port));
        auto* pane = rig.frame.findChild<QLabel*>(QStringLiteral("webPane"));
        QVERIFY(pane != nullptr && !pane->isHidden());
        QCOMPARE(pane->text(), QStringLiteral("Web: http://127.0.0.1:%1/").arg(port));
        // Polls for up to 5 s until the meter list holds the first meter's serial number.
        QTRY_VERIFY_WITH_TIMEOUT(Fetch(port, "/api/meters").second.find("\"id\":\"204711\"") != std::string::npos,
                                 5000);
        // The root page answers too.
        QCOMPARE(Fetch(port, "/").first, 200);

        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog != nullptr);
            test::NamedChild<QCheckBox>(*dialog, "enabled")->setChecked(false);
            dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
        rig.frame.Action(FrameCommand::ShareOnWeb)->trigger();
        QVERIFY(!Profile().value(QStringLiteral("Web/enabled")).toBool());
        QVERIFY(pane->isHidden());
        // Once sharing is unchosen, the port no longer answers, so Fetch gives 0.
        QCOMPARE(Fetch(port, "/api/meters").first, 0);  // nobody listens
    }

    void offThisComputerTheNewTokenAndTheWarningAreShownBeforeTheDialogCloses() {
        test::Rig rig;
        rig.ConnectFrame();
        const int port = test::FreeLoopbackPort();
        QString shown;
        bool stayedOpen = false;
        bool closedAtSecondOk = false;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog != nullptr);
            test::NamedChild<QCheckBox>(*dialog, "enabled")->setChecked(true);
            // Binding to all interfaces reaches beyond this computer, so a token is made and a
            // warning given.
            test::NamedChild<QLineEdit>(*dialog, "address")->setText(QStringLiteral("0.0.0.0:%1").arg(port));
            QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            // The first OK keeps the dialog open to show the token and the warning. The second OK
            // closes it.
            ok->click();
            shown = test::NamedChild<QLabel>(*dialog, "problem")->text();
            stayedOpen = dialog->isVisible();
            ok->click();
            closedAtSecondOk = !dialog->isVisible();
        });
        rig.frame.Action(FrameCommand::ShareOnWeb)->trigger();

        QVERIFY(stayedOpen);
        QVERIFY(closedAtSecondOk);
        const std::string tokenPath = config_.Path() + "/corvane/web-token";
        struct stat info {};
        QCOMPARE(stat(tokenPath.c_str(), &info), 0);
        // Only the owner may read or write the token file.
        QCOMPARE(info.st_mode & 0777, 0600U);
        std::string token;
        // The token is the file's first line.
        std::getline(std::ifstream(tokenPath), token);
        QVERIFY2(shown.contains(QStringLiteral("shown this once")) && shown.contains(QString::fromStdString(token)),
                 qPrintable(shown));
        QVERIFY2(shown.contains(QStringLiteral("in the clear")), qPrintable(shown));
        // Without the token the meter list is refused with 401.
        QCOMPARE(Fetch(port, "/api/meters").first, 401);
        // With the token as a bearer header, the list comes back and names the meter.
        QTRY_VERIFY_WITH_TIMEOUT(
            Fetch(port, "/api/meters", {{"Authorization", "Bearer " + token}}).second.find("204711") !=
                std::string::npos,
            5000);
    }

private:
    // Temporary config home that holds the token file written by the program.
    test::TempFolder config_;
};

}  // namespace corvane

QTEST_MAIN(corvane::WebSharingTest)
#include "WebSharingTest.moc"
