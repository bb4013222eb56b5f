#pragma once

#include <QSettings>

namespace corvane {

// The user's settings the program keeps as they are chosen (publishing, the
// ports last used, each meter's alarm limits), as opposed to what is
// remembered at quit.
inline QSettings UserProfile() { return QSettings(QStringLiteral("Tarvento"), QStringLiteral("Corvane")); }

}  // namespace corvane
