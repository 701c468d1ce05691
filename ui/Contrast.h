// Text colours that stay readable on the window's own background, light or
// dark theme alike: the contrast ratio of two colours as accessibility
// guidelines measure it, and an accent colour brought up to a ratio.
#pragma once

#include <QColor>
#include <QPalette>

namespace kestrov {

// Readable body text asks at least this ratio.
inline constexpr double kReadableContrast = 4.5;

// 1 (the same luminance) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);

// accent itself where it reads well enough on the palette's window colour;
// otherwise the first mix of accent toward the palette's text colour that does.
QColor ReadableAccent(const QColor& accent, const QPalette& palette);

}  // namespace kestrov
