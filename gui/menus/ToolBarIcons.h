#pragma once

#include <QIcon>

namespace corvane {

// The nine images of the tool bar, in the order of the bar's buttons.
enum class ToolBarImage {
    ZeroOffset,    // 32957
    Histogram,     // 32772
    Needle,        // 32773
    Statistics,    // 32774
    StatusReport,  // 32771
    DataSampling,  // 32775
    AutoConnect,   // 32966
    Connect,       // 32776
    Disconnect,    // 32777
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
