#pragma once

#include <QDialog>

namespace corvane {

// The text beside the program's name in the About box: the project's version
// (CORVANE_VERSION, from CMake's project() through corvane_version).
inline constexpr const char* kVersionText = "Version " CORVANE_VERSION;

// "About Corvane": the program's icon, its name and version, a notice line
// and OK.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace corvane
