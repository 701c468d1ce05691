// The "Convert To" action of the desktop's file managers: per user, under
// $XDG_DATA_HOME, a desktop entry (offered in "Open With" for the types), a
// KDE Dolphin service menu, a Nautilus script and a Nemo action; under
// $XDG_CONFIG_HOME, an action in Thunar's table. Each runs the program with
// the "<at>" marker and the selected files as further arguments. The types'
// default applications are left as they are: no MIME association is written.
#pragma once

#include <string>
#include <vector>

namespace kestrov {

struct ShellVerbFiles {
    std::string desktopEntry;    // applications/kestrov-convert-to.desktop
    std::string serviceMenu;     // kio/servicemenus/kestrov-convert-to.desktop
    std::string nautilusScript;  // nautilus/scripts/Convert To
    std::string nemoAction;      // nemo/actions/kestrov-convert-to.nemo_action
    std::string thunarTable;     // $XDG_CONFIG_HOME/Thunar/uca.xml, shared with the user's own actions
};

// The files under $XDG_DATA_HOME (else ~/.local/share) and $XDG_CONFIG_HOME (else ~/.config).
ShellVerbFiles ShellVerbFilePaths();

// The files that offer the action for programPath: those of ShellVerbFilePaths,
// except the Dolphin and Nemo entries of the installation that holds the
// program (PREFIX/share/ beside PREFIX/bin/), where it has them.
ShellVerbFiles ConvertVerbFilesFor(const std::string& programPath);

// One argument of a desktop entry's Exec key as the file holds it: quoted
// when it has a reserved character, "%" doubled, escaped for a string value.
// Empty for an argument that no Exec key can carry (a line break).
std::string DesktopExecArgument(const std::string& argument);

// The MIME types of files with these extensions, as the MIME database names
// them: its audio types, and another type only where its own extension is one of these.
std::vector<std::string> MimeTypesOf(const std::vector<std::string>& extensions);
// The action is offered on folders too, which are marked with their sub-folders.
inline constexpr char kFolderMimeType[] = "inode/directory";

// Writes the files of ConvertVerbFilesFor that are the user's, for the types
// of extensions, running programPath, and adds the action to Thunar's table. Registering again overwrites them. False
// when a file could not be written (a Thunar table that is not one is left alone).
bool RegisterConvertVerb(const std::vector<std::string>& extensions, const std::string& programPath);
// Removes what RegisterConvertVerb wrote: each file that holds our marker and
// our action in Thunar's table. False when something of ours stays.
bool UnregisterConvertVerb();

// The action for every type the conversion takes (ConvertibleExtensions),
// running this program file.
bool InstallShellVerbs();

}  // namespace kestrov
