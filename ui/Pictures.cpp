/*
 * Paints the windows' small pictures with QPainter. Each picture starts from a transparent pixmap
 * that Blank sizes for the primary screen's pixel ratio, and is then drawn in logical coordinates,
 * mostly fractions of the size asked for. DrawWave and DrawNote are shared motifs that set their
 * own pen and brush and leave them changed, so a caller sets its own again before it draws on.
 * Nothing is cached: a call paints its picture anew.
 */
#include "ui/Pictures.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QScreen>
#include <cmath>

namespace kestrov::picture {
namespace {

qreal DeviceRatio() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->devicePixelRatio() : 1.0;
}

// Width and height are logical. The pixmap holds width * ratio real pixels, cut to whole ones: 40
// at a ratio of 1.25 gives 50, 15 at 1.5 gives 22. With the ratio stored on it, a painter still
// counts 40 across. The fill is needed because a new QPixmap's content is undefined.
QPixmap Blank(int width, int height) {
    const qreal ratio = DeviceRatio();
    QPixmap pixmap(static_cast<int>(width * ratio), static_cast<int>(height * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Joins 65 points with straight lines. The envelope is 0 at both ends and 1 in the middle, so the
// wave swells from the centre line and dies back to it. In an area at 7, 8 of 26 x 24 with 3
// cycles, step 16 has x = 13.5, envelope 0.707 and sine -1, so y = 20 + 12 * 0.707, about 28.5:
// below the centre, since y grows downwards.
void DrawWave(QPainter& painter, const QRectF& area, double cycles, const QColor& color, qreal width) {
    QPainterPath path;
    const int steps = 64;
    for (int i = 0; i <= steps; ++i) {
        const double x = area.left() + area.width() * i / steps;
        const double envelope = std::sin(M_PI * i / steps);
        const double y = area.center().y() - area.height() / 2 * envelope * std::sin(2 * M_PI * cycles * i / steps);
        if (i == 0)
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
    }
    painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // An open path is filled as if closed, so a brush left by the caller, such as the button's
    // gradient, would colour the inside of the wave.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

// Two heads, two stems and a slanted beam, in fractions of the area. Each stem ends about half way
// down its head: the first runs from 0.18 to 0.82 of the height, and its head's middle is at 0.81.
void DrawNote(QPainter& painter, const QRectF& area, const QColor& color) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const qreal w = area.width();
    const qreal h = area.height();
    const QRectF head1(area.left() + w * 0.05, area.top() + h * 0.68, w * 0.34, h * 0.26);
    const QRectF head2(area.left() + w * 0.55, area.top() + h * 0.58, w * 0.34, h * 0.26);
    painter.drawEllipse(head1);
    painter.drawEllipse(head2);
    painter.drawRect(QRectF(head1.right() - w * 0.08, area.top() + h * 0.18, w * 0.08, h * 0.64));
    painter.drawRect(QRectF(head2.right() - w * 0.08, area.top() + h * 0.08, w * 0.08, h * 0.64));
    QPolygonF beam;
    beam << QPointF(head1.right() - w * 0.08, area.top() + h * 0.18) << QPointF(head2.right(), area.top() + h * 0.04)
         << QPointF(head2.right(), area.top() + h * 0.18) << QPointF(head1.right() - w * 0.08, area.top() + h * 0.32);
    painter.drawPolygon(beam);
}

}  // namespace

// Paints the face first and the symbol over it; colours and symbol come from two switches over the
// same enum. A new Format needs a case in both: without one the colours stay unset and the face
// stays bare. otherLetters is read only for Format::Other.
QIcon FormatButton(Format format, const QString& otherLetters) {
    const int size = 40;
    QPixmap pixmap = Blank(size, size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor top, bottom;
    switch (format) {
    case Format::Wav:
        top = QColor(0x4f, 0x9d, 0xe8);
        bottom = QColor(0x1c, 0x5a, 0xa6);
        break;
    case Format::Mp3:
        top = QColor(0xf2, 0x9b, 0x38);
        bottom = QColor(0xc0, 0x5a, 0x10);
        break;
    case Format::Wma:
        top = QColor(0x5c, 0xc0, 0x6b);
        bottom = QColor(0x21, 0x7a, 0x36);
        break;
    case Format::Flac:
        top = QColor(0x9a, 0x7b, 0xe0);
        bottom = QColor(0x4b, 0x2c, 0x9a);
        break;
    case Format::Vorbis:
        top = QColor(0xe8, 0x6a, 0x6a);
        bottom = QColor(0xa0, 0x22, 0x2a);
        break;
    case Format::Opus:
        top = QColor(0x4c, 0xc8, 0xc8);
        bottom = QColor(0x12, 0x7a, 0x80);
        break;
    case Format::Aac:
        top = QColor(0x9a, 0xa4, 0xb0);
        bottom = QColor(0x4a, 0x54, 0x62);
        break;
    case Format::Other:
        top = QColor(0xc8, 0xb0, 0x60);
        bottom = QColor(0x80, 0x68, 0x20);
        break;
    }
    QLinearGradient gradient(0, 0, 0, size);
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    painter.setPen(QPen(bottom.darker(130), 1));
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(1.5, 1.5, size - 3, size - 3), 7, 7);
    const QRectF inner(7, 8, size - 14, size - 16);
    switch (format) {
    case Format::Wav: DrawWave(painter, inner, 3.0, Qt::white, 2.2); break;
    case Format::Mp3: DrawNote(painter, inner, Qt::white); break;
    case Format::Flac: DrawWave(painter, inner, 2.0, Qt::white, 3.0); break;  // a wave kept whole
    case Format::Vorbis:
    case Format::Opus:
    case Format::Aac:
    case Format::Other: {
        // The letters of the format.
        const QString letters = format == Format::Other ? otherLetters
                                                        : QString::fromLatin1(format == Format::Vorbis     ? "OGG"
                                                                                  : format == Format::Opus ? "OPUS"
                                                                                                           : "AAC");
        QFont font = painter.font();
        font.setBold(true);
        // As large as fits the button's face.
        for (int pixels = 13; pixels > 6; --pixels) {
            // Tries 13 pixels, then 12, down to 7, and stops at the first size whose text is no
            // wider than the 26 of inner. When none fits, the font stays at 7.
            font.setPixelSize(pixels);
            if (QFontMetricsF(font).horizontalAdvance(letters) <= inner.width()) break;
        }
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(inner, Qt::AlignCenter, letters);
        break;
    }
    case Format::Wma: {
        // A stream of bars: a compressed signal.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        const double heights[] = {0.35, 0.7, 1.0, 0.55, 0.85, 0.4};
        // Each bar has a slot of 26 / 6 = 4.33 and is drawn 2 narrower, which leaves a gap of 2
        // between neighbours. The bars stand on y = 32: the first is 24 * 0.35 = 8.4 high and
        // starts at 23.6.
        const double barWidth = inner.width() / 6;
        for (int i = 0; i < 6; ++i) {
            const double h = inner.height() * heights[i];
            painter.drawRoundedRect(QRectF(inner.left() + i * barWidth + 1, inner.bottom() - h, barWidth - 2, h), 1, 1);
        }
        break;
    }
    }
    painter.end();
    return QIcon(pixmap);
}

QPixmap WarningTriangle(int size) {
    QPixmap pixmap = Blank(size, size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    QPolygonF triangle;
    triangle << QPointF(s / 2, s * 0.06) << QPointF(s * 0.96, s * 0.92) << QPointF(s * 0.04, s * 0.92);
    // The round joins help keep the thick outline inside the pixmap: half the pen is s / 32, about
    // 0.03 of the size, and the lower corners lie 0.04 from the sides.
    painter.setPen(QPen(QColor(0x80, 0x60, 0x00), s / 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(0xff, 0xd2, 0x1f));
    painter.drawPolygon(triangle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(s * 0.45, s * 0.3, s * 0.1, s * 0.38), s * 0.04, s * 0.04);
    painter.drawEllipse(QRectF(s * 0.44, s * 0.73, s * 0.12, s * 0.12));
    return pixmap;
}

QPixmap OverwriteQuestion(int size) {
    QPixmap pixmap = Blank(size, size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // A page with a folded corner.
    QPolygonF page;
    page << QPointF(s * 0.18, s * 0.04) << QPointF(s * 0.62, s * 0.04) << QPointF(s * 0.84, s * 0.26)
         << QPointF(s * 0.84, s * 0.96) << QPointF(s * 0.18, s * 0.96);
    painter.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
    painter.setBrush(Qt::white);
    painter.drawPolygon(page);
    painter.drawLine(QPointF(s * 0.62, s * 0.04), QPointF(s * 0.62, s * 0.26));
    painter.drawLine(QPointF(s * 0.62, s * 0.26), QPointF(s * 0.84, s * 0.26));
    // A blue circle with a question mark.
    painter.setBrush(QColor(0x1c, 0x5a, 0xa6));
    painter.setPen(Qt::NoPen);
    const QRectF disc(s * 0.36, s * 0.4, s * 0.56, s * 0.56);
    painter.drawEllipse(disc);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(static_cast<int>(s * 0.44));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(disc, Qt::AlignCenter, QStringLiteral("?"));
    return pixmap;
}

QPixmap Folder(int size) {
    QPixmap pixmap = Blank(size, size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    painter.setPen(QPen(QColor(0x9a, 0x70, 0x10), 1));
    painter.setBrush(QColor(0xf0, 0xc0, 0x40));
    // The tab's path is left open: it is filled as if closed but gets no line along its bottom.
    // The body drawn next starts at 0.26, above the tab's end at 0.28, so no seam shows.
    QPainterPath tab;
    tab.moveTo(s * 0.06, s * 0.28);
    tab.lineTo(s * 0.06, s * 0.16);
    tab.lineTo(s * 0.38, s * 0.16);
    tab.lineTo(s * 0.46, s * 0.28);
    painter.drawPath(tab);
    painter.drawRoundedRect(QRectF(s * 0.06, s * 0.26, s * 0.88, s * 0.6), s * 0.06, s * 0.06);
    painter.setBrush(QColor(0xfa, 0xd8, 0x70));
    painter.drawRoundedRect(QRectF(s * 0.1, s * 0.38, s * 0.8, s * 0.48), s * 0.05, s * 0.05);
    return pixmap;
}

// Paints a thick arrow over the finished folder. The pixmap keeps the ratio Blank gave it, so the
// same logical coordinates hold.
QPixmap SaveToFolder(int size) {
    QPixmap pixmap = Folder(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    painter.setPen(QPen(QColor(0x1c, 0x5a, 0xa6), s / 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QPointF(s * 0.5, s * 0.02), QPointF(s * 0.5, s * 0.58));
    painter.drawLine(QPointF(s * 0.32, s * 0.42), QPointF(s * 0.5, s * 0.6));
    painter.drawLine(QPointF(s * 0.68, s * 0.42), QPointF(s * 0.5, s * 0.6));
    return pixmap;
}

// The remainder chooses the picture, so indexes past 3 start again: 5 % 4 = 1 is the speaker. A
// negative index has a remainder of 0 or below and gives the note or the dial.
QPixmap Mp3Decoration(int index, int size) {
    QPixmap pixmap = Blank(size, size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const QColor orange(0xc0, 0x5a, 0x10);
    switch (index % 4) {
    case 0: DrawNote(painter, QRectF(s * 0.1, s * 0.1, s * 0.8, s * 0.8), orange); break;
    case 1: {  // a speaker
        painter.setPen(Qt::NoPen);
        painter.setBrush(orange);
        QPolygonF cone;
        cone << QPointF(s * 0.1, s * 0.38) << QPointF(s * 0.3, s * 0.38) << QPointF(s * 0.55, s * 0.15)
             << QPointF(s * 0.55, s * 0.85) << QPointF(s * 0.3, s * 0.62) << QPointF(s * 0.1, s * 0.62);
        painter.drawPolygon(cone);
        painter.setPen(QPen(orange, s / 14, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock:
        // starting at -50 with a span of 100 degrees, each arc bulges to the right, away from the
        // cone.
        painter.drawArc(QRectF(s * 0.45, s * 0.3, s * 0.3, s * 0.4), -50 * 16, 100 * 16);
        painter.drawArc(QRectF(s * 0.4, s * 0.15, s * 0.5, s * 0.7), -50 * 16, 100 * 16);
        break;
    }
    case 2: DrawWave(painter, QRectF(s * 0.05, s * 0.2, s * 0.9, s * 0.6), 2.5, orange, s / 12); break;
    default: {  // a dial
        painter.setPen(QPen(orange, s / 12));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(s * 0.12, s * 0.12, s * 0.76, s * 0.76));
        painter.drawLine(QPointF(s * 0.5, s * 0.5), QPointF(s * 0.72, s * 0.28));
        break;
    }
    }
    return pixmap;
}

QPixmap MainWindowSketch(int width, int height) {
    QPixmap pixmap = Blank(width, height);
    QPainter painter(&pixmap);
    const qreal w = width;
    const qreal h = height;
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    painter.setBrush(QColor(0xe8, 0xe8, 0xe8));
    painter.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    painter.setBrush(QColor(0x1c, 0x3a, 0x86));  // title bar
    painter.drawRect(QRectF(0.5, 0.5, w - 1, h * 0.1));
    painter.setBrush(Qt::white);  // the folder tree and the file list
    painter.drawRect(QRectF(w * 0.05, h * 0.16, w * 0.36, h * 0.66));
    painter.drawRect(QRectF(w * 0.45, h * 0.16, w * 0.5, h * 0.66));
    painter.setPen(QColor(0x90, 0x90, 0x90));
    // Seven rows, 0.08 of the height apart. On the left the start steps in by i % 3, like nested
    // folders: row 4 starts at 0.12 of the width, at 0.54 of the height.
    for (int i = 0; i < 7; ++i) {
        const qreal y = h * (0.22 + i * 0.08);
        painter.drawLine(QPointF(w * (0.08 + (i % 3) * 0.04), y), QPointF(w * 0.36, y));
        painter.drawLine(QPointF(w * 0.48, y), QPointF(w * 0.9, y));
    }
    painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    painter.setBrush(QColor(0xd0, 0xd0, 0xd0));  // the buttons
    painter.drawRect(QRectF(w * 0.58, h * 0.86, w * 0.17, h * 0.09));
    painter.drawRect(QRectF(w * 0.78, h * 0.86, w * 0.17, h * 0.09));
    return pixmap;
}

QPixmap Logo(int size) {
    QPixmap pixmap = Blank(size, size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xc0, 0x10, 0x10));
    painter.drawEllipse(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));
    DrawWave(painter, QRectF(s * 0.18, s * 0.25, s * 0.64, s * 0.5), 2.0, Qt::white, s / 12);
    return pixmap;
}

QPixmap Rule(int width, int height, const QColor& color) {
    QPixmap pixmap = Blank(width, height);
    pixmap.fill(color);
    return pixmap;
}

QPixmap AddressBanner(const QString& address, int width, int height) {
    QFont font;
    font.setBold(true);
    // Half the height but never below 9 pixels: a height of 30 gives 15, a height of 16 gives 9
    // and not 8. The font is settled before the pixmap is made, since the text's width decides the
    // pixmap's.
    font.setPixelSize(std::max(9, height / 2));
    // As wide as the address needs: it is never cut.
    width = std::max(width, QFontMetrics(font).horizontalAdvance(address) + 16);
    QPixmap pixmap = Blank(width, height);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, width, 0);
    gradient.setColorAt(0, QColor(0x1c, 0x3a, 0x86));
    gradient.setColorAt(1, QColor(0x4f, 0x9d, 0xe8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(QRectF(0, 0, width, height), 4, 4);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // Of the 16 added to the text's width, this rectangle gives up 4 at each side and 8 remain to
    // spare: text 200 wide, with a width of 150 asked for, makes a banner of 216 and a rectangle
    // of 208.
    painter.drawText(QRectF(4, 0, width - 8, height), Qt::AlignCenter, address);
    return pixmap;
}

}  // namespace kestrov::picture
