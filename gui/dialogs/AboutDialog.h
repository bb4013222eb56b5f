#pragma once

#include <QDialog>

namespace corvane {

// The text beside the program's name in the About box.
inline constexpr const char* kVersionText = "Version 2.00.30";

// "About Corvane": the program's icon, its name and version, a notice line
// and OK.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace corvane
