// The per-user settings, the program folder, the first-run help and the
// description of file types.
//
// The settings key is one INI file, "$XDG_CONFIG_HOME/Ostrana/Kestrov 3.conf"
// (the file QSettings("Ostrana", "Kestrov 3") uses), read and written through
// QSettings. Every operation opens and closes the file within the call, finds
// $XDG_CONFIG_HOME anew each time, reports nothing and never throws: a
// missing or unreadable value reads as 0 or as empty text, and failed writes
// are dropped.
#pragma once

#include <cstdint>
#include <string>

namespace kestrov {

// The values of the settings key. DWORD values are whole numbers stored as
// text; a missing one reads as 0.
namespace setting {
inline constexpr char kConvTo[] = "KvConvTo";              // the target's TargetFormat::storedNumber; others WAV
inline constexpr char kConvToLocOpt[] = "KvConvToLocOpt";  // non-zero: "This Folder"
inline constexpr char kConvToFolder[] = "KvConvToFolder";  // string: the destination folder text
inline constexpr char kConvMp3Freq[] = "KvConvMP3Freq";    // MP3 frequency row + 1; 0 none
inline constexpr char kConvMp3Bit[] = "KvConvMP3Bit";      // MP3 bitrate row + 1; 0 none
inline constexpr char kConvMono[] = "KvConvMono";          // non-zero: mono
inline constexpr char kConvWmaQual[] = "KvConvWMAQual";    // WMA quality row; 0xFFFFFFFF no row
inline constexpr char kConvKeepTree[] = "KvConvKeepTree";  // non-zero: "Keep sub-folders" below "This Folder"
inline constexpr char kConvNameFromTags[] = "KvConvNameFromTags";  // non-zero: "Name files from tags:" is ticked
inline constexpr char kConvNamePattern[] = "KvConvNamePattern";    // string: its pattern; empty the standard one
inline constexpr char kConvNoTags[] = "KvConvNoTags";              // non-zero: tags are not copied
inline constexpr char kConvId3v23[] = "KvConvID3v23";              // non-zero: ID3v2.3 tags
inline constexpr char kConvFolderArt[] = "KvConvFolderArt";  // non-zero: the folder's cover for a source without one
inline constexpr char kConvNoArt[] = "KvConvNoArt";          // non-zero: pictures are not copied
inline constexpr char kConvMaxArt[] = "KvConvMaxArt";        // pixels a side of copied pictures, 1..16384; others any
inline constexpr char kConvLoudness[] = "KvConvLoudness";    // 0 none, 1 ReplayGain tags, 2 normalised; others none
inline constexpr char kConvLoudTarget[] =
    "KvConvLoudTarget";  // the normalising target as -LUFS (16: -16 LUFS); 0 the default
inline constexpr char kFilesAtOnce[] = "Files at once";  // 1..64; others read as the core count

// The MP3 VBR choice: non-zero, a VBR quality in place of the bitrate row.
inline constexpr char kConvMp3Vbr[] = "KvConvMP3VBR";
inline constexpr char kConvMp3VbrQual[] = "KvConvMP3VBRQual";  // VBR quality row + 1; 0 the default
// The Opus "Mode:" row (kOpusModeRows): 0 VBR, 1 constrained VBR, 2 CBR; others VBR.
inline constexpr char kConvOpusMode[] = "KvConvOpusMode";
// Non-zero: "Safe names" below "This Folder", names a FAT stick or a phone takes.
inline constexpr char kConvSafeNames[] = "KvConvSafeNames";

// Also kept: each target's quality option under TargetOption::settingName,
// and the selector's switches of the library-read source types under
// SourceFormat::skipSetting (non-zero: off; all on at start).
inline constexpr char kShownConvHelp[] = "ShownConvHelp";          // marker: presence only
inline constexpr char kShownConvVerChgs[] = "ShownConvVerChgsr1";  // marker: presence only
}  // namespace setting

// The settings file.
std::string SettingsFilePath();

// Where the program's own read-only files (the help pages) live, ending in
// "/": beside the program file when conv-help/ is there (the build tree),
// PREFIX/share/kestrov/ for a program in PREFIX/bin/, else the folder the
// build installs to.
std::string ProgramFolder();
// "DizaRoravode.bin" in the settings folder (the program folder is not
// writable for users); the folder is created when missing.
std::string WaveFormatFilePath();

// A value that is not a whole number from -2^31 to 2^32-1 reads as 0; a
// negative one gives its 32-bit two's complement (-1 reads as 0xFFFFFFFF).
std::uint32_t ReadSettingNumber(const std::string& valueName);
void WriteSettingNumber(const std::string& valueName, std::uint32_t value);
// Empty when missing, or when longer than the longest path.
std::string ReadSettingText(const std::string& valueName);
// Bytes are kept as they are, also when they are not UTF-8.
void WriteSettingText(const std::string& valueName, const std::string& text);
// Never creates anything.
bool SettingExists(const std::string& valueName);

// The MIME database's comment of the type of files with that extension
// (".mp3" gives "MP3 audio"); with no match, the extension without its dot in
// upper case followed by " File", or "File" for an extension shorter than 2.
std::string FileTypeDescription(const std::string& extension);

// Opens a page (a local file) for the user to read.
class PageOpener {
public:
    virtual ~PageOpener() = default;
    virtual void OpenPage(const std::string& path) = 0;
};

// Once per user: the help page on the first start, the version-changes page
// for a user who saw the help before that page existed. The markers are
// written before the page is opened, so a page that fails to open is not
// tried again.
void ShowFirstRunHelp(PageOpener& opener);

inline constexpr char kHelpPage[] = "conv-help/help.htm";
inline constexpr char kVersionChangesPage[] = "conv-help/music-conv-version-changes.htm";

}  // namespace kestrov
