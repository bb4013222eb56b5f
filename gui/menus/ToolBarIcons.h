#pragma once

#include <QIcon>

namespace corvane {

// The nine images of the tool bar, in the order of the bar's buttons.
enum class ToolBarImage {
    ZeroOffset,
    Histogram,
    Needle,
    Statistics,
    StatusReport,
    DataSampling,
    AutoConnect,
    Connect,
    Disconnect,
};

inline constexpr int kToolBarImageCount = 9;
// The tool bar's button image size, in logical pixels.
inline constexpr int kToolBarImageSize = 20;

// Our own pictograms, drawn in code: crisp at every size and device pixel
// ratio; the disabled look is the style's.
QIcon ToolBarIcon(ToolBarImage image);

// The application's icon: a detector head on a stand, hit by a beam, drawn
// from the SVG the package installs (packaging/org.corvane.Corvane.svg).
QIcon ApplicationIcon();

}  // namespace corvane
