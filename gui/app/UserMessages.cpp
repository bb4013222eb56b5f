#include "gui/app/UserMessages.h"

#include <QApplication>
#include <QMessageBox>

#include "base/Windows1252Text.h"

namespace corvane {

void MessageBoxes::Message(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QApplication::applicationDisplayName(), text);
}

void MessageBoxes::Warning(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QApplication::applicationDisplayName(), text);
}

QString FromSystemText(const std::string& text) {
    QString converted = QString::fromStdString(ToUtf8FromWindows1252(text));
    converted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return converted;
}

}  // namespace corvane
