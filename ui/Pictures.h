// The windows' pictures, painted in code so that they are ours and scale
// with the screen.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kestrov::picture {

// Other: a target without a picture of its own, shown by its letters.
enum class Format { Wav, Mp3, Wma, Flac, Vorbis, Opus, Aac, Other };

// The pictures of the format buttons.
QIcon FormatButton(Format format, const QString& otherLetters = QString());
// A yellow warning triangle with an exclamation mark.
QPixmap WarningTriangle(int size);
// A page with a question mark: files about to be replaced.
QPixmap OverwriteQuestion(int size);
// A folder, for the destination group.
QPixmap Folder(int size);
// A disc with an arrow into a folder, for the destination group.
QPixmap SaveToFolder(int size);
// Small decorations beside the MP3 controls: a note, a speaker, a wave, a dial.
QPixmap Mp3Decoration(int index, int size);
// The about box: a small sketch of the main window, the logo, a rule.
QPixmap MainWindowSketch(int width, int height);
QPixmap Logo(int size);
QPixmap Rule(int width, int height, const QColor& color);
// A banner that shows an address, to be clicked.
QPixmap AddressBanner(const QString& address, int width, int height);

}  // namespace kestrov::picture
