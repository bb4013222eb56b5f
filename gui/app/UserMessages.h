#pragma once

#include <string>
#include <string_view>

#include <QString>

class QWidget;

namespace corvane {

// How the desktop program shows a message to the user on the UI thread: a
// modal box with an OK button. Tests put a recorder in its place.
class UserMessages {
public:
    virtual ~UserMessages() = default;
    // A message with the application's title and an OK button.
    virtual void Message(QWidget* parent, const QString& text) = 0;
    // The same with the warning icon.
    virtual void Warning(QWidget* parent, const QString& text) = 0;
    // A message under a caption of its own instead of the application's title.
    virtual void Captioned(QWidget* parent, const QString& caption, const QString& text) = 0;
};

// The real thing: QMessageBox.
class MessageBoxes : public UserMessages {
public:
    void Message(QWidget* parent, const QString& text) override;
    void Warning(QWidget* parent, const QString& text) override;
    void Captioned(QWidget* parent, const QString& caption, const QString& text) override;
};

// A message text for a widget: UTF-8, as the core's messages are (the
// meter's own 8-bit texts were converted where they entered the message),
// with "\r\n" line ends as plain line feeds.
QString FromMessageText(const std::string& text);
// The program's own fixed texts (menu items, captions), UTF-8.
QString FromUiText(std::string_view text);

}  // namespace corvane
