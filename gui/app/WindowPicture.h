#pragma once

#include <vector>

#include <QImage>

class QWidget;

namespace corvane {

// A picture of the main window with the tool windows beside it in a column,
// each under a strip with its title, as the documentation shows the program.
// Windows are drawn from their widgets, so the picture needs no screen
// grabbing and works on any platform, the offscreen one included.
QImage PictureOfWindows(QWidget& frame, const std::vector<QWidget*>& toolWindows);

}  // namespace corvane
