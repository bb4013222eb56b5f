#pragma once

#include <QString>
#include <QStringList>

#include "gui/app/UserMessages.h"

namespace corvane::test {

// Records the messages a window would show, so nothing modal stops a test.
class RecordingMessages : public UserMessages {
public:
    void Message(QWidget*, const QString& text) override { messages.append(text); }
    void Warning(QWidget*, const QString& text) override { warnings.append(text); }

    QStringList messages;
    QStringList warnings;
};

}  // namespace corvane::test
