#pragma once

#include <QGuiApplication>
#include <QString>
#include <QStringList>

#include "gui/app/UserMessages.h"

namespace corvane::test {

// Records the messages a window would show, so nothing modal stops a test.
class RecordingMessages : public UserMessages {
public:
    void Message(QWidget*, const QString& text) override {
        messages.append(text);
        Note();
    }
    void Warning(QWidget*, const QString& text) override {
        warnings.append(text);
        Note();
    }
    void Captioned(QWidget*, const QString& caption, const QString& text) override {
        captions.append(caption);
        messages.append(text);
        Note();
    }

    QStringList messages;
    QStringList warnings;
    QStringList captions;          // of the messages shown under a caption of their own
    int shownUnderWaitCursor = 0;  // a box the user would see with the wait cursor over it

private:
    void Note() {
        if (QGuiApplication::overrideCursor() != nullptr) ++shownUnderWaitCursor;
    }
};

}  // namespace corvane::test
