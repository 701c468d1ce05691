// The file selector's own pictures, painted in code: the eight mark
// pictures, the five mark cursors and the four button pictures.
#pragma once

#include <QCursor>
#include <QIcon>
#include <QPixmap>

#include "app/desktop/SelectionModel.h"

namespace kestrov::picture {

inline constexpr int kMarkSize = 16;

// Mark picture 0 to 7 (see mark::): blank, empty box, green arrow, folder
// with a highlighted file, folder with blue file lines, folder with nested
// red lines, blue tick, red cross. 16 x 16, made once.
const QPixmap& MarkPicture(int index);
// The arrow with a framed box at its lower right showing the mark a click
// gives; made once, so two calls give the same cursor.
const QCursor& MarkCursorShape(MarkCursor cursor);

enum class SelectorButton { Exit, Help, About, Next };
// The picture above the button's caption (the button draws the word): an
// open door (Exit), a book with a question mark (Help), a small window
// (About), two green arrow heads (Next).
QIcon SelectorButtonPicture(SelectorButton button);
inline constexpr int kButtonPictureWidth = 48;
inline constexpr int kButtonPictureHeight = 32;

}  // namespace kestrov::picture
