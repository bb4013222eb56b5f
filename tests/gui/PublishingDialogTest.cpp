// "Settings" > "Publish to MQTT...": the dialog refuses a choice it cannot
// publish with and says why, keeps a good one in the user's settings, and
// publishing starts at once, to a real broker of the test's own on 127.0.0.1.

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

#include "tests/gui/FrameRig.h"
#include "tests/gui/NamedChild.h"
#include "tests/support/MqttBroker.h"
#include "tests/support/MqttSubscriber.h"
#include "tests/support/TempFolder.h"
#include "ui/CommandIds.h"

namespace corvane {

namespace {

QSettings Profile() { return QSettings(QStringLiteral("Tarvento"), QStringLiteral("Corvane")); }

}  // namespace

class PublishingDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup() { Profile().remove(QStringLiteral("Publishing")); }

    void aChoiceIsCheckedKeptAndPublished() {
        if (!test::MqttBroker::Installed()) QSKIP("the Mosquitto broker is not installed");
        const test::TempFolder folder;
        QVERIFY(folder.Ok());
        test::MqttBroker broker(folder.Path());
        QVERIFY2(broker.Start(), broker.Log().c_str());
        test::MqttSubscriber subscriber(broker.Port(), "lab/#");
        QVERIFY(subscriber.WaitSubscribed());
        test::Rig rig;
        rig.frame.Connect();
        QVERIFY(rig.session.IsConnected());

        const QString url = QString::fromStdString(broker.Url("lab"));
        QString refusal;
        bool stayedOpen = false;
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
        rig.frame.Action(frame_command::kPublishToMqtt)->trigger();

        QVERIFY(stayedOpen);
        QVERIFY2(refusal.contains(QStringLiteral("http://127.0.0.1/lab")), qPrintable(refusal));
        QVERIFY(Profile().value(QStringLiteral("Publishing/enabled")).toBool());
        QCOMPARE(Profile().value(QStringLiteral("Publishing/url")).toString(), url);
        QVERIFY2(subscriber.WaitForCount("lab/204711/reading", 3), broker.Log().c_str());
        QVERIFY(subscriber.WaitForLast("lab/204711/online", "online"));
    }
};

}  // namespace corvane

QTEST_MAIN(corvane::PublishingDialogTest)
#include "PublishingDialogTest.moc"
