// Sharing the meter beyond the window, as the session's outputs: the local
// automation socket, served while a meter is connected, and "Settings" >
// "Publish to MQTT...", whose
// choices are kept in the user's settings (a password only as the path of a
// file that holds it, never the password itself; with mqtts://, the CA file
// the broker's certificate is checked against).

#include <utility>

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>

#include "automation/MqttPublisher.h"
#include "automation/MqttTrust.h"
#include "automation/OutputOptions.h"
#include "gui/app/UserMessages.h"
#include "gui/app/UserProfile.h"
#include "gui/windows/MainWindow.h"
#include "gui/windows/MeterPanel.h"
#include "session/MeterSession.h"

namespace corvane {
namespace {

// The publishing choices as the user's settings keep them.
struct PublishingChoice {
    bool enabled = false;
    QString url;
    QString user;
    QString passwordFile;
    double interval = 0;
    QString caFile;  // empty: the system's CA certificates
};

PublishingChoice StoredPublishing() {
    const QSettings profile = UserProfile();
    PublishingChoice choice;
    choice.enabled = profile.value(QStringLiteral("Publishing/enabled"), false).toBool();
    choice.url = profile.value(QStringLiteral("Publishing/url")).toString();
    choice.user = profile.value(QStringLiteral("Publishing/user")).toString();
    choice.passwordFile = profile.value(QStringLiteral("Publishing/passwordFile")).toString();
    choice.interval = profile.value(QStringLiteral("Publishing/interval"), 0.0).toDouble();
    choice.caFile = profile.value(QStringLiteral("Publishing/caFile")).toString();
    return choice;
}

void StorePublishing(const PublishingChoice& choice) {
    QSettings profile = UserProfile();
    profile.setValue(QStringLiteral("Publishing/enabled"), choice.enabled);
    profile.setValue(QStringLiteral("Publishing/url"), choice.url);
    profile.setValue(QStringLiteral("Publishing/user"), choice.user);
    profile.setValue(QStringLiteral("Publishing/passwordFile"), choice.passwordFile);
    profile.setValue(QStringLiteral("Publishing/interval"), choice.interval);
    profile.setValue(QStringLiteral("Publishing/caFile"), choice.caFile);
}

// The publisher's options from a choice, or why they cannot be had.
Result<MqttPublisherOptions> OptionsOf(const PublishingChoice& choice) {
    Result<MqttTarget> target = ParseMqttTarget(choice.url.toStdString());
    if (!target.ok()) return target.error();
    const Result<MqttTrust> trust = MqttTrustFor(target.value(), choice.caFile.toStdString());
    if (!trust.ok()) return trust.error();
    Result<MqttCredentials> credentials =
        MqttCredentialsFor(choice.user.toStdString(), choice.passwordFile.toStdString(), MqttPasswordFromEnvironment());
    if (!credentials.ok()) return credentials.error();
    MqttPublisherOptions options;
    options.target = target.value();
    options.credentials = credentials.value();
    options.caFile = choice.caFile.toStdString();
    options.intervalSeconds = choice.interval;
    return options;
}

}  // namespace

void MainWindow::AddSharingItems(QMenu* settings) {
    connect(AddCommand(settings, FrameCommand::PublishToMqtt, QStringLiteral("Publish to MQTT...")),
            &QAction::triggered, this, &MainWindow::ChoosePublishing);
    connect(AddCommand(settings, FrameCommand::ShareOnWeb, QStringLiteral("Share on the Web...")),
            &QAction::triggered, this, &MainWindow::ChooseWebSharing);
}

// Each session's outputs, as the user's settings choose them: the automation
// socket of its port always, publishing (under its meter's serial number)
// when chosen, the web page while it is shared. They start with the connection and stop with it; their news
// comes to the status bar.
void MainWindow::ConfigureOutputs() {
    for (const std::unique_ptr<MeterPanel>& panel : panels_) ConfigureOutputsOf(*panel);
}

void MainWindow::ConfigureOutputsOf(MeterPanel& panel) {
    OutputOptions options;
    const PublishingChoice choice = StoredPublishing();
    if (choice.enabled) {
        Result<MqttPublisherOptions> mqtt = OptionsOf(choice);
        if (mqtt.ok()) {
            options.mqtt = std::move(mqtt).value();
        } else {
            statusBar()->showMessage(QStringLiteral("Not publishing: %1").arg(FromMessageText(mqtt.error().text)),
                                     10000);
        }
    }
    options.web = web_;
    (void)panel.Session().SetOutputs(MakeOutputs(options));
}

void MainWindow::ChoosePublishing() {
    PublishingChoice choice = StoredPublishing();
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Publish to MQTT"));
    auto* form = new QFormLayout(&dialog);
    auto* enabled = new QCheckBox(QStringLiteral("Publish the readings while a meter is connected"), &dialog);
    enabled->setChecked(choice.enabled);
    auto* url = new QLineEdit(choice.url, &dialog);
    url->setPlaceholderText(QStringLiteral("mqtt://broker.lab:1883/lab/corvane or mqtts://..."));
    auto* user = new QLineEdit(choice.user, &dialog);
    auto* passwordFile = new QLineEdit(choice.passwordFile, &dialog);
    passwordFile->setPlaceholderText(QStringLiteral("a file whose first line is the password"));
    auto* caFile = new QLineEdit(choice.caFile, &dialog);
    caFile->setPlaceholderText(QStringLiteral("with mqtts://: the system's CA certificates"));
    auto* chooseCaFile = new QPushButton(QStringLiteral("Choose..."), &dialog);
    auto* caFileRow = new QHBoxLayout;
    caFileRow->addWidget(caFile);
    caFileRow->addWidget(chooseCaFile);
    connect(chooseCaFile, &QPushButton::clicked, &dialog, [&dialog, caFile] {
        const QString chosen =
            QFileDialog::getOpenFileName(&dialog, QStringLiteral("CA Certificates"), caFile->text(),
                                         QStringLiteral("PEM certificates (*.pem *.crt);;All files (*)"));
        if (!chosen.isEmpty()) caFile->setText(chosen);
    });
    auto* interval = new QDoubleSpinBox(&dialog);
    interval->setRange(0, 3600);
    interval->setDecimals(1);
    interval->setSuffix(QStringLiteral(" s"));
    interval->setSpecialValueText(QStringLiteral("every reading"));
    interval->setValue(choice.interval);
    auto* problem = new QLabel(&dialog);
    problem->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    for (QWidget* w : {url, user, passwordFile}) w->setMinimumWidth(320);
    const std::pair<QWidget*, const char*> named[] = {
        {enabled, "enabled"}, {url, "url"},           {user, "user"},      {passwordFile, "passwordFile"},
        {caFile, "caFile"},   {interval, "interval"}, {problem, "problem"}};
    for (const auto& [widget, name] : named) widget->setObjectName(QLatin1String(name));
    form->addRow(enabled);
    form->addRow(QStringLiteral("Broker and prefix:"), url);
    form->addRow(QStringLiteral("User:"), user);
    form->addRow(QStringLiteral("Password file:"), passwordFile);
    form->addRow(QStringLiteral("CA file:"), caFileRow);
    form->addRow(QStringLiteral("At most one reading per:"), interval);
    form->addRow(problem);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        choice = {enabled->isChecked(),           url->text().trimmed(), user->text().trimmed(),
                  passwordFile->text().trimmed(), interval->value(),     caFile->text().trimmed()};
        if (choice.enabled) {
            const Result<MqttPublisherOptions> options = OptionsOf(choice);
            if (!options.ok()) {
                problem->setText(FromMessageText(options.error().text));
                return;
            }
            // A password file others may read is used, but said first: OK again goes on.
            const QString warning = FromMessageText(options.value().credentials.warning);
            if (!warning.isEmpty() && problem->text() != warning) {
                problem->setText(warning);
                return;
            }
        }
        dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted) return;
    StorePublishing(choice);
    ConfigureOutputs();
}

}  // namespace corvane
