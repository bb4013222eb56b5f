// "Settings" > "Publish to MQTT...": the dialog refuses a choice it cannot
// publish with and says why, warns of a password file others may read, keeps
// a good choice (with TLS, its CA file) in the user's settings, and
// publishing starts at once, to a real broker of the test's own on 127.0.0.1.

#include <sys/stat.h>

#include <fstream>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include "presentation/CommandIds.h"
#include "tests/gui/FrameRig.h"
#include "tests/gui/NamedChild.h"
#include "tests/support/MqttBroker.h"
#include "tests/support/MqttSubscriber.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCertificates.h"

namespace corvane {

namespace {

// The application's settings store that the dialog writes its choice into; each test reads the
// "Publishing" group back from here to check what was kept.
QSettings Profile() { return QSettings(QStringLiteral("Tarvento"), QStringLiteral("Corvane")); }

}  // namespace

class PublishingDialogTest : public QObject {
    Q_OBJECT
private slots:
    // Test mode sends any path resolved through QStandardPaths to test locations rather than the
    // user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs after every test function, so a choice kept by one test is gone before the next one
    // opens the dialog.
    void cleanup() { Profile().remove(QStringLiteral("Publishing")); }

    void aChoiceIsCheckedKeptAndPublished() {
        // A missing broker skips the test instead of failing it.
        if (!test::MqttBroker::Installed()) QSKIP("the Mosquitto broker is not installed");
        const test::TempFolder folder;
        QVERIFY(folder.Ok());
        test::MqttBroker broker(folder.Path());
        // When the broker does not start, its log becomes the failure message.
        QVERIFY2(broker.Start(), broker.Log().c_str());
        // The subscriber listens on the broker's plain port with the "lab/#" wildcard and is fully
        // subscribed before publishing can start, so the first readings are not lost.
        test::MqttSubscriber subscriber(broker.Port(), "lab/#");
        QVERIFY(subscriber.WaitSubscribed());
        test::Rig rig;
        rig.ConnectFrame();
        // The frame must be connected to a meter, or there would be no readings for the broker to
        // carry.
        QVERIFY(rig.session.IsConnected());

        const QString url = QString::fromStdString(broker.Url("lab"));
        QString refusal;
        bool stayedOpen = false;
        // The zero-delay timer fires inside the dialog's own modal event loop, which starts when
        // the action is triggered below, so the lambda acts as the user. A failing QVERIFY in it
        // returns only from the lambda, not from the test.
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog != nullptr);
            test::NamedChild<QCheckBox>(*dialog, "enabled")->setChecked(true);
            QLineEdit* address = test::NamedChild<QLineEdit>(*dialog, "url");
            QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            address->setText(QStringLiteral("http://127.0.0.1/lab"));
            ok->click();
            refusal = test::NamedChild<QLabel>(*dialog, "problem")->text();
            stayedOpen = dialog->isVisible();
            address->setText(url);
            ok->click();
        });
        // Returns only once the second OK has closed the dialog, so everything after it sees the
        // kept choice.
        rig.frame.Action(FrameCommand::PublishToMqtt)->trigger();

        QVERIFY(stayedOpen);
        QVERIFY2(refusal.contains(QStringLiteral("http://127.0.0.1/lab")), qPrintable(refusal));
        QVERIFY(Profile().value(QStringLiteral("Publishing/enabled")).toBool());
        QCOMPARE(Profile().value(QStringLiteral("Publishing/url")).toString(), url);
        // Three readings show that publishing started without any further step; the online topic's
        // last message shows that the presence topic was published too.
        QVERIFY2(subscriber.WaitForCount("lab/204711/reading", 3), broker.Log().c_str());
        QVERIFY(subscriber.WaitForLast("lab/204711/online", "online"));
    }

    // mqtts:// with the test CA in the CA file field; the password file can be
    // read by its group: the dialog says so, naming the file, its mode and the
    // mend, stays open, and takes the choice at the second OK.
    void aTlsChoiceKeepsItsCaFileAndWarnsOfAnOpenPasswordFile() {
        if (!test::MqttBroker::Installed()) QSKIP("the Mosquitto broker is not installed");
        if (!test::TestCertificates::Installed()) QSKIP("openssl is not installed");
        const test::TempFolder folder;
        QVERIFY(folder.Ok());
        const test::TestCertificates certificates(folder.Path());
        QVERIFY(certificates.Make());
        test::MqttBroker broker(folder.Path());
        // The TLS listener gets a port of its own, while the subscriber keeps the plain port from
        // Port().
        const int tlsPort = broker.AddTlsListener(certificates.serverCert, certificates.serverKey, certificates.ca);
        QVERIFY2(broker.Start(), broker.Log().c_str());
        test::MqttSubscriber subscriber(broker.Port(), "lab/#");
        QVERIFY(subscriber.WaitSubscribed());
        const std::string passwordFile = folder.File("password");
        // The temporary stream writes and closes the file at the end of this statement, before
        // chmod runs on it.
        std::ofstream(passwordFile) << "s3cret\n";
        // Mode 0640 lets the file's group read it, which is what the warning is about.
        QCOMPARE(chmod(passwordFile.c_str(), 0640), 0);
        test::Rig rig;
        rig.ConnectFrame();
        QVERIFY(rig.session.IsConnected());

        const QString url = QString::fromStdString(test::MqttBroker::TlsUrl(tlsPort, "lab"));
        const QString caFile = QString::fromStdString(certificates.ca);
        QString warning;
        bool stayedOpen = false;
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog != nullptr);
            test::NamedChild<QCheckBox>(*dialog, "enabled")->setChecked(true);
            test::NamedChild<QLineEdit>(*dialog, "url")->setText(url);
            test::NamedChild<QLineEdit>(*dialog, "caFile")->setText(caFile);
            test::NamedChild<QLineEdit>(*dialog, "user")->setText(QStringLiteral("meter"));
            test::NamedChild<QLineEdit>(*dialog, "passwordFile")->setText(QString::fromStdString(passwordFile));
            QPushButton* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            // With nothing changed between them, the first OK only warns and keeps the dialog
            // open, and the second OK takes the same choice.
            ok->click();
            warning = test::NamedChild<QLabel>(*dialog, "problem")->text();
            stayedOpen = dialog->isVisible();
            ok->click();
        });
        rig.frame.Action(FrameCommand::PublishToMqtt)->trigger();

        QVERIFY(stayedOpen);
        // The warning must name the file, give its present mode, and suggest chmod 600.
        for (const QString& part :
             {QString::fromStdString(passwordFile), QStringLiteral("(mode 0640)"), QStringLiteral("chmod 600")}) {
            QVERIFY2(warning.contains(part), qPrintable(warning));
        }
        QCOMPARE(Profile().value(QStringLiteral("Publishing/url")).toString(), url);
        // The CA file is kept next to the URL.
        QCOMPARE(Profile().value(QStringLiteral("Publishing/caFile")).toString(), caFile);
        QVERIFY2(subscriber.WaitForCount("lab/204711/reading", 3), broker.Log().c_str());
    }
};

}  // namespace corvane

QTEST_MAIN(corvane::PublishingDialogTest)
#include "PublishingDialogTest.moc"
