/*
 * Measures the contrast of two colours by their luminance, and uses that to move an accent colour
 * step by step toward the theme's text colour until it reads on the window colour.
 */
#include "ui/Contrast.h"

#include <algorithm>
#include <cmath>

namespace kestrov {
namespace {

// Turns a gamma-coded sRGB channel from 0 to 1 into linear light; near black the curve is a
// straight line.
double Linear(double channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double Luminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * Linear(rgb.redF()) + 0.7152 * Linear(rgb.greenF()) + 0.0722 * Linear(rgb.blueF());
}

QColor Mix(const QColor& from, const QColor& to, double share) {
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * share),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * share),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * share));
}

}  // namespace

// The order of the arguments does not matter. The 0.05 keeps black from dividing by zero: white on
// black gives 1.05 / 0.05 = 21.
double ContrastRatio(const QColor& a, const QColor& b) {
    const double lighter = std::max(Luminance(a), Luminance(b));
    const double darker = std::min(Luminance(a), Luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

QColor ReadableAccent(const QColor& accent, const QPalette& palette) {
    const QColor background = palette.color(QPalette::Window);
    const QColor text = palette.color(QPalette::WindowText);
    // The theme's own text colour is the end of the mix: the best it offers.
    for (int step = 0; step <= 20; ++step) {
        // Steps of 5 percent: step 0 is the accent unchanged, step 20 the text colour.
        const QColor mixed = Mix(accent, text, step / 20.0);
        if (ContrastRatio(mixed, background) >= kReadableContrast) return mixed;
    }
    return text;
}

}  // namespace kestrov
