<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>Convert</name>
    <message numerus="yes">
        <source>%n running</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Writing &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time Remaining : %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Converted %1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1% Converted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copied %1 of %2: &apos;%3&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Converted %1 of %2: &apos;%3&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try &apos;kestrov-convert --help&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to create the folder &apos;%1&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>warning: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the run stopped on an internal error.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to write the report &apos;%1&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NamePattern</name>
    <message>
        <source>empty name pattern</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the folder &apos;%1&apos; in the name pattern %2 is not allowed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a &apos;}&apos; without its &apos;{&apos; in the name pattern %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a &apos;{&apos; without its &apos;}&apos; in the name pattern %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid width &apos;:%1&apos; in the name pattern %2 (digits to pad a number to, as in {track:02})</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>an empty field in the name pattern %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown field &apos;%1&apos; in the name pattern %2 (%3)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Options</name>
    <message>
        <source>--plan-out writes the plan of a dry run: add --dry-run</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--plan takes its files from the plan: no SOURCE may be given with it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--plan holds the destinations: -o may not be given with it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>empty file name for %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid share &apos;%1&apos; for --shard (K/N, K from 0 to N-1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid MP3 VBR quality &apos;%1&apos; (0 to 9)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid MP3 average bit rate &apos;%1&apos; (32 to 320)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>options &apos;%1&apos; and &apos;%2&apos; both choose the MP3 bit rate; give one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 or %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid %1 &apos;%2&apos; (%3 to %4)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>option &apos;%1&apos; needs a value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>option &apos;%1&apos; takes no value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown target format &apos;%1&apos; for %2 (%3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>empty folder for %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid MP3 bit rate &apos;%1&apos; (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid MP3 sample rate &apos;%1&apos; (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid WMA quality &apos;%1&apos; (0 to %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid ReplayGain mode &apos;%1&apos; (track or album)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid loudness &apos;%1&apos; for --normalize (-40 to -5 LUFS)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid type list &apos;%1&apos; for --types (any of wav,mp3,wma,flac,ogg,aac,other)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid number of files at once &apos;%1&apos; for %2 (1 to %3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>option &apos;%1&apos; applies to -t %2 only, not to -t %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no SOURCE given</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid Opus mode &apos;%1&apos; for --opus-mode (vbr, cvbr or cbr)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>empty name for %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid picture size &apos;%1&apos; for --max-art-size (%2 to %3 pixels)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown preset &apos;%1&apos; (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the preset &apos;%1&apos; names files by a pattern that does not parse: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid value &apos;%1&apos; for --prune (trash or delete)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>--prune needs -o DIR: it prunes only below the destination folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>invalid wave format &apos;%1&apos; (expected NAME:RATE:CHANNELS[:BITS], see --list-wave-formats)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BITS is for pcm only: &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unsupported wave format &apos;%1&apos; (rates 8000 to 192000, 1 to 8 channels, 8/16/24/32 bits)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Plan</name>
    <message>
        <source>&apos;%1&apos; is left out: it was converted from &apos;%2&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is left out: it is the destination folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to read from &apos;%1&apos;: no such file or folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; converts to &apos;%2&apos;: &apos;%3&apos; is taken by another file of the run.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is its own source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it would replace another source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>another file converts to it too</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is up to date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it exists</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The plan &apos;%1&apos; converts to -t %2, not to -t %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(skipped: %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(not converted: %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>at %1 kbit/s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WAV in the format asked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>in the target&apos;s format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>copied: already %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>lossy to lossy: quality is lost</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1_base64&apos; is not base64</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is missing or not text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;source&apos; is not an absolute path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;destination&apos; is not an absolute path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;destination&apos; is not a %1 file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;folder&apos; is neither empty nor a folder&apos;s absolute path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;relative&apos; is not a path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to write the plan &apos;%1&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to read the plan &apos;%1&apos;: it is not a regular file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to read the plan &apos;%1&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is not a row of a plan: it nests deeper than a row.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is not a row of a plan.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is not the head of a plan of this version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is past the %3 rows its head announces.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is not a row of a plan: %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is longer than a row of a plan may be (%3 bytes).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a plan: it has no head.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; holds %2 rows of the %3 its head announces: it is incomplete.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PlanCheck</name>
    <message>
        <source>Unable to create the folder &apos;%1&apos;: a file of that name is in the way.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to write to the folder &apos;%1&apos;: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to create the folder &apos;%1&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to create the folder &apos;%1&apos;: &apos;%2&apos; is a file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to create the folder &apos;%1&apos;: &apos;%2&apos; is not writable (%3).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not enough free space for the converted files in &apos;%1&apos;: about %2 are needed, %3 is free.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Presets</name>
    <message>
        <source>line %1, column %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is larger than %1 KiB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The presets file &apos;%1&apos; could not be read (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The presets file &apos;%1&apos; is damaged (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it nests deeper than a list of presets</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not JSON at %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a number out of range</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no list of presets</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not an object</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it has no name of 1 to %1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its target is not one of %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its quality is not one of the %1 target&apos;s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>keep_tree is not true or false</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>max_art_size is not 0 (any size) or %1 to %2 pixels</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>name_pattern is not a text of up to %1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>keep tree</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>flat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>covers at most %1 px</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>names &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1; only the shipped presets can be used.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preset %1 of the presets file &apos;%2&apos; is left out: %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preset %1 (&apos;%2&apos;) of the presets file &apos;%3&apos; is left out: %4.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A preset&apos;s name has 1 to %1 characters, none of them a control.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1; it is left as it is and the preset is not saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to save the preset in &apos;%1&apos; (%2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2 (shipped)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Prune</name>
    <message>
        <source>Unable to move &apos;%1&apos; to the Trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to delete &apos;%1&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to move &apos;%1&apos; to the Trash: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to delete &apos;%1&apos;: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it changed during the run</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its name is not valid UTF-8 (--prune=delete deletes it)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the Trash folder cannot be made</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the program&apos;s Qt module is missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moved &apos;%1&apos; to the Trash: its source &apos;%2&apos; is gone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleted &apos;%1&apos;: its source &apos;%2&apos; is gone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Would delete &apos;%1&apos;: its source &apos;%2&apos; is gone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Would move &apos;%1&apos; to the Trash: its source &apos;%2&apos; is gone.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source>Unable to write the report &apos;%1&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to write the report &apos;%1&apos;: it is a symbolic link.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to write the report &apos;%1&apos;: it belongs to another user in a shared folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is missing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not text or null</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a number or null</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to read the report &apos;%1&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is not a row of a report: it nests deeper than a row.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is not a row of a report.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is not a row of a report: %3.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RowProblem</name>
    <message>
        <source>Path too long to convert &apos;{source}&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Path too long to write &apos;{destination}&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;{source}&apos; is not a regular file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;{source}&apos; was not converted: it would replace itself.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;{source}&apos; was not converted: &apos;{other}&apos; converts to &apos;{destination}&apos; too.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;{destination}&apos; exists and was not replaced.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to write to &apos;{destination}&apos;: it is a folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to write to &apos;{destination}&apos;: it is read-only.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to create a file in &apos;{folder}&apos;{cause}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to create the folder &apos;{folder}&apos;{cause}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to load CODEC to convert &apos;{source}&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device output error for &apos;{source}&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Insufficient memory to convert &apos;{source}&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsupported sample rate or channel count in &apos;{source}&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Protected audio file cannot convert &apos;{source}&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Protected WMA file cannot convert &apos;{destination}&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No audio to convert in &apos;{source}&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;{source}&apos; was not converted: it holds more than {count} tags.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to read from &apos;{source}&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;{source}&apos; is damaged at {time}; what could be read was converted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;{source}&apos; does not match its own checksum: its audio may be damaged. It was converted as it reads.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;{destination}&apos; was not written: a WAV file cannot hold more than 4 GB.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to write to &apos;{destination}&apos;{cause}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unable to write to &apos;{destination}&apos;: no space left on the device.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tags of &apos;{source}&apos; could not be copied.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;{source}&apos; holds {count} pictures; {limit} were copied, the front cover first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;{destination}&apos; was not replaced: it appeared during the conversion.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Album gain could not be written to &apos;{destination}&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unexpected error whilst converting &apos;{source}&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skipped &apos;{destination}&apos;: it is its own source.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skipped &apos;{destination}&apos;: it exists.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;{destination}&apos; is up to date.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;{source}&apos; was not converted: it would replace &apos;{other}&apos;, which is converted too.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;{destination}&apos; was not replaced: it belongs to another user in a shared folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;{extension}&apos; file type is not supported. Error whilst converting &apos;{source}&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RunOutcome</name>
    <message numerus="yes">
        <source>%n converted</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n copied</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n up to date</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n skipped</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n failed</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>%1; the following problems were encountered:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Conversion was cancelled.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All files have now been converted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All files have now been converted, however the following problems were encountered:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TargetOptions</name>
    <message>
        <source>0 (fastest) to 8 (smallest) (default 5)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>-1 to 10 (default 5)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>6 to 510 (default 128), spent as --opus-mode says</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>64 to 320 (default 192)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>FLAC level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vorbis quality</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opus bit rate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AAC bit rate</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Usage</name>
    <message>
        <source>      --flat             a folder source&apos;s files all go straight into DIR; by default
                         each keeps its folders below the SOURCE folder, below DIR
      --dry-run          print the plan, one line per file: SOURCE -&gt; DESTINATION, with
                         why it is not converted if it is not, or a note (copied, or
                         lossy to lossy: quality is lost); convert nothing
      --report FILE      write one JSON object per file to FILE (&quot;-&quot;: standard output)
      --shard K/N        convert only the files of share K of N (K from 0 to N-1)
      --merge-reports REPORT...  combine reports into one on standard output and exit
                         (exit 1 when two converted rows name one destination)
      --plan-out FILE    with --dry-run: also write the whole batch&apos;s plan to FILE
      --plan FILE        take the files and their destinations from a plan FILE
                         instead of SOURCE arguments (none may be given, nor -o)
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>      --copy-same        a source already in the target&apos;s format is copied, not encoded
                         again, and gets the tags a converted file gets; judged by its
                         content: MP3 with an average bit rate at or below the one
                         asked (--mp3-bitrate, --mp3-abr, or --mp3-vbr&apos;s typical mean)
                         (any sample rate; mono only with --mono), Opus, AAC (M4A) and
                         WMA at or below their bit rate (the stream&apos;s, else the file&apos;s
                         average), FLAC and Ogg Vorbis at any level or quality, WAV in
                         exactly the --wave-format asked. With --normalize every file
                         is converted
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>      --mp3-vbr N        in place of --mp3-bitrate: a variable bit rate at quality N,
                         0 (best, largest) to 9 (smallest); 2 suits most music
      --mp3-abr KBPS     in place of --mp3-bitrate: a bit rate averaging KBPS, 32 to 320
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>      --name PATTERN     name each file from its source&apos;s tags, below DIR (or below
                         its source&apos;s folder), as in
                         &quot;{albumartist|artist}/{album}/{track:02} - {title}&quot;; fields:
                         title, artist, album, albumartist, track, tracktotal, disc,
                         disctotal, date, year, originaldate, genre, composer,
                         conductor, label, folder (the source&apos;s folders below SOURCE),
                         stem (its name), ext; {a|b}: the first that is not empty,
                         {a|&quot;text&quot;}: text instead, :02 pads a number; a missing field
                         goes with the spaces and hyphens around it; the extension is
                         always the target&apos;s
      --safe-names       names a FAT or NTFS stick takes: no : * ? &quot; &lt; &gt; | \ (each
                         becomes _), no control characters, no trailing dot or space,
                         no device names (CON becomes CON_), at most 255 bytes
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage: kestrov-convert [OPTIONS] SOURCE...
Converts audio files to {target-names}.

  SOURCE                 a file, or a folder (its convertible files, with all sub-folders)
  -t, --to FORMAT        {targets} (default mp3)
  -o, --output-dir DIR   write into DIR, a folder SOURCE&apos;s files in its folders below DIR
                         (made as needed); default: beside each source
{name-options}      --wave-format F    the WAV target format, NAME:RATE:CHANNELS[:BITS], NAME one of
                         {wave-names};
                         BITS for pcm only (8, 16, 24, 32); default pcm:44100:2:16
      --list-wave-formats  print the formats that F may name, one per line, and exit
      --mp3-bitrate KBPS {mp3-bitrates} (default {mp3-bitrate})
{mp3-mode-options}      --mp3-rate HZ      {mp3-rates} (default {mp3-rate})
      --mono             one channel (MP3)
      --wma-quality ROW  0 to {wma-last} (default {wma-row}):
{wma-rows}
{target-options}{opus-mode}      --no-tags          leave out the source&apos;s tags and pictures (copied by default)
      --id3v2.3          MP3 and WAV tags as ID3v2.3, for older players (default 2.4)
      --embed-folder-art a source without a picture gets cover.jpg, folder.jpg or
                         front.png of its folder
      --no-art           leave out pictures
      --replaygain track|album
                         measure each output&apos;s audio as it converts (EBU R128) and write
                         its ReplayGain 2 gain and sample peak as tags, in place of the
                         source&apos;s (Opus: R128_TRACK_GAIN); album: all the files of one
                         source folder are an album (also those kept because they exist,
                         measured from their sources), whose gain and peak go into each
      --normalize LUFS   bring each output to LUFS (-40 to -5, e.g. -16), its true peak
                         kept under -1 dBTP; reads each source twice; its gain tags then
                         describe the output. The last of --replaygain and --normalize
                         counts
{copy-same}      --overwrite        replace existing destinations; without it they are skipped
                         (a file that appears during the run is never replaced)
{update-options}      --no-recurse       a folder&apos;s own files only
  -j, --jobs N           convert N files at once, 1 to 64 (default: the cores this
                         process may use, here {jobs})
      --types LIST       which source types a folder scan takes: any of wav,mp3,wma,flac,
                         ogg (with opus),aac (m4a, mp4),other (aiff, wv, ape, ...) (default all)
{batch-options}{preset-options}  -q, --quiet            print nothing but problems
  -h, --help             this text
      --version          the program&apos;s version

A destination is written under a hidden temporary name (.KVT-XXXXXX) beside it and
takes its name only when complete: a failed or cancelled file leaves nothing behind,
and a replaced file is untouched until then. A source is never replaced by its own
conversion. When two sources convert to one name (song.wav and song.wma to
song.mp3), or a name is that of another source, the later one is numbered:
&quot;song (2).mp3&quot;, with a note. A number comes from the batch&apos;s sources alone: each
output records its source, so a run again gives every source its earlier name, and
a source added later takes a new number. A folder scan leaves out the -o folder
(and what lies below it) and the files an earlier run wrote from the batch&apos;s other
sources; --dry-run names them.

Channels go to each target by speaker name: FLAC keeps any layout of up to 8
channels, Ogg Vorbis and Opus their 1 to 8-channel layouts and up to 255 channels of
any other (the speakers in a WAVEFORMATEXTENSIBLE_CHANNEL_MASK comment), M4A its
channel configurations; another layout, and more than 8 channels in FLAC and M4A,
is mixed down to the nearest layout the target has. WAV takes --wave-format&apos;s count,
MP3 stereo or mono, WMA stereo: more channels are mixed down to those.

Before the first file converts the whole plan is checked: a destination folder that
cannot be made or written is named once and its files are not converted (the others
are); when the estimated outputs need more space than a file system has free, a
warning gives the figures and the run goes on.

The report (--report) holds one JSON object per line and file: source, destination,
status (converted, copied, skipped, failed, cancelled or pruned), problem (null or the line),
reason (null or the first problem as one word, listed in kestrov-convert(1)),
seconds, bytes_in, bytes_out, and loudness_lufs (the source&apos;s measured loudness,
null for silence) when --replaygain or --normalize measured it. A name that is not valid UTF-8 is written with U+FFFD
for each invalid byte, and its exact bytes in base64 in source_base64 or
destination_base64.

--shard K/N takes the files whose path below their SOURCE argument (a file given
alone: its name) has a 64-bit FNV-1a hash that is K modulo N; K counts from 0, as
SLURM_ARRAY_TASK_ID of an array 0-(N-1) and JOB_COMPLETION_INDEX do. Every share
plans the whole batch, so numbered names are the same in every share. For files
that may arrive while the shares run, freeze the plan first:
  kestrov-convert --dry-run --plan-out plan.jsonl -t mp3 -o DIR SOURCE...
and give every share --plan plan.jsonl with the same -t and quality options
(--flat, --no-recurse and --types count when the plan is written).

Standard error gets a line for each converted file (&quot;Converted 3 of 44: &apos;DEST&apos;&quot;); on
a terminal they stand above one progress line, redrawn below them. Problems follow at
the end, and a run that did not convert every file ends with its counts
(&quot;3 converted, 40 skipped, 1 failed.&quot;); -q keeps back all but the problems.

Exit status: 0 when every file converted, 1 when any problem was reported (a missing
source is one problem, the others still convert), 2 for bad usage, 130 when cancelled
(Ctrl-C, SIGTERM or SIGHUP).
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>      --opus-mode MODE   vbr: the bit rate is the file&apos;s average (default); cvbr: kept
                         near it in every frame; cbr: exactly it
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>      --preset NAME      start from a named preset: its target, quality, tree and cover
                         size; any option given beats the preset&apos;s value. Shipped: car
                         (mp3 192 kbit/s), phone (opus 96 kbit/s, covers at most 500 px),
                         archive (flac level 8); yours in ~/.config/Ostrana/presets.json
      --list-presets     print the presets, one per line with what each holds, and exit
      --max-art-size PX  pictures larger than PX pixels on either side are scaled down
                         (aspect ratio kept; PNG stays PNG, others become JPEG), 1 to 16384
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>      --update           also convert a file whose destination exists when the destination
                         is older than it, or was made of another state of it (size, time)
                         or with other settings; the others are skipped as up to date.
                         --overwrite wins over --update
      --prune[=delete]   after the run, move each output below DIR (-o) whose source is
                         gone to the Trash (delete: delete it), and remove the folders
                         it leaves empty; only files this program wrote from a file
                         below a SOURCE folder count, links are never followed
</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
