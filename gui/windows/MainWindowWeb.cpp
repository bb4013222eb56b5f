// "Settings" > "Share on the Web...": one web server shows every meter of
// the window (a page, a JSON API, Prometheus metrics), from the program's
// start while the user's settings choose it. Its address is in the status
// bar while it runs. Off this computer the server asks a token, shown to
// the user once, when it is made; without a certificate and key it says
// that the token travels in the clear.

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>

#include "automation/WebServer.h"
#include "gui/app/UserMessages.h"
#include "gui/app/UserProfile.h"
#include "gui/windows/MainWindow.h"

namespace corvane {
namespace {

// The choice as the user's settings keep it.
struct WebChoice {
    bool enabled = false;
    QString address = QStringLiteral("8080");
    QString certificate;  // with key: HTTPS
    QString key;

    bool operator==(const WebChoice&) const = default;
};

WebChoice StoredWebChoice() {
    const QSettings profile = UserProfile();
    WebChoice choice;
    choice.enabled = profile.value(QStringLiteral("Web/enabled"), false).toBool();
    choice.address = profile.value(QStringLiteral("Web/address"), choice.address).toString();
    choice.certificate = profile.value(QStringLiteral("Web/certificate")).toString();
    choice.key = profile.value(QStringLiteral("Web/key")).toString();
    return choice;
}

void StoreWebChoice(const WebChoice& choice) {
    QSettings profile = UserProfile();
    profile.setValue(QStringLiteral("Web/enabled"), choice.enabled);
    profile.setValue(QStringLiteral("Web/address"), choice.address);
    profile.setValue(QStringLiteral("Web/certificate"), choice.certificate);
    profile.setValue(QStringLiteral("Web/key"), choice.key);
}

// What the user must read of a server just started: the token made now,
// the warning of the clear text. Empty when nothing.
QString NewsOf(const WebServer& server) {
    QStringList news;
    if (const std::optional<std::string> token = server.MadeToken()) {
        news << QStringLiteral(
                    "Web token, shown this once (kept in %1): %2\nOpen %3?token=%2 once in a browser; "
                    "scripts send \"Authorization: Bearer %2\".")
                    .arg(FromMessageText(server.TokenPath()), QString::fromStdString(*token),
                         QString::fromStdString(server.Url()));
    }
    if (!server.Warning().empty()) news << FromMessageText(server.Warning());
    return news.join(QStringLiteral("\n\n"));
}

}  // namespace

Status MainWindow::ShareOnWeb(const std::string& address, const std::string& certificate, const std::string& key) {
    StopSharingOnWeb();
    Result<WebAddress> parsed = ParseWebAddress(address);
    if (!parsed.ok()) return parsed.error();
    if (certificate.empty() != key.empty())
        return Fail(Failure::CallerMistake, "HTTPS needs both a certificate and its key.");
    WebServerOptions options;
    options.address = parsed.value();
    options.certificateFile = certificate;
    options.keyFile = key;
    auto server = std::make_shared<WebServer>(options);
    if (Status started = server->Start(); !started.ok()) return started;
    web_ = std::move(server);
    if (webPane_ == nullptr) {
        webPane_ = new QLabel(this);
        webPane_->setObjectName(QStringLiteral("webPane"));
        webPane_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        statusBar()->addPermanentWidget(webPane_);
    }
    webPane_->setText(QStringLiteral("Web: %1").arg(QString::fromStdString(web_->Url())));
    webPane_->setToolTip(FromMessageText(web_->Warning()));
    webPane_->setAccessibleName(QStringLiteral("Web page address"));
    webPane_->show();
    return Success();
}

void MainWindow::StopSharingOnWeb() {
    if (!web_) return;
    web_->Stop();  // the port is free again at once; the sessions' outputs let go of it when configured anew
    web_.reset();
    if (webPane_ != nullptr) webPane_->hide();
}

void MainWindow::RestoreWebSharing() {
    const WebChoice choice = StoredWebChoice();
    if (!choice.enabled) return;
    const Status shared =
        ShareOnWeb(choice.address.toStdString(), choice.certificate.toStdString(), choice.key.toStdString());
    if (!shared.ok()) {
        statusBar()->showMessage(QStringLiteral("Not sharing on the web: %1").arg(FromMessageText(shared.error().text)),
                                 15000);
        return;
    }
    if (const QString news = NewsOf(*web_); !news.isEmpty()) statusBar()->showMessage(news, 30000);
}

void MainWindow::ChooseWebSharing() {
    const WebChoice stored = StoredWebChoice();
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Share on the Web"));
    auto* form = new QFormLayout(&dialog);
    auto* enabled = new QCheckBox(QStringLiteral("Show the meters on a web page while the program runs"), &dialog);
    enabled->setChecked(stored.enabled);
    auto* address = new QLineEdit(stored.address, &dialog);
    address->setPlaceholderText(QStringLiteral("8080: this computer only; 0.0.0.0:8080: others, with the token"));
    auto* certificate = new QLineEdit(stored.certificate, &dialog);
    certificate->setPlaceholderText(QStringLiteral("for HTTPS: the certificate (PEM)"));
    auto* key = new QLineEdit(stored.key, &dialog);
    key->setPlaceholderText(QStringLiteral("for HTTPS: its private key (PEM)"));
    auto* problem = new QLabel(&dialog);
    problem->setWordWrap(true);
    problem->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    address->setMinimumWidth(320);
    const std::pair<QWidget*, const char*> named[] = {
        {enabled, "enabled"}, {address, "address"}, {certificate, "certificate"}, {key, "key"}, {problem, "problem"}};
    for (const auto& [widget, name] : named) widget->setObjectName(QLatin1String(name));
    form->addRow(enabled);
    form->addRow(QStringLiteral("[Address:]port:"), address);
    form->addRow(QStringLiteral("Certificate:"), certificate);
    form->addRow(QStringLiteral("Key:"), key);
    form->addRow(problem);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // The server starts at the first OK of a new choice; what the user must
    // read of it (a new token, the clear text) stays in the dialog until OK
    // again.
    std::optional<WebChoice> applied;
    connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const WebChoice choice{enabled->isChecked(), address->text().trimmed(), certificate->text().trimmed(),
                               key->text().trimmed()};
        if (applied == choice) return dialog.accept();
        if (!choice.enabled) {
            StopSharingOnWeb();
        } else if (const Status shared = ShareOnWeb(choice.address.toStdString(), choice.certificate.toStdString(),
                                                    choice.key.toStdString());
                   !shared.ok()) {
            problem->setText(FromMessageText(shared.error().text));
            return;
        }
        applied = choice;
        StoreWebChoice(choice);
        ConfigureOutputs();
        const QString news = web_ ? NewsOf(*web_) : QString();
        if (news.isEmpty()) return dialog.accept();
        problem->setText(news);
    });
    dialog.exec();
}

}  // namespace corvane
