/*
 * Builds menu entries for the desktop's file managers as text, each with the quoting its reader
 * expects, and writes them to per-user paths. Registration turns the extensions into MIME types
 * and name patterns, and the program path into a command that carries the hand-off marker. Removal
 * goes through the same paths and knows a separate entry file as its own by that marker, so the
 * marker has to stand in it unaltered. Thunar's table is shared with the user's other actions, so
 * it is read, edited in memory and written back. A file that fails does not stop the others; it
 * makes the result false.
 */
#include "app/desktop/ShellVerbs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "app/batch/FolderScan.h"
#include "app/desktop/CommandLine.h"
#include "app/desktop/HandOff.h"
#include "app/desktop/ThunarActions.h"
#include "support/Paths.h"

namespace kestrov {

namespace {

QString ToQString(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string DataHome() {
    return UserBaseFolder("XDG_DATA_HOME", "/.local/share");
}

std::string ConfigHome() {
    return UserBaseFolder("XDG_CONFIG_HOME", "/.config");
}

// A text in single quotes for the shell.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            // Nothing can be escaped inside single quotes, so the quoted text is closed, an
            // escaped quote is put in and the text is opened again: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// Ends each type with ";", the last one too, so that RegisterConvertVerb can append the folder
// type without a separator of its own.
std::string MimeTypeList(const std::vector<std::string>& types) {
    std::string list;
    for (const std::string& type : types) list += type + ";";
    return list;
}

// Replaces the file as a whole, so that a reader never sees half of it.
bool WriteWholeFile(const std::string& path, const std::string& text, bool executable) {
    // Also succeeds when the folder is already there; a file manager that was never used may have
    // no scripts or actions folder yet.
    if (!QDir().mkpath(QFileInfo(ToQString(path)).absolutePath())) return false;
    QSaveFile file(ToQString(path));
    if (!file.open(QIODevice::WriteOnly)) return false;
    // The result needs no check here: QSaveFile remembers a failed write, and commit() then
    // returns false and leaves the old file in place.
    file.write(text.data(), static_cast<qint64>(text.size()));
    if (QFileInfo::exists(ToQString(path)) && !executable) return file.commit();  // keeps the file's own permissions
    QFileDevice::Permissions permissions =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // An executable file gets these permissions even when it replaces an older one, so a lost
    // execute bit comes back with the next registration.
    if (executable) permissions |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    file.setPermissions(permissions);
    return file.commit();
}

// The whole file as text; false when it exists and cannot be read.
bool ReadWholeFile(const std::string& path, QString& text) {
    QFile file(ToQString(path));
    // A missing file counts as read and leaves text untouched, so callers pass in an empty string
    // and see "absent" as empty.
    if (!file.exists()) return true;
    if (!file.open(QIODevice::ReadOnly)) return false;
    text = QString::fromUtf8(file.readAll());
    return true;
}

// Removes a file that RegisterConvertVerb wrote: one that names the marker.
bool RemoveOwnFile(const std::string& path) {
    QString text;
    if (path.empty() || !ReadWholeFile(path, text)) return false;
    if (!text.contains(QLatin1String(kHandOffMarker))) return true;  // absent, or not ours
    // The marker is looked for as plain text. It must therefore pass through DesktopExecArgument
    // and ShellQuoted without a change inside it; a "%" or a single quote in it would be rewritten
    // there, and the file would be taken for somebody else's.
    return QFile::remove(ToQString(path));
}

// PREFIX/share/relative when programPath is PREFIX/bin/NAME and that file is there.
std::string SystemWideFile(const std::string& programPath, const std::string& relative) {
    const QFileInfo program(ToQString(programPath));
    const QDir bin = program.absoluteDir();
    if (bin.dirName() != QLatin1String("bin")) return std::string();
    // For /usr/bin/kestrov this joins to /usr/bin/../share//kio/..., which cleanPath reduces to
    // /usr/share/kio/... without looking at the disk.
    const QString path =
        QDir::cleanPath(bin.absoluteFilePath(QStringLiteral("../share/")) + QLatin1Char('/') + ToQString(relative));
    return QFileInfo(path).isFile() ? path.toStdString() : std::string();
}

}  // namespace

ShellVerbFiles ConvertVerbFilesFor(const std::string& programPath) {
    ShellVerbFiles files = ShellVerbFilePaths();
    // A path is replaced only where the installation has that file. RegisterConvertVerb compares
    // the result with ShellVerbFilePaths to learn which entries it still has to write.
    if (const std::string menu = SystemWideFile(programPath, "kio/servicemenus/kestrov-convert-to.desktop");
        !menu.empty()) {
        files.serviceMenu = menu;
    }
    if (const std::string action = SystemWideFile(programPath, "nemo/actions/kestrov-convert-to.nemo_action");
        !action.empty()) {
        files.nemoAction = action;
    }
    return files;
}

ShellVerbFiles ShellVerbFilePaths() {
    const std::string home = DataHome();
    // Without a data folder all paths stay empty; registering and unregistering test desktopEntry
    // for this and give up.
    if (home.empty()) return {};
    const std::string config = ConfigHome();
    // The values go by position and must keep the order of the fields in ShellVerbFiles. The names
    // are joined without a separator, so both base folders have to end in "/".
    return {home + "applications/kestrov-convert-to.desktop", home + "kio/servicemenus/kestrov-convert-to.desktop",
            home + "nautilus/scripts/Convert To", home + "nemo/actions/kestrov-convert-to.nemo_action",
            config.empty() ? std::string() : config + "Thunar/uca.xml"};
}

std::string DesktopExecArgument(const std::string& argument) {
    // The one case with an empty result; an empty argument gives a pair of double quotes instead.
    if (argument.find_first_of("\n\r") != std::string::npos) return std::string();
    std::string text;
    for (char c : argument) {
        text += c;
        // A single "%" would start a field code such as %F.
        if (c == '%') text += '%';
    }
    // Quoting comes before the escaping below, as a reader undoes them in the opposite order. A
    // "$" becomes \$ inside the quotes and \\$ in the file; a backslash becomes two and then four.
    if (argument.empty() || text.find_first_of(" \t\"'\\><~|&;$*?#()`") != std::string::npos) {
        std::string quoted = "\"";
        for (char c : text) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
            quoted += c;
        }
        text = quoted + "\"";
    }
    // The Exec value is itself a string value, whose escape character is "\".
    std::string escaped;
    for (char c : text) {
        escaped += c;
        if (c == '\\') escaped += '\\';
    }
    return escaped;
}

std::vector<std::string> MimeTypesOf(const std::vector<std::string>& extensions) {
    const QMimeDatabase database;
    std::vector<std::string> types;
    for (const std::string& extension : extensions) {
        // The database matches whole file names, so ".mp3" is asked for as "x.mp3"; the extensions
        // need their leading dot. One name can bring back several types.
        for (const QMimeType& type : database.mimeTypesForFileName(ToQString("x" + extension))) {
            const std::string name = type.name().toStdString();
            // A video type that shares an extension (video/mpeg for ".mp2") would
            // offer the action on every file of its own kind.
            const std::string suffix = "." + type.preferredSuffix().toLower().toStdString();
            if (!name.starts_with("audio/") &&
                std::find(extensions.begin(), extensions.end(), suffix) == extensions.end())
                continue;
            // Several extensions often share a type; it is listed once, at its first place.
            if (std::find(types.begin(), types.end(), name) == types.end()) types.push_back(name);
        }
    }
    return types;
}

bool RegisterConvertVerb(const std::vector<std::string>& extensions, const std::string& programPath) {
    const ShellVerbFiles files = ShellVerbFilePaths();
    const std::string program = DesktopExecArgument(programPath);
    // An empty programPath needs its own test, since DesktopExecArgument turns it into a non-empty
    // pair of quotes.
    if (files.desktopEntry.empty() || program.empty() || programPath.empty()) return false;
    // %F stays outside DesktopExecArgument, which would double its "%" and make it plain text.
    const std::string exec = program + " " + DesktopExecArgument(kHandOffMarker) + " %F";
    // A folder too: it is marked with its sub-folders.
    const std::string types = MimeTypeList(MimeTypesOf(extensions)) + kFolderMimeType + ";";
    // TryExec is a plain path and not a command line: it takes the string escape but neither
    // quotes nor a doubled "%". A path with a space is quoted in Exec and bare here.
    std::string tryExec;
    for (char c : programPath) {
        tryExec += c;
        if (c == '\\') tryExec += '\\';
    }

    const std::string desktopEntry =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Version=1.4\n"
        "Name=Convert To (Kestrov)\n"
        "Name[de]=Konvertieren in (Kestrov)\n"
        "Name[fr]=Convertir vers (Kestrov)\n"
        "GenericName=Audio Converter\n"
        "GenericName[de]=Audio-Konverter\n"
        "GenericName[fr]=Convertisseur audio\n"
        "Comment=Mark the file for conversion in Kestrov\n"
        "Comment[de]=Die Datei in Kestrov zum Konvertieren markieren\n"
        "Comment[fr]=Marquer le fichier pour la conversion dans Kestrov\n"
        "TryExec=" +
        tryExec +
        "\n"
        "Exec=" +
        exec +
        "\n"
        "Icon=audio-x-generic\n"
        "Terminal=false\n"
        "NoDisplay=true\n"
        "MimeType=" +
        types +
        "\n"
        "Categories=AudioVideo;Audio;\n";

    // The name in Actions= must match the one in the [Desktop Action ...] group, or the menu has
    // no entry to show.
    const std::string serviceMenu =
        "[Desktop Entry]\n"
        "Type=Service\n"
        "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
        "MimeType=" +
        types +
        "\n"
        "Actions=KestrovConvertTo;\n"
        "\n"
        "[Desktop Action KestrovConvertTo]\n"
        "Name=Convert To\n"
        "Name[de]=Konvertieren in\n"
        "Name[fr]=Convertir vers\n"
        "Icon=audio-x-generic\n"
        "Exec=" +
        exec + "\n";

    // The shell's case patterns heed upper and lower case, so each letter becomes a pair: ".mp3"
    // and ".ogg" give *.[mM][pP]3|*.[oO][gG][gG]. Characters without case stand as they are.
    std::string patterns;
    for (const std::string& extension : extensions) {
        if (!patterns.empty()) patterns += "|";
        patterns += "*";
        for (char c : extension) {
            const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            patterns += upper == lower ? std::string(1, c) : std::string("[") + lower + upper + "]";
        }
    }
    // Relative names are made absolute first, so they hold whatever folder the program works in.
    // Folders are handed over before the patterns are tried, as their names need no extension. The
    // "&" lets the loop go on without waiting for each program to end.
    const std::string nautilusScript =
        "#!/bin/sh\n"
        "# Convert To: hands each selected audio file or folder to Kestrov, which marks it for conversion.\n"
        "# Written by \"kestrov <install>\"; installing again rewrites it.\n"
        "for file in \"$@\"; do\n"
        "    case \"$file\" in\n"
        "        /*) ;;\n"
        "        *) file=\"$PWD/$file\" ;;\n"
        "    esac\n"
        "    if [ -d \"$file\" ]; then\n"
        "        " +
        ShellQuoted(programPath) + " " + ShellQuoted(kHandOffMarker) +
        " \"$file\" &\n"
        "        continue\n"
        "    fi\n"
        "    case \"$file\" in\n"
        "        " +
        patterns + ") " + ShellQuoted(programPath) + " " + ShellQuoted(kHandOffMarker) +
        " \"$file\" & ;;\n"
        "    esac\n"
        "done\n";

    // Nemo and Thunar run the command through a shell-like parser and quote each file for it.
    const std::string shellCommand = ShellQuoted(programPath) + " " + ShellQuoted(kHandOffMarker) + " %F";
    std::string extensionList = "dir;";  // Nemo's word for a folder
    std::string thunarPatterns;
    // Nemo wants bare extensions and Thunar wants patterns: ".mp3" adds "mp3;" to the one and
    // "*.mp3;*.MP3;" to the other. An extension that capitals do not change goes in once.
    for (const std::string& extension : extensions) {
        extensionList += extension.substr(extension.starts_with('.') ? 1 : 0) + ";";
        std::string upper;
        for (char c : extension) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        thunarPatterns += "*" + extension + ";";
        if (upper != extension) thunarPatterns += "*" + upper + ";";
    }
    // Drops the last ";"; with no extensions there is none, and pop_back on an empty string is
    // undefined.
    if (!thunarPatterns.empty()) thunarPatterns.pop_back();
    std::string nemoExec;  // a key file's string value, whose escape character is "\"
    // ShellQuoted brings in backslashes of its own for a path with a single quote, so this matters
    // even where the path has none.
    for (char c : shellCommand) {
        nemoExec += c;
        if (c == '\\') nemoExec += '\\';
    }
    const std::string nemoAction =
        "[Nemo Action]\n"
        "Name=Convert To\n"
        "Name[de]=Konvertieren in\n"
        "Name[fr]=Convertir vers\n"
        "Comment=Mark the files for conversion in Kestrov\n"
        "Comment[de]=Die Dateien in Kestrov zum Konvertieren markieren\n"
        "Comment[fr]=Marquer les fichiers pour la conversion dans Kestrov\n"
        "Exec=" +
        nemoExec +
        "\n"
        "Icon-Name=kestrov\n"
        "Selection=notnone\n"
        "Extensions=" +
        extensionList + "\n";
    // Takes shellCommand and not nemoExec: the table is XML, and the XML writer does the escaping
    // that it needs.
    const ThunarAction thunarAction{QStringLiteral("Convert To"),
                                    QStringLiteral("Mark the files for conversion in Kestrov"),
                                    QStringLiteral("kestrov"), ToQString(shellCommand), ToQString(thunarPatterns)};

    // From here on each write stands to the left of "&& written", so that an earlier failure
    // cannot short-circuit it away.
    bool written = WriteWholeFile(files.desktopEntry, desktopEntry, false);
    // The installation's own Dolphin and Nemo entries serve every user: none is written beside them.
    const ShellVerbFiles used = ConvertVerbFilesFor(programPath);
    if (used.serviceMenu == files.serviceMenu) {
        written = WriteWholeFile(files.serviceMenu, serviceMenu, true) && written;  // KDE runs only executable menus
    }
    written = WriteWholeFile(files.nautilusScript, nautilusScript, true) && written;
    if (used.nemoAction == files.nemoAction) written = WriteWholeFile(files.nemoAction, nemoAction, false) && written;
    QString table;
    // Asked before anything is written: a missing table and a blank one both read as empty text,
    // but AddThunarAction marks them differently so that removal can delete the one and blank the
    // other.
    const bool hadTable = QFile::exists(ToQString(files.thunarTable));
    // The order protects the user's table: if it cannot be read or is not an <actions> document,
    // the chain ends before the write.
    written = ReadWholeFile(files.thunarTable, table) && AddThunarAction(table, thunarAction, hadTable) &&
        WriteWholeFile(files.thunarTable, table.toStdString(), false) && written;
    return written;
}

bool UnregisterConvertVerb() {
    // Takes the per-user paths and not those of ConvertVerbFilesFor, so entries that belong to the
    // installation stay.
    const ShellVerbFiles files = ShellVerbFilePaths();
    if (files.desktopEntry.empty()) return false;
    bool removed = true;
    for (const std::string* path :
         {&files.desktopEntry, &files.serviceMenu, &files.nautilusScript, &files.nemoAction}) {
        // The removal runs first, so one file that stays does not keep the rest from being tried.
        removed = RemoveOwnFile(*path) && removed;
    }
    QString table;
    if (files.thunarTable.empty() || !ReadWholeFile(files.thunarTable, table)) return false;
    if (table.trimmed().isEmpty()) return removed;  // no table, or a blank one: nothing of ours
    const QString before = table;
    if (!RemoveThunarAction(table)) return false;
    // Our action was not in the table, so the file is not rewritten.
    if (table == before) return removed;
    // A table that held nothing but our action goes as it came.
    if (table == OwnThunarTable()) return QFile::remove(ToQString(files.thunarTable)) && removed;
    // A file that was blank before registering comes back from RemoveThunarAction as empty text
    // and is written as an empty file, not deleted.
    return WriteWholeFile(files.thunarTable, table.toStdString(), false) && removed;
}

bool InstallShellVerbs() {
    // The entries hold the program's path as it is now; after a move they have to be written
    // again.
    return RegisterConvertVerb(ConvertibleExtensions(), OwnProgramPath());
}

}  // namespace kestrov
