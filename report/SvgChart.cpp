/*
 * Builds an inline SVG chart as text. X and Y map values on linear or logarithmic ranges to pixels
 * inside a fixed 960 by 360 frame. The drawing methods append escaped elements to three buffers:
 * axes_, body_ and overlay_. Finish joins them in a fixed order: frame, axes with grid, body
 * clipped to the plot area, then legends and messages on top. Drawing calls can therefore come in
 * any order relative to Axes, with Finish called last. Pixel writes every coordinate with one
 * decimal in the C locale.
 */
#include "report/SvgChart.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/ClassicLocaleFormat.h"
#include "base/HtmlText.h"

namespace corvane {
namespace {

// Far outside the frame, yet small enough for any SVG reader.
constexpr double kFarOutside = 1e6;

// The decade loop stops once this many ticks exist; with many decades only the powers of ten are
// made, so there are at most 40.
constexpr int kMostLogTicks = 40;

double NiceStep(double span, int most) {
    // Span 7 with most 5 gives rough 1.4 and decade 1, so step 2 is chosen, the first of 1, 2, 5
    // not below rough.
    const double rough = span / most;
    const double decade = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double step : {1.0, 2.0, 5.0}) {
        if (decade * step >= rough) return decade * step;
    }
    // Reached when rough is above 5 times its decade; for example, rough 6 gives a step of 10.
    return decade * 10;
}

}  // namespace

std::vector<double> LinearTicks(double low, double high, int most) {
    std::vector<double> ticks;
    const double span = high - low;
    // Written as !(span > 0) so that a NaN span is refused too; a zero or reversed range gives no
    // ticks.
    if (!(span > 0) || !std::isfinite(span) || most < 1) return ticks;
    const double step = NiceStep(span, most);
    // A span that is tiny or huge can make the step 0 or infinite; then no ticks are made.
    if (!(step > 0) || !std::isfinite(step)) return ticks;
    // The index of the lowest tick at or above low; low -3 with step 2 gives ceil(-1.5) = -1, so
    // the first tick is -2.
    const double first = std::ceil(low / step);
    // Counted, not stepped: a tick that rounding cannot tell from the one
    // before still ends the loop.
    for (int i = 0; i <= 2 * most; ++i) {
        // The index is multiplied rather than step added repeatedly, so rounding errors do not
        // build up from one tick to the next.
        const double tick = (first + i) * step;
        // The relative slack of 1e-9 keeps a tick equal to high that rounding puts a hair above
        // it.
        if (tick > high + span * 1e-9) break;
        // A tick that should be 0 but comes out as something like 1e-17 is written as exactly 0,
        // so its label is not a tiny number.
        ticks.push_back(std::fabs(tick) < step * 1e-9 ? 0.0 : tick);
    }
    return ticks;
}

std::vector<double> LogarithmicTicks(double low, double high) {
    std::vector<double> ticks;
    if (!(low > 0) || !(high >= low) || !std::isfinite(high)) return ticks;
    const double firstDecade = std::floor(std::log10(low));
    const double lastDecade = std::ceil(std::log10(high));
    // Below 2.5 decades, ticks at 2 and 5 are added too; 0.3 to 40 covers decades -1 to 2 and
    // gives 0.5, 1, 2, 5, 10, 20.
    const bool fine = std::log10(high / low) < 2.5;
    for (double decade = firstDecade; decade <= lastDecade && ticks.size() < kMostLogTicks; ++decade) {
        for (const double mantissa : {1.0, 2.0, 5.0}) {
            if (mantissa != 1.0 && !fine) continue;
            const double tick = mantissa * std::pow(10.0, decade);
            // The 1e-9 margins keep a bound that is itself a tick even when pow and log10 round it
            // slightly off.
            if (tick >= low * (1 - 1e-9) && tick <= high * (1 + 1e-9)) ticks.push_back(tick);
        }
    }
    return ticks;
}

std::string Pixel(double coordinate) {
    std::string text;
    // Clamping to plus or minus 1e6 keeps an off-scale coordinate from being written as a huge
    // number.
    FormatInClassicLocale(text, "%.1f", std::clamp(coordinate, -kFarOutside, kFarOutside));
    return text;
}

SvgChart::SvgChart(std::string id, std::string title, ChartRange x, ChartRange y)
    : id_(std::move(id)), title_(std::move(title)), x_(x), y_(y) {}

double SvgChart::Fraction(const ChartRange& range, double value) const {
    double fraction = 0.5;
    if (range.logarithmic) {
        // A logarithmic range places values by ratio; on 1 to 100, the value 10 lands at 0.5.
        fraction = std::log(value / range.low) / std::log(range.high / range.low);
    } else {
        fraction = (value - range.low) / (range.high - range.low);
    }
    // A zero-width range, or a value of 0 or below on a logarithmic axis, gives a fraction that is
    // not finite; the middle of the axis is used instead.
    return std::isfinite(fraction) ? fraction : 0.5;
}

double SvgChart::X(double value) const { return kLeft + Fraction(x_, value) * PlotWidth(); }

// SVG's y grows downward, so the fraction counts up from the plot's bottom edge: 0 maps to 310 and
// 1 maps to 30.
double SvgChart::Y(double value) const { return kHeight - kBottom - Fraction(y_, value) * (kHeight - kTop - kBottom); }

void SvgChart::Axes(const std::vector<ChartTick>& xTicks, std::string_view xTitle, const std::vector<ChartTick>& yTicks,
                    std::string_view yTitle) {
    const std::string bottom = Pixel(kHeight - kBottom);
    for (const ChartTick& tick : xTicks) {
        const std::string x = Pixel(X(tick.at));
        // Each x tick draws a grid line over the full plot height and a label 16 px below the
        // bottom edge.
        axes_ += "<line class=\"grid\" x1=\"" + x + "\" y1=\"" + Pixel(kTop) + "\" x2=\"" + x + "\" y2=\"" + bottom +
                 "\"/><text class=\"tick\" x=\"" + x + "\" y=\"" + Pixel(kHeight - kBottom + 16) +
                 "\" text-anchor=\"middle\">" + EscapeHtml(tick.label) + "</text>";
    }
    for (const ChartTick& tick : yTicks) {
        // Each y label is end-anchored 6 px left of the plot, 4 px below its grid line.
        const std::string y = Pixel(Y(tick.at));
        axes_ += "<line class=\"grid\" x1=\"" + Pixel(kLeft) + "\" y1=\"" + y + "\" x2=\"" + Pixel(kWidth - kRight) +
                 "\" y2=\"" + y + "\"/><text class=\"tick\" x=\"" + Pixel(kLeft - 6) + "\" y=\"" +
                 Pixel(Y(tick.at) + 4) + "\" text-anchor=\"end\">" + EscapeHtml(tick.label) + "</text>";
    }
    axes_ += "<text class=\"title\" x=\"" + Pixel(kLeft + PlotWidth() / 2) + "\" y=\"" + Pixel(kHeight - 12) +
             "\" text-anchor=\"middle\">" + EscapeHtml(xTitle) + "</text>";
    // The y title is turned a quarter turn about a point 16 px from the left edge, at the plot's
    // vertical middle.
    axes_ += "<text class=\"title\" transform=\"translate(16," + Pixel((kTop + kHeight - kBottom) / 2) +
             ") rotate(-90)\" text-anchor=\"middle\">" + EscapeHtml(yTitle) + "</text>";
}

void SvgChart::Rectangle(double x0, double y0, double x1, double y1, std::string_view cssClass) {
    // min and fabs let the corners come in either order, since SVG does not allow a negative width
    // or height.
    body_ += "<rect class=\"" + EscapeHtml(cssClass) + "\" x=\"" + Pixel(std::min(x0, x1)) + "\" y=\"" +
             Pixel(std::min(y0, y1)) + "\" width=\"" + Pixel(std::fabs(x1 - x0)) + "\" height=\"" +
             Pixel(std::fabs(y1 - y0)) + "\"/>";
}

void SvgChart::HorizontalLine(double y, std::string_view cssClass) {
    const std::string at = Pixel(y);
    body_ += "<line class=\"" + EscapeHtml(cssClass) + "\" x1=\"" + Pixel(kLeft) + "\" y1=\"" + at + "\" x2=\"" +
             Pixel(kWidth - kRight) + "\" y2=\"" + at + "\"/>";
}

void SvgChart::VerticalLine(double x, std::string_view cssClass) {
    const std::string at = Pixel(x);
    body_ += "<line class=\"" + EscapeHtml(cssClass) + "\" x1=\"" + at + "\" y1=\"" + Pixel(kTop) + "\" x2=\"" + at +
             "\" y2=\"" + Pixel(kHeight - kBottom) + "\"/>";
}

void SvgChart::Path(std::string_view data, std::string_view cssClass) {
    body_ += "<path class=\"" + EscapeHtml(cssClass) + "\" d=\"" + EscapeHtml(data) + "\"/>";
}

void SvgChart::Dot(double x, double y, std::string_view cssClass) {
    body_ += "<circle class=\"" + EscapeHtml(cssClass) + "\" cx=\"" + Pixel(x) + "\" cy=\"" + Pixel(y) + "\" r=\"3\"/>";
}

void SvgChart::Legend(int place, std::string_view text, std::string_view cssClass) {
    // Each legend place sits 280 px further right than the previous one, starting at the plot's
    // left edge, 10 px above the plot.
    overlay_ += "<text class=\"legend legend-" + EscapeHtml(cssClass) + "\" x=\"" + Pixel(kLeft + 280 * place) +
                "\" y=\"" + Pixel(kTop - 10) + "\">" + EscapeHtml(text) + "</text>";
}

void SvgChart::Message(std::string_view text) {
    overlay_ += "<text class=\"message\" x=\"" + Pixel(kLeft + PlotWidth() / 2) + "\" y=\"" +
                Pixel((kTop + kHeight - kBottom) / 2) + "\" text-anchor=\"middle\">" + EscapeHtml(text) + "</text>";
}

std::string SvgChart::Finish() {
    const std::string width = Pixel(kWidth);
    const std::string height = Pixel(kHeight);
    // The clip path's id comes from id_, so two charts on one page with the same id would produce
    // duplicate ids.
    const std::string clip = "plot-" + EscapeHtml(id_);
    std::string svg = "<svg viewBox=\"0 0 " + width + " " + height + "\" width=\"" + width + "\" height=\"" + height +
                      "\" role=\"img\" aria-label=\"" + EscapeHtml(title_) + "\">";
    svg += "<title>" + EscapeHtml(title_) + "</title>";
    const std::string area = "x=\"" + Pixel(kLeft) + "\" y=\"" + Pixel(kTop) + "\" width=\"" + Pixel(PlotWidth()) +
                             "\" height=\"" + Pixel(kHeight - kTop - kBottom) + "\"";
    svg += "<defs><clipPath id=\"" + clip + "\"><rect " + area + "/></clipPath></defs>";
    svg += "<rect class=\"frame\" " + area + "/>";
    svg += axes_;
    // Only body_ is clipped; the axis labels lie outside the plot area and the legends lie above
    // it.
    svg += "<g clip-path=\"url(#" + clip + ")\">" + body_ + "</g>";
    svg += overlay_;
    svg += "</svg>";
    return svg;
}

}  // namespace corvane
