/*
 * Shows messages as standard QMessageBox dialogs titled with the application's display name, and
 * converts UTF-8 byte strings into QString.
 */
#include "gui/app/UserMessages.h"

#include <QApplication>
#include <QMessageBox>

namespace corvane {

void MessageBoxes::Message(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QApplication::applicationDisplayName(), text);
}

void MessageBoxes::Warning(QWidget* parent, const QString& text) {
    QMessageBox::warning(parent, QApplication::applicationDisplayName(), text);
}

void MessageBoxes::Captioned(QWidget* parent, const QString& caption, const QString& text) {
    QMessageBox::information(parent, caption, text);
}

// The length is passed, so the view need not end in a null.
QString FromUiText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

QString FromMessageText(const std::string& text) {
    QString converted = QString::fromStdString(text);
    // Only the pair is replaced: "a\r\nb" becomes "a\nb", and a lone "\r" stays.
    converted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return converted;
}

}  // namespace corvane
