#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// One range of a chart's axis, drawn linear or logarithmic (then low > 0).
struct ChartRange {
    double low = 0;
    double high = 1;
    bool logarithmic = false;
};

// Where a chart's axis puts a tick, and what it writes there.
struct ChartTick {
    double at = 0;
    std::string label;
};

// Ticks at 1, 2 or 5 times a power of ten, at most about `most` of them.
std::vector<double> LinearTicks(double low, double high, int most);
// Ticks at each power of ten; at 1, 2 and 5 of each when the range spans less than 2.5 decades.
std::vector<double> LogarithmicTicks(double low, double high);

// An inline SVG chart: a plot area inside a fixed frame, its two axes with
// ticks, labels and titles, and what is drawn into it by place on the axes.
// Every text it is given is escaped.
class SvgChart {
public:
    static constexpr double kWidth = 960;
    static constexpr double kHeight = 360;
    static constexpr double kLeft = 100;  // room for the value labels
    static constexpr double kRight = 20;
    static constexpr double kTop = 30;  // room for the legends
    static constexpr double kBottom = 50;

    // id names the chart within its page (letters and digits); title is what it shows.
    SvgChart(std::string id, std::string title, ChartRange x, ChartRange y);

    // The plot area's width in pixels: one column per pixel.
    static double PlotWidth() { return kWidth - kLeft - kRight; }
    // Pixel coordinates of a place on the axes (outside the range too).
    double X(double value) const;
    double Y(double value) const;

    void Axes(const std::vector<ChartTick>& xTicks, std::string_view xTitle, const std::vector<ChartTick>& yTicks,
              std::string_view yTitle);
    // Drawn inside the plot area, clipped to it.
    void Rectangle(double x0, double y0, double x1, double y1, std::string_view cssClass);
    void HorizontalLine(double y, std::string_view cssClass);
    void VerticalLine(double x, std::string_view cssClass);
    // Path data made with X and Y ("M10.0 20.0L...").
    void Path(std::string_view data, std::string_view cssClass);
    void Dot(double x, double y, std::string_view cssClass);
    // A legend above the plot area, the `place`-th from the left (classed
    // "legend-" cssClass), or a text in the plot area's middle.
    void Legend(int place, std::string_view text, std::string_view cssClass);
    void Message(std::string_view text);

    // The finished <svg> element.
    std::string Finish();

private:
    double Fraction(const ChartRange& range, double value) const;

    std::string id_;
    std::string title_;
    ChartRange x_;
    ChartRange y_;
    std::string body_;
    std::string axes_;
    std::string overlay_;
};

// A pixel coordinate for SVG: one decimal, in the C locale.
std::string Pixel(double coordinate);

}  // namespace corvane
