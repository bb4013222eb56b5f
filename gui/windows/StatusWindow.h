#pragma once

#include "gui/windows/TextWindow.h"

namespace corvane {

class MeterSession;

// "Status": the meter's settings as the program knows them, and the main
// view's scale choice. Its default size shows the whole report.
class StatusWindow : public TextWindow {
    Q_OBJECT
public:
    explicit StatusWindow(const MeterSession& session);

protected:
    std::string BuildReport() override;

private:
    const MeterSession& session_;
};

}  // namespace corvane
