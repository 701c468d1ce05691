/*
 * Paints the marks, mark cursors and button pictures that the file selector shows. PaintMark and
 * PaintButton hold the shapes, in logical units of 16 x 16 and 48 x 32; MakeMark, MakeCursor and
 * SelectorButtonPicture give them a canvas. Marks and cursors are made at the first request and
 * then kept, which puts off the QPixmap work, as that needs the application object. A button
 * picture is painted at each call. A mark cursor contains a mark picture, so building the cursors
 * builds the marks as well.
 */
#include "ui/SelectorPictures.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <array>

namespace kestrov::picture {

namespace {

constexpr qreal kRatio = 2.0;  // drawn at twice the size, shown at 16 x 16

// Width and height are logical: a mark of 16 at a ratio of 2 has 32 x 32 real pixels, and the
// painter still works in 16 x 16.
QPixmap Canvas(int width, int height, qreal ratio) {
    QPixmap pixmap(static_cast<int>(width * ratio), static_cast<int>(height * ratio));
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void Box(QPainter& p) {
    p.setPen(QPen(QColor(64, 64, 64), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 2.5, 11, 11));
}

void Folder(QPainter& p) {
    p.setPen(QPen(QColor(150, 110, 20), 0.8));
    p.setBrush(QColor(240, 200, 80));
    QPainterPath body;
    body.moveTo(0.5, 3.5);
    body.lineTo(5.5, 3.5);
    body.lineTo(7, 5);
    body.lineTo(15.5, 5);
    body.lineTo(15.5, 14.5);
    body.lineTo(0.5, 14.5);
    body.closeSubpath();
    p.drawPath(body);
    // The sheet the file lines are drawn on.
    p.setPen(QPen(QColor(120, 120, 120), 0.6));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3, 6.5, 10, 7));
}

// Only the first count entries are drawn; a caller with one line leaves the rest of the array
// empty. Flat caps end each line exactly at its coordinates.
void Lines(QPainter& p, const QColor& color, const std::array<QLineF, 3>& lines, int count) {
    p.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < count; ++i) p.drawLine(lines[static_cast<std::size_t>(i)]);
}

void PaintMark(QPainter& p, int index) {
    p.setRenderHint(QPainter::Antialiasing);
    const std::array<QLineF, 3> fileLines{QLineF(4.5, 8, 11.5, 8), QLineF(4.5, 10, 11.5, 10),
                                          QLineF(4.5, 12, 11.5, 12)};
    switch (index) {
    case mark::kFolderNone: Box(p); break;
    case mark::kFolderOnPath: {
        p.setPen(QPen(QColor(0, 100, 0), 0.8));
        p.setBrush(QColor(40, 170, 40));
        const QPolygonF arrow{{1.5, 8}, {7.5, 2.5}, {7.5, 5.5}, {14.5, 5.5}, {14.5, 10.5}, {7.5, 10.5}, {7.5, 13.5}};
        p.drawPolygon(arrow);
        break;
    }
    case mark::kFolderHasFiles:
        Folder(p);
        // A highlight from 9 to 11.2, laid down before the one file line at 10.1 so that the line
        // stays on top.
        p.fillRect(QRectF(3.8, 9, 8.4, 2.2), QColor(255, 170, 0));
        Lines(p, QColor(30, 30, 30), {QLineF(4.5, 10.1, 11.5, 10.1)}, 1);
        break;
    case mark::kFolderJustFiles:
        Folder(p);
        Lines(p, QColor(20, 60, 220), fileLines, 3);
        break;
    case mark::kFolderFully:
        Folder(p);
        // Lines stepping inwards: the folder and what lies below it.
        Lines(p, QColor(210, 20, 20), {QLineF(4.2, 8, 11.8, 8), QLineF(6, 10, 11.8, 10), QLineF(7.8, 12, 11.8, 12)}, 3);
        // Thin connectors as in a folder tree: one drops from the first line at x = 4.7 and
        // branches to the second, the next drops from there at 6.5 and branches to the third.
        p.setPen(QPen(QColor(210, 20, 20), 1));
        p.drawLine(QLineF(4.7, 8, 4.7, 12));
        p.drawLine(QLineF(4.7, 10, 6, 10));
        p.drawLine(QLineF(6.5, 10, 6.5, 12));
        p.drawLine(QLineF(6.5, 12, 7.8, 12));
        break;
    case mark::kFileConverted:
        Box(p);
        p.setPen(QPen(QColor(20, 60, 220), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF{{4.5, 8}, {7, 11}, {12, 4.5}});
        break;
    case mark::kCross:
        Box(p);
        p.setPen(QPen(QColor(210, 20, 20), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QLineF(5, 5, 11, 11));
        p.drawLine(QLineF(11, 5, 5, 11));
        break;
    default:  // blank
        break;
    }
}

QPixmap MakeMark(int index) {
    QPixmap pixmap = Canvas(kMarkSize, kMarkSize, kRatio);
    QPainter p(&pixmap);
    PaintMark(p, index);
    return pixmap;
}

QCursor MakeCursor(MarkCursor cursor) {
    // Indexed by the MarkCursor's number, so the entries must stand in the order of that enum.
    static constexpr int kPictures[kMarkCursorCount] = {mark::kFolderNone, mark::kFolderJustFiles, mark::kFolderFully,
                                                        mark::kFileConverted, mark::kCross};
    QPixmap pixmap = Canvas(32, 32, 1.0);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPolygonF arrow{{0.5, 0.5}, {0.5, 17}, {4.5, 13}, {7.5, 19.5}, {10, 18.5}, {7.2, 12.2}, {12.5, 12.2}};
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(Qt::black);
    p.drawPolygon(arrow);
    // The frame runs from 13.5 to 31.5, inside the 32 of the canvas. The mark, 16 wide, starts at
    // 14.5 and so has 1 of space on each side.
    const QRectF frame(13.5, 13.5, 18, 18);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(255, 255, 225));
    p.drawRect(frame);
    p.drawPixmap(QPointF(14.5, 14.5), MarkPicture(kPictures[static_cast<int>(cursor)]));
    p.end();
    // The hot spot 0, 0 is the tip of the arrow.
    return QCursor(pixmap, 0, 0);
}

void PaintButton(QPainter& p, SelectorButton button) {
    p.setRenderHint(QPainter::Antialiasing);
    switch (button) {
    case SelectorButton::Exit: {
        // A door frame with the door standing open into the room.
        p.setPen(QPen(QColor(90, 60, 30), 1.5));
        p.setBrush(QColor(40, 40, 60));
        p.drawRect(QRectF(14, 3, 18, 26));
        p.setBrush(QColor(170, 110, 50));
        const QPolygonF door{{14, 3}, {25, 7}, {25, 32}, {14, 29}};
        p.drawPolygon(door);
        p.setBrush(QColor(240, 210, 80));
        p.drawEllipse(QPointF(22.5, 18), 1.3, 1.3);
        break;
    }
    case SelectorButton::Help: {
        p.setPen(QPen(QColor(20, 40, 110), 1.2));
        p.setBrush(QColor(50, 90, 200));
        p.drawRoundedRect(QRectF(12, 3, 24, 26), 2, 2);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(14, 25, 22, 3));
        QFont font = p.font();
        font.setPixelSize(20);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(255, 220, 60));
        p.drawText(QRectF(12, 2, 24, 24), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case SelectorButton::About: {
        p.setPen(QPen(QColor(60, 60, 60), 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 5, 30, 22));
        p.fillRect(QRectF(9.6, 5.6, 28.8, 5), QColor(40, 80, 180));
        p.setPen(QPen(QColor(120, 120, 120), 1.2));
        for (int y : {15, 19, 23}) p.drawLine(QLineF(13, y, 35, y));
        break;
    }
    case SelectorButton::Next: {
        p.setPen(QPen(QColor(0, 90, 0), 1));
        p.setBrush(QColor(40, 180, 40));
        // Both heads are 16 wide and start 14 apart. The first tip, at 25, points into the notch
        // of the second, at 27, and the pair spans 9 to 39, centred in 48.
        for (qreal x : {9.0, 23.0}) {
            const QPolygonF head{{x, 4}, {x + 16, 16}, {x, 28}, {x + 4, 16}};
            p.drawPolygon(head);
        }
        break;
    }
    }
}

}  // namespace

// The first call makes all the pictures. An index out of range gives picture 0, so a caller gets a
// valid reference for any number.
const QPixmap& MarkPicture(int index) {
    static const std::array<QPixmap, mark::kPictureCount> pictures = [] {
        std::array<QPixmap, mark::kPictureCount> made;
        for (int i = 0; i < mark::kPictureCount; ++i) made[static_cast<std::size_t>(i)] = MakeMark(i);
        return made;
    }();
    return pictures[static_cast<std::size_t>(index >= 0 && index < mark::kPictureCount ? index : 0)];
}

// A value outside the enum's count gives the plain arrow. The table is filled by casting 0, 1, 2
// and on to MarkCursor, so its enumerators must be numbered from 0 without gaps.
const QCursor& MarkCursorShape(MarkCursor cursor) {
    static const std::array<QCursor, kMarkCursorCount> cursors = [] {
        std::array<QCursor, kMarkCursorCount> made;
        for (int i = 0; i < kMarkCursorCount; ++i) made[static_cast<std::size_t>(i)] = MakeCursor(MarkCursor(i));
        return made;
    }();
    static const QCursor arrow(Qt::ArrowCursor);
    const int index = static_cast<int>(cursor);
    return index >= 0 && index < kMarkCursorCount ? cursors[static_cast<std::size_t>(index)] : arrow;
}

QIcon SelectorButtonPicture(SelectorButton button) {
    QPixmap pixmap = Canvas(kButtonPictureWidth, kButtonPictureHeight, kRatio);
    QPainter p(&pixmap);
    PaintButton(p, button);
    p.end();
    return QIcon(pixmap);
}

}  // namespace kestrov::picture
