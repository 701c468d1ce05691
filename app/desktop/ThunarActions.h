// The "Convert To" action in Thunar's table of custom actions (uca.xml, an
// <actions> document that Thunar itself rewrites). Only our own <action>
// element, told apart by its unique-id, is added, replaced or taken out; the
// rest of the text stays as it was, byte for byte.
#pragma once

#include <QString>

namespace kestrov {

inline constexpr char kThunarActionId[] = "kestrov-convert-to";

struct ThunarAction {
    QString name;
    QString description;
    QString icon;
    QString command;   // with Thunar's %F for the selected files
    QString patterns;  // "*.mp3;*.MP3;..."
};

// An empty table as Thunar writes it.
QString EmptyThunarTable();
// The table written where the user had none; it goes again with our action.
QString OwnThunarTable();

// table with our action at its end (an earlier copy of it taken out). Where
// there is no file (fileExists false) the table is OwnThunarTable(); a blank
// file's text counts as an empty table that remembers it was blank. False,
// with table unchanged, when the text is not an <actions> document.
bool AddThunarAction(QString& table, const ThunarAction& action, bool fileExists = true);
// table without our action, as it was before AddThunarAction: a blank file
// comes back empty, and OwnThunarTable() means the file goes. False, with
// table unchanged, when the text is not an <actions> document; true (nothing
// changed) when it holds no action of ours.
bool RemoveThunarAction(QString& table);

}  // namespace kestrov
