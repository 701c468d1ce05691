<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Convert</name>
    <message numerus="yes">
        <source>%n running</source>
        <translation>
            <numerusform>%n läuft</numerusform>
            <numerusform>%n laufen</numerusform>
        </translation>
    </message>
    <message>
        <source>Writing &apos;%1&apos;</source>
        <translation>Schreibe &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Time Remaining : %1</source>
        <translation>Restzeit: %1</translation>
    </message>
    <message>
        <source>Converted %1 of %2</source>
        <translation>%1 von %2 konvertiert</translation>
    </message>
    <message>
        <source>%1% Converted</source>
        <translation>%1 % konvertiert</translation>
    </message>
    <message>
        <source>Copied %1 of %2: &apos;%3&apos;</source>
        <translation>%1 von %2 kopiert: &apos;%3&apos;</translation>
    </message>
    <message>
        <source>Converted %1 of %2: &apos;%3&apos;</source>
        <translation>%1 von %2 konvertiert: &apos;%3&apos;</translation>
    </message>
    <message>
        <source>Try &apos;kestrov-convert --help&apos;.</source>
        <translation>Mehr dazu mit &apos;kestrov-convert --help&apos;.</translation>
    </message>
    <message>
        <source>Unable to create the folder &apos;%1&apos;.</source>
        <translation>Der Ordner &apos;%1&apos; kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>warning: %1</source>
        <translation>Warnung: %1</translation>
    </message>
    <message>
        <source>the run stopped on an internal error.</source>
        <translation>der Lauf wurde durch einen internen Fehler beendet.</translation>
    </message>
    <message>
        <source>Unable to write the report &apos;%1&apos;.</source>
        <translation>Der Bericht &apos;%1&apos; kann nicht geschrieben werden.</translation>
    </message>
</context>
<context>
    <name>NamePattern</name>
    <message>
        <source>empty name pattern</source>
        <translation>leeres Namensmuster</translation>
    </message>
    <message>
        <source>the folder &apos;%1&apos; in the name pattern %2 is not allowed</source>
        <translation>der Ordner &apos;%1&apos; im Namensmuster %2 ist nicht erlaubt</translation>
    </message>
    <message>
        <source>a &apos;}&apos; without its &apos;{&apos; in the name pattern %1</source>
        <translation>ein &apos;}&apos; ohne zugehöriges &apos;{&apos; im Namensmuster %1</translation>
    </message>
    <message>
        <source>a &apos;{&apos; without its &apos;}&apos; in the name pattern %1</source>
        <translation>ein &apos;{&apos; ohne zugehöriges &apos;}&apos; im Namensmuster %1</translation>
    </message>
    <message>
        <source>invalid width &apos;:%1&apos; in the name pattern %2 (digits to pad a number to, as in {track:02})</source>
        <translation>ungültige Breite &apos;:%1&apos; im Namensmuster %2 (die Stellen, auf die eine Zahl aufgefüllt wird, wie in {track:02})</translation>
    </message>
    <message>
        <source>an empty field in the name pattern %1</source>
        <translation>ein leeres Feld im Namensmuster %1</translation>
    </message>
    <message>
        <source>unknown field &apos;%1&apos; in the name pattern %2 (%3)</source>
        <translation>unbekanntes Feld &apos;%1&apos; im Namensmuster %2 (%3)</translation>
    </message>
</context>
<context>
    <name>Options</name>
    <message>
        <source>--plan-out writes the plan of a dry run: add --dry-run</source>
        <translation>--plan-out schreibt den Plan eines Probelaufs: --dry-run dazu angeben</translation>
    </message>
    <message>
        <source>--plan takes its files from the plan: no SOURCE may be given with it</source>
        <translation>--plan nimmt die Dateien aus dem Plan: zusammen damit darf keine SOURCE angegeben werden</translation>
    </message>
    <message>
        <source>--plan holds the destinations: -o may not be given with it</source>
        <translation>--plan enthält die Ziele: zusammen damit darf -o nicht angegeben werden</translation>
    </message>
    <message>
        <source>empty file name for %1</source>
        <translation>leerer Dateiname für %1</translation>
    </message>
    <message>
        <source>invalid share &apos;%1&apos; for --shard (K/N, K from 0 to N-1)</source>
        <translation>ungültiger Anteil &apos;%1&apos; für --shard (K/N, K von 0 bis N-1)</translation>
    </message>
    <message>
        <source>invalid MP3 VBR quality &apos;%1&apos; (0 to 9)</source>
        <translation>ungültige MP3-VBR-Qualität &apos;%1&apos; (0 bis 9)</translation>
    </message>
    <message>
        <source>invalid MP3 average bit rate &apos;%1&apos; (32 to 320)</source>
        <translation>ungültige mittlere MP3-Bitrate &apos;%1&apos; (32 bis 320)</translation>
    </message>
    <message>
        <source>options &apos;%1&apos; and &apos;%2&apos; both choose the MP3 bit rate; give one</source>
        <translation>die Optionen &apos;%1&apos; und &apos;%2&apos; wählen beide die MP3-Bitrate; bitte nur eine angeben</translation>
    </message>
    <message>
        <source>%1 or %2</source>
        <translation>%1 oder %2</translation>
    </message>
    <message>
        <source>invalid %1 &apos;%2&apos; (%3 to %4)</source>
        <translation>ungültiger Wert &apos;%2&apos; für %1 (%3 bis %4)</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; needs a value</source>
        <translation>die Option &apos;%1&apos; braucht einen Wert</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; takes no value</source>
        <translation>die Option &apos;%1&apos; nimmt keinen Wert</translation>
    </message>
    <message>
        <source>unknown target format &apos;%1&apos; for %2 (%3)</source>
        <translation>unbekanntes Zielformat &apos;%1&apos; für %2 (%3)</translation>
    </message>
    <message>
        <source>empty folder for %1</source>
        <translation>leerer Ordner für %1</translation>
    </message>
    <message>
        <source>invalid MP3 bit rate &apos;%1&apos; (%2)</source>
        <translation>ungültige MP3-Bitrate &apos;%1&apos; (%2)</translation>
    </message>
    <message>
        <source>invalid MP3 sample rate &apos;%1&apos; (%2)</source>
        <translation>ungültige MP3-Abtastrate &apos;%1&apos; (%2)</translation>
    </message>
    <message>
        <source>invalid WMA quality &apos;%1&apos; (0 to %2)</source>
        <translation>ungültige WMA-Qualität &apos;%1&apos; (0 bis %2)</translation>
    </message>
    <message>
        <source>invalid ReplayGain mode &apos;%1&apos; (track or album)</source>
        <translation>ungültige ReplayGain-Art &apos;%1&apos; (track oder album)</translation>
    </message>
    <message>
        <source>invalid loudness &apos;%1&apos; for --normalize (-40 to -5 LUFS)</source>
        <translation>ungültige Lautheit &apos;%1&apos; für --normalize (-40 bis -5 LUFS)</translation>
    </message>
    <message>
        <source>invalid type list &apos;%1&apos; for --types (any of wav,mp3,wma,flac,ogg,aac,other)</source>
        <translation>ungültige Typliste &apos;%1&apos; für --types (beliebige aus wav,mp3,wma,flac,ogg,aac,other)</translation>
    </message>
    <message>
        <source>invalid number of files at once &apos;%1&apos; for %2 (1 to %3)</source>
        <translation>ungültige Zahl gleichzeitiger Dateien &apos;%1&apos; für %2 (1 bis %3)</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>unbekannte Option &apos;%1&apos;</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; applies to -t %2 only, not to -t %3</source>
        <translation>die Option &apos;%1&apos; gilt nur für -t %2, nicht für -t %3</translation>
    </message>
    <message>
        <source>no SOURCE given</source>
        <translation>keine SOURCE angegeben</translation>
    </message>
    <message>
        <source>invalid Opus mode &apos;%1&apos; for --opus-mode (vbr, cvbr or cbr)</source>
        <translation>ungültige Opus-Art &apos;%1&apos; für --opus-mode (vbr, cvbr oder cbr)</translation>
    </message>
    <message>
        <source>empty name for %1</source>
        <translation>leerer Name für %1</translation>
    </message>
    <message>
        <source>invalid picture size &apos;%1&apos; for --max-art-size (%2 to %3 pixels)</source>
        <translation>ungültige Bildgröße &apos;%1&apos; für --max-art-size (%2 bis %3 Pixel)</translation>
    </message>
    <message>
        <source>unknown preset &apos;%1&apos; (%2)</source>
        <translation>unbekannte Voreinstellung &apos;%1&apos; (%2)</translation>
    </message>
    <message>
        <source>the preset &apos;%1&apos; names files by a pattern that does not parse: %2</source>
        <translation>die Voreinstellung &apos;%1&apos; benennt Dateien nach einem Muster, das nicht lesbar ist: %2</translation>
    </message>
    <message>
        <source>invalid value &apos;%1&apos; for --prune (trash or delete)</source>
        <translation>ungültiger Wert &apos;%1&apos; für --prune (trash oder delete)</translation>
    </message>
    <message>
        <source>--prune needs -o DIR: it prunes only below the destination folder</source>
        <translation>--prune braucht -o DIR: aufgeräumt wird nur unterhalb des Zielordners</translation>
    </message>
    <message>
        <source>invalid wave format &apos;%1&apos; (expected NAME:RATE:CHANNELS[:BITS], see --list-wave-formats)</source>
        <translation>ungültiges Wave-Format &apos;%1&apos; (erwartet NAME:RATE:CHANNELS[:BITS], siehe --list-wave-formats)</translation>
    </message>
    <message>
        <source>BITS is for pcm only: &apos;%1&apos;</source>
        <translation>BITS gibt es nur für pcm: &apos;%1&apos;</translation>
    </message>
    <message>
        <source>unsupported wave format &apos;%1&apos; (rates 8000 to 192000, 1 to 8 channels, 8/16/24/32 bits)</source>
        <translation>nicht unterstütztes Wave-Format &apos;%1&apos; (Raten 8000 bis 192000, 1 bis 8 Kanäle, 8/16/24/32 Bit)</translation>
    </message>
    <message numerus="yes">
        <source>no %1 format at %2 Hz with %n channel(s); see --list-wave-formats</source>
        <translation>
            <numerusform>kein %1-Format mit %2 Hz und %n Kanal; siehe --list-wave-formats</numerusform>
            <numerusform>kein %1-Format mit %2 Hz und %n Kanälen; siehe --list-wave-formats</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Plan</name>
    <message>
        <source>&apos;%1&apos; is left out: it was converted from &apos;%2&apos;.</source>
        <translation>&apos;%1&apos; wird ausgelassen: die Datei wurde aus &apos;%2&apos; konvertiert.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is left out: it is the destination folder.</source>
        <translation>&apos;%1&apos; wird ausgelassen: es ist der Zielordner.</translation>
    </message>
    <message>
        <source>Unable to read from &apos;%1&apos;: no such file or folder.</source>
        <translation>Aus &apos;%1&apos; kann nicht gelesen werden: keine solche Datei und kein solcher Ordner.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; converts to &apos;%2&apos;: &apos;%3&apos; is taken by another file of the run.</source>
        <translation>&apos;%1&apos; wird zu &apos;%2&apos; konvertiert: &apos;%3&apos; ist schon von einer anderen Datei des Laufs belegt.</translation>
    </message>
    <message>
        <source>it is its own source</source>
        <translation>die Datei ist ihre eigene Quelle</translation>
    </message>
    <message>
        <source>it would replace another source</source>
        <translation>die Datei würde eine andere Quelle ersetzen</translation>
    </message>
    <message>
        <source>another file converts to it too</source>
        <translation>eine andere Datei wird ebenfalls dorthin konvertiert</translation>
    </message>
    <message>
        <source>it is up to date</source>
        <translation>die Datei ist aktuell</translation>
    </message>
    <message>
        <source>it exists</source>
        <translation>die Datei existiert bereits</translation>
    </message>
    <message>
        <source>The plan &apos;%1&apos; converts to -t %2, not to -t %3.</source>
        <translation>Der Plan &apos;%1&apos; konvertiert zu -t %2, nicht zu -t %3.</translation>
    </message>
    <message>
        <source>(skipped: %1)</source>
        <translation>(übersprungen: %1)</translation>
    </message>
    <message>
        <source>(not converted: %1)</source>
        <translation>(nicht konvertiert: %1)</translation>
    </message>
    <message>
        <source>at %1 kbit/s</source>
        <translation>mit %1 kbit/s</translation>
    </message>
    <message>
        <source>WAV in the format asked</source>
        <translation>WAV im verlangten Format</translation>
    </message>
    <message>
        <source>in the target&apos;s format</source>
        <translation>im Format des Ziels</translation>
    </message>
    <message>
        <source>copied: already %1</source>
        <translation>kopiert: bereits %1</translation>
    </message>
    <message>
        <source>lossy to lossy: quality is lost</source>
        <translation>verlustbehaftet zu verlustbehaftet: Qualität geht verloren</translation>
    </message>
    <message>
        <source>&apos;%1_base64&apos; is not base64</source>
        <translation>&apos;%1_base64&apos; ist kein Base64</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is missing or not text</source>
        <translation>&apos;%1&apos; fehlt oder ist kein Text</translation>
    </message>
    <message>
        <source>&apos;source&apos; is not an absolute path</source>
        <translation>&apos;source&apos; ist kein absoluter Pfad</translation>
    </message>
    <message>
        <source>&apos;destination&apos; is not an absolute path</source>
        <translation>&apos;destination&apos; ist kein absoluter Pfad</translation>
    </message>
    <message>
        <source>&apos;destination&apos; is not a %1 file</source>
        <translation>&apos;destination&apos; ist keine %1-Datei</translation>
    </message>
    <message>
        <source>&apos;folder&apos; is neither empty nor a folder&apos;s absolute path</source>
        <translation>&apos;folder&apos; ist weder leer noch der absolute Pfad eines Ordners</translation>
    </message>
    <message>
        <source>&apos;relative&apos; is not a path</source>
        <translation>&apos;relative&apos; ist kein Pfad</translation>
    </message>
    <message>
        <source>Unable to write the plan &apos;%1&apos;.</source>
        <translation>Der Plan &apos;%1&apos; kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>Unable to read the plan &apos;%1&apos;: it is not a regular file.</source>
        <translation>Der Plan &apos;%1&apos; kann nicht gelesen werden: es ist keine reguläre Datei.</translation>
    </message>
    <message>
        <source>Unable to read the plan &apos;%1&apos;.</source>
        <translation>Der Plan &apos;%1&apos; kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is not a row of a plan: it nests deeper than a row.</source>
        <translation>&apos;%1&apos; Zeile %2 ist keine Zeile eines Plans: sie ist tiefer verschachtelt als eine Zeile.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is not a row of a plan.</source>
        <translation>&apos;%1&apos; Zeile %2 ist keine Zeile eines Plans.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is not the head of a plan of this version.</source>
        <translation>&apos;%1&apos; Zeile %2 ist nicht der Kopf eines Plans dieser Version.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is past the %3 rows its head announces.</source>
        <translation>&apos;%1&apos; Zeile %2 liegt hinter den %3 Zeilen, die der Kopf ankündigt.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is not a row of a plan: %3.</source>
        <translation>&apos;%1&apos; Zeile %2 ist keine Zeile eines Plans: %3.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is longer than a row of a plan may be (%3 bytes).</source>
        <translation>&apos;%1&apos; Zeile %2 ist länger, als eine Zeile eines Plans sein darf (%3 Byte).</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a plan: it has no head.</source>
        <translation>&apos;%1&apos; ist kein Plan: die Datei hat keinen Kopf.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; holds %2 rows of the %3 its head announces: it is incomplete.</source>
        <translation>&apos;%1&apos; enthält %2 der %3 Zeilen, die der Kopf ankündigt: der Plan ist unvollständig.</translation>
    </message>
</context>
<context>
    <name>PlanCheck</name>
    <message>
        <source>Unable to create the folder &apos;%1&apos;: a file of that name is in the way.</source>
        <translation>Der Ordner &apos;%1&apos; kann nicht angelegt werden: eine Datei dieses Namens ist im Weg.</translation>
    </message>
    <message>
        <source>Unable to write to the folder &apos;%1&apos;: %2.</source>
        <translation>In den Ordner &apos;%1&apos; kann nicht geschrieben werden: %2.</translation>
    </message>
    <message>
        <source>Unable to create the folder &apos;%1&apos;.</source>
        <translation>Der Ordner &apos;%1&apos; kann nicht angelegt werden.</translation>
    </message>
    <message>
        <source>Unable to create the folder &apos;%1&apos;: &apos;%2&apos; is a file.</source>
        <translation>Der Ordner &apos;%1&apos; kann nicht angelegt werden: &apos;%2&apos; ist eine Datei.</translation>
    </message>
    <message>
        <source>Unable to create the folder &apos;%1&apos;: &apos;%2&apos; is not writable (%3).</source>
        <translation>Der Ordner &apos;%1&apos; kann nicht angelegt werden: &apos;%2&apos; ist nicht beschreibbar (%3).</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Byte</translation>
    </message>
    <message>
        <source>Not enough free space for the converted files in &apos;%1&apos;: about %2 are needed, %3 is free.</source>
        <translation>Nicht genug freier Platz für die konvertierten Dateien in &apos;%1&apos;: etwa %2 werden gebraucht, %3 sind frei.</translation>
    </message>
    <message>
        <source>%1 kB</source>
        <translation>%1 kB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>%1 GB</source>
        <translation>%1 GB</translation>
    </message>
    <message>
        <source>%1 TB</source>
        <translation>%1 TB</translation>
    </message>
    <message>
        <source>%1.%2</source>
        <translation>%1,%2</translation>
    </message>
</context>
<context>
    <name>Presets</name>
    <message>
        <source>line %1, column %2</source>
        <translation>Zeile %1, Spalte %2</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>sie ist keine reguläre Datei</translation>
    </message>
    <message>
        <source>it is larger than %1 KiB</source>
        <translation>sie ist größer als %1 KiB</translation>
    </message>
    <message>
        <source>The presets file &apos;%1&apos; could not be read (%2)</source>
        <translation>Die Datei der Voreinstellungen &apos;%1&apos; konnte nicht gelesen werden (%2)</translation>
    </message>
    <message>
        <source>The presets file &apos;%1&apos; is damaged (%2)</source>
        <translation>Die Datei der Voreinstellungen &apos;%1&apos; ist beschädigt (%2)</translation>
    </message>
    <message>
        <source>it nests deeper than a list of presets</source>
        <translation>sie ist tiefer verschachtelt als eine Liste von Voreinstellungen</translation>
    </message>
    <message>
        <source>not JSON at %1</source>
        <translation>kein JSON bei %1</translation>
    </message>
    <message>
        <source>a number out of range</source>
        <translation>eine Zahl außerhalb des Wertebereichs</translation>
    </message>
    <message>
        <source>no list of presets</source>
        <translation>keine Liste von Voreinstellungen</translation>
    </message>
    <message>
        <source>it is not an object</source>
        <translation>sie ist kein Objekt</translation>
    </message>
    <message>
        <source>it has no name of 1 to %1 bytes</source>
        <translation>sie hat keinen Namen von 1 bis %1 Byte</translation>
    </message>
    <message>
        <source>its target is not one of %1</source>
        <translation>ihr Ziel ist keines von %1</translation>
    </message>
    <message>
        <source>its quality is not one of the %1 target&apos;s</source>
        <translation>ihre Qualität ist keine des Ziels %1</translation>
    </message>
    <message>
        <source>keep_tree is not true or false</source>
        <translation>keep_tree ist weder true noch false</translation>
    </message>
    <message>
        <source>max_art_size is not 0 (any size) or %1 to %2 pixels</source>
        <translation>max_art_size ist weder 0 (jede Größe) noch %1 bis %2 Pixel</translation>
    </message>
    <message>
        <source>name_pattern is not a text of up to %1 bytes</source>
        <translation>name_pattern ist kein Text von höchstens %1 Byte</translation>
    </message>
    <message>
        <source>keep tree</source>
        <translation>Ordner behalten</translation>
    </message>
    <message>
        <source>flat</source>
        <translation>flach</translation>
    </message>
    <message>
        <source>covers at most %1 px</source>
        <translation>Cover höchstens %1 px</translation>
    </message>
    <message>
        <source>names &quot;%1&quot;</source>
        <translation>Namen &quot;%1&quot;</translation>
    </message>
    <message>
        <source>%1; only the shipped presets can be used.</source>
        <translation>%1; nur die mitgelieferten Voreinstellungen sind nutzbar.</translation>
    </message>
    <message>
        <source>Preset %1 of the presets file &apos;%2&apos; is left out: %3.</source>
        <translation>Voreinstellung %1 der Datei der Voreinstellungen &apos;%2&apos; wird ausgelassen: %3.</translation>
    </message>
    <message>
        <source>Preset %1 (&apos;%2&apos;) of the presets file &apos;%3&apos; is left out: %4.</source>
        <translation>Voreinstellung %1 (&apos;%2&apos;) der Datei der Voreinstellungen &apos;%3&apos; wird ausgelassen: %4.</translation>
    </message>
    <message>
        <source>A preset&apos;s name has 1 to %1 characters, none of them a control.</source>
        <translation>Der Name einer Voreinstellung hat 1 bis %1 Zeichen, keines davon ein Steuerzeichen.</translation>
    </message>
    <message>
        <source>%1; it is left as it is and the preset is not saved.</source>
        <translation>%1; die Datei bleibt, wie sie ist, und die Voreinstellung wird nicht gespeichert.</translation>
    </message>
    <message>
        <source>Unable to save the preset in &apos;%1&apos; (%2).</source>
        <translation>Die Voreinstellung kann nicht in &apos;%1&apos; gespeichert werden (%2).</translation>
    </message>
    <message>
        <source>%1: %2 (shipped)</source>
        <translation>%1: %2 (mitgeliefert)</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>level %1</source>
        <translation>Stufe %1</translation>
    </message>
    <message>
        <source>quality %1</source>
        <translation>Qualität %1</translation>
    </message>
</context>
<context>
    <name>Prune</name>
    <message>
        <source>Unable to move &apos;%1&apos; to the Trash.</source>
        <translation>&apos;%1&apos; kann nicht in den Papierkorb verschoben werden.</translation>
    </message>
    <message>
        <source>Unable to delete &apos;%1&apos;.</source>
        <translation>&apos;%1&apos; kann nicht gelöscht werden.</translation>
    </message>
    <message>
        <source>Unable to move &apos;%1&apos; to the Trash: %2.</source>
        <translation>&apos;%1&apos; kann nicht in den Papierkorb verschoben werden: %2.</translation>
    </message>
    <message>
        <source>Unable to delete &apos;%1&apos;: %2.</source>
        <translation>&apos;%1&apos; kann nicht gelöscht werden: %2.</translation>
    </message>
    <message>
        <source>it changed during the run</source>
        <translation>die Datei hat sich während des Laufs geändert</translation>
    </message>
    <message>
        <source>its name is not valid UTF-8 (--prune=delete deletes it)</source>
        <translation>ihr Name ist kein gültiges UTF-8 (--prune=delete löscht sie)</translation>
    </message>
    <message>
        <source>the Trash folder cannot be made</source>
        <translation>der Ordner des Papierkorbs kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>the program&apos;s Qt module is missing</source>
        <translation>das Qt-Modul des Programms fehlt</translation>
    </message>
    <message>
        <source>Moved &apos;%1&apos; to the Trash: its source &apos;%2&apos; is gone.</source>
        <translation>&apos;%1&apos; in den Papierkorb verschoben: die Quelle &apos;%2&apos; gibt es nicht mehr.</translation>
    </message>
    <message>
        <source>Deleted &apos;%1&apos;: its source &apos;%2&apos; is gone.</source>
        <translation>&apos;%1&apos; gelöscht: die Quelle &apos;%2&apos; gibt es nicht mehr.</translation>
    </message>
    <message>
        <source>Would delete &apos;%1&apos;: its source &apos;%2&apos; is gone.</source>
        <translation>&apos;%1&apos; würde gelöscht: die Quelle &apos;%2&apos; gibt es nicht mehr.</translation>
    </message>
    <message>
        <source>Would move &apos;%1&apos; to the Trash: its source &apos;%2&apos; is gone.</source>
        <translation>&apos;%1&apos; würde in den Papierkorb verschoben: die Quelle &apos;%2&apos; gibt es nicht mehr.</translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source>Unable to write the report &apos;%1&apos;.</source>
        <translation>Der Bericht &apos;%1&apos; kann nicht geschrieben werden.</translation>
    </message>
    <message>
        <source>Unable to write the report &apos;%1&apos;: it is a symbolic link.</source>
        <translation>Der Bericht &apos;%1&apos; kann nicht geschrieben werden: es ist ein symbolischer Link.</translation>
    </message>
    <message>
        <source>Unable to write the report &apos;%1&apos;: it belongs to another user in a shared folder.</source>
        <translation>Der Bericht &apos;%1&apos; kann nicht geschrieben werden: die Datei gehört einem anderen Benutzer in einem gemeinsamen Ordner.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is missing</source>
        <translation>&apos;%1&apos; fehlt</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not text</source>
        <translation>&apos;%1&apos; ist kein Text</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not text or null</source>
        <translation>&apos;%1&apos; ist weder Text noch null</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a number</source>
        <translation>&apos;%1&apos; ist keine Zahl</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a number or null</source>
        <translation>&apos;%1&apos; ist weder eine Zahl noch null</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a count</source>
        <translation>&apos;%1&apos; ist keine ganze Zahl ab 0</translation>
    </message>
    <message>
        <source>Unable to read the report &apos;%1&apos;.</source>
        <translation>Der Bericht &apos;%1&apos; kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is not a row of a report: it nests deeper than a row.</source>
        <translation>&apos;%1&apos; Zeile %2 ist keine Zeile eines Berichts: sie ist tiefer verschachtelt als eine Zeile.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is not a row of a report.</source>
        <translation>&apos;%1&apos; Zeile %2 ist keine Zeile eines Berichts.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is not a row of a report: %3.</source>
        <translation>&apos;%1&apos; Zeile %2 ist keine Zeile eines Berichts: %3.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is the destination of two converted files, &apos;%2&apos; and &apos;%3&apos;.</source>
        <translation>&apos;%1&apos; ist das Ziel zweier konvertierter Dateien, &apos;%2&apos; und &apos;%3&apos;.</translation>
    </message>
</context>
<context>
    <name>RowProblem</name>
    <message>
        <source>Path too long to convert &apos;{source}&apos;.</source>
        <translation>Pfad zu lang, um &apos;{source}&apos; zu konvertieren.</translation>
    </message>
    <message>
        <source>Path too long to write &apos;{destination}&apos;.</source>
        <translation>Pfad zu lang, um &apos;{destination}&apos; zu schreiben.</translation>
    </message>
    <message>
        <source>&apos;{source}&apos; is not a regular file.</source>
        <translation>&apos;{source}&apos; ist keine reguläre Datei.</translation>
    </message>
    <message>
        <source>&apos;{source}&apos; was not converted: it would replace itself.</source>
        <translation>&apos;{source}&apos; wurde nicht konvertiert: die Datei würde sich selbst ersetzen.</translation>
    </message>
    <message>
        <source>&apos;{source}&apos; was not converted: &apos;{other}&apos; converts to &apos;{destination}&apos; too.</source>
        <translation>&apos;{source}&apos; wurde nicht konvertiert: auch &apos;{other}&apos; wird zu &apos;{destination}&apos; konvertiert.</translation>
    </message>
    <message>
        <source>&apos;{destination}&apos; exists and was not replaced.</source>
        <translation>&apos;{destination}&apos; existiert und wurde nicht ersetzt.</translation>
    </message>
    <message>
        <source>Unable to write to &apos;{destination}&apos;: it is a folder.</source>
        <translation>In &apos;{destination}&apos; kann nicht geschrieben werden: es ist ein Ordner.</translation>
    </message>
    <message>
        <source>Unable to write to &apos;{destination}&apos;: it is read-only.</source>
        <translation>In &apos;{destination}&apos; kann nicht geschrieben werden: die Datei ist schreibgeschützt.</translation>
    </message>
    <message>
        <source>Unable to create a file in &apos;{folder}&apos;{cause}.</source>
        <translation>In &apos;{folder}&apos; kann keine Datei angelegt werden{cause}.</translation>
    </message>
    <message>
        <source>Unable to create the folder &apos;{folder}&apos;{cause}.</source>
        <translation>Der Ordner &apos;{folder}&apos; kann nicht angelegt werden{cause}.</translation>
    </message>
    <message>
        <source>Unable to load CODEC to convert &apos;{source}&apos;.</source>
        <translation>Der CODEC zum Konvertieren von &apos;{source}&apos; kann nicht geladen werden.</translation>
    </message>
    <message>
        <source>Device output error for &apos;{source}&apos;.</source>
        <translation>Ausgabefehler des Geräts bei &apos;{source}&apos;.</translation>
    </message>
    <message>
        <source>Insufficient memory to convert &apos;{source}&apos;.</source>
        <translation>Nicht genug Arbeitsspeicher, um &apos;{source}&apos; zu konvertieren.</translation>
    </message>
    <message>
        <source>Unsupported sample rate or channel count in &apos;{source}&apos;.</source>
        <translation>Nicht unterstützte Abtastrate oder Kanalzahl in &apos;{source}&apos;.</translation>
    </message>
    <message>
        <source>Protected audio file cannot convert &apos;{source}&apos;.</source>
        <translation>Geschützte Audiodatei: &apos;{source}&apos; kann nicht konvertiert werden.</translation>
    </message>
    <message>
        <source>Protected WMA file cannot convert &apos;{destination}&apos;.</source>
        <translation>Geschützte WMA-Datei: &apos;{destination}&apos; kann nicht konvertiert werden.</translation>
    </message>
    <message>
        <source>No audio to convert in &apos;{source}&apos;.</source>
        <translation>In &apos;{source}&apos; ist kein Audio zum Konvertieren.</translation>
    </message>
    <message>
        <source>&apos;{source}&apos; was not converted: it holds more than {count} tags.</source>
        <translation>&apos;{source}&apos; wurde nicht konvertiert: die Datei enthält mehr als {count} Tags.</translation>
    </message>
    <message>
        <source>Unable to read from &apos;{source}&apos;.</source>
        <translation>Aus &apos;{source}&apos; kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>&apos;{source}&apos; is damaged at {time}; what could be read was converted.</source>
        <translation>&apos;{source}&apos; ist bei {time} beschädigt; was gelesen werden konnte, wurde konvertiert.</translation>
    </message>
    <message>
        <source>&apos;{source}&apos; does not match its own checksum: its audio may be damaged. It was converted as it reads.</source>
        <translation>&apos;{source}&apos; passt nicht zu seiner eigenen Prüfsumme: der Ton kann beschädigt sein. Die Datei wurde so konvertiert, wie sie sich lesen lässt.</translation>
    </message>
    <message>
        <source>&apos;{destination}&apos; was not written: a WAV file cannot hold more than 4 GB.</source>
        <translation>&apos;{destination}&apos; wurde nicht geschrieben: eine WAV-Datei kann nicht mehr als 4 GB fassen.</translation>
    </message>
    <message>
        <source>Unable to write to &apos;{destination}&apos;{cause}.</source>
        <translation>In &apos;{destination}&apos; kann nicht geschrieben werden{cause}.</translation>
    </message>
    <message>
        <source>Unable to write to &apos;{destination}&apos;: no space left on the device.</source>
        <translation>In &apos;{destination}&apos; kann nicht geschrieben werden: auf dem Gerät ist kein Platz mehr frei.</translation>
    </message>
    <message>
        <source>Tags of &apos;{source}&apos; could not be copied.</source>
        <translation>Die Tags von &apos;{source}&apos; konnten nicht kopiert werden.</translation>
    </message>
    <message>
        <source>&apos;{source}&apos; holds {count} pictures; {limit} were copied, the front cover first.</source>
        <translation>&apos;{source}&apos; enthält {count} Bilder; {limit} wurden kopiert, das vordere Cover zuerst.</translation>
    </message>
    <message>
        <source>&apos;{destination}&apos; was not replaced: it appeared during the conversion.</source>
        <translation>&apos;{destination}&apos; wurde nicht ersetzt: die Datei ist während der Konvertierung entstanden.</translation>
    </message>
    <message>
        <source>Album gain could not be written to &apos;{destination}&apos;.</source>
        <translation>Der Album-Gain konnte nicht in &apos;{destination}&apos; geschrieben werden.</translation>
    </message>
    <message>
        <source>Unexpected error whilst converting &apos;{source}&apos;.</source>
        <translation>Unerwarteter Fehler beim Konvertieren von &apos;{source}&apos;.</translation>
    </message>
    <message>
        <source>Skipped &apos;{destination}&apos;: it is its own source.</source>
        <translation>&apos;{destination}&apos; übersprungen: die Datei ist ihre eigene Quelle.</translation>
    </message>
    <message>
        <source>Skipped &apos;{destination}&apos;: it exists.</source>
        <translation>&apos;{destination}&apos; übersprungen: die Datei existiert bereits.</translation>
    </message>
    <message>
        <source>&apos;{destination}&apos; is up to date.</source>
        <translation>&apos;{destination}&apos; ist aktuell.</translation>
    </message>
    <message>
        <source>&apos;{source}&apos; was not converted: it would replace &apos;{other}&apos;, which is converted too.</source>
        <translation>&apos;{source}&apos; wurde nicht konvertiert: die Datei würde &apos;{other}&apos; ersetzen, das ebenfalls konvertiert wird.</translation>
    </message>
    <message>
        <source>&apos;{destination}&apos; was not replaced: it belongs to another user in a shared folder.</source>
        <translation>&apos;{destination}&apos; wurde nicht ersetzt: die Datei gehört einem anderen Benutzer in einem gemeinsamen Ordner.</translation>
    </message>
    <message>
        <source>&apos;{extension}&apos; file type is not supported. Error whilst converting &apos;{source}&apos;.</source>
        <translation>Der Dateityp &apos;{extension}&apos; wird nicht unterstützt. Fehler beim Konvertieren von &apos;{source}&apos;.</translation>
    </message>
    <message>
        <source>The album &apos;{folder}&apos; was not given its album gain: the run was cancelled before all its files were done. The next run writes it.</source>
        <translation>Das Album &apos;{folder}&apos; hat seinen Album-Gain nicht bekommen: der Lauf wurde abgebrochen, bevor alle seine Dateien fertig waren. Der nächste Lauf schreibt ihn.</translation>
    </message>
    <message>
        <source>&apos;{source}&apos; is damaged: its header is broken, so none of its audio could be read.</source>
        <translation>&apos;{source}&apos; ist beschädigt: Der Dateikopf ist defekt, daher konnte nichts vom Audio gelesen werden.</translation>
    </message>
</context>
<context>
    <name>RunOutcome</name>
    <message numerus="yes">
        <source>%n converted</source>
        <translation>
            <numerusform>%n konvertiert</numerusform>
            <numerusform>%n konvertiert</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n copied</source>
        <translation>
            <numerusform>%n kopiert</numerusform>
            <numerusform>%n kopiert</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n up to date</source>
        <translation>
            <numerusform>%n aktuell</numerusform>
            <numerusform>%n aktuell</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n skipped</source>
        <translation>
            <numerusform>%n übersprungen</numerusform>
            <numerusform>%n übersprungen</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n failed</source>
        <translation>
            <numerusform>%n fehlgeschlagen</numerusform>
            <numerusform>%n fehlgeschlagen</numerusform>
        </translation>
    </message>
    <message>
        <source>%1; the following problems were encountered:</source>
        <translation>%1; folgende Probleme sind aufgetreten:</translation>
    </message>
    <message>
        <source>%1.</source>
        <translation>%1.</translation>
    </message>
    <message>
        <source>Conversion was cancelled.</source>
        <translation>Die Konvertierung wurde abgebrochen.</translation>
    </message>
    <message>
        <source>All files have now been converted.</source>
        <translation>Alle Dateien wurden konvertiert.</translation>
    </message>
    <message>
        <source>All files have now been converted, however the following problems were encountered:</source>
        <translation>Alle Dateien wurden konvertiert, dabei sind jedoch folgende Probleme aufgetreten:</translation>
    </message>
</context>
<context>
    <name>SystemError</name>
    <message>
        <source>permission denied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>no space left on the device</source>
        <translation>kein Platz mehr auf dem Gerät</translation>
    </message>
    <message>
        <source>read-only file system</source>
        <translation>Dateisystem nur lesbar</translation>
    </message>
    <message>
        <source>file too large</source>
        <translation>Datei zu groß</translation>
    </message>
    <message>
        <source>disk quota exceeded</source>
        <translation>Plattenkontingent überschritten</translation>
    </message>
    <message>
        <source>input/output error</source>
        <translation>Ein-/Ausgabefehler</translation>
    </message>
</context>
<context>
    <name>TargetOptions</name>
    <message>
        <source>0 (fastest) to 8 (smallest) (default 5)</source>
        <translation>0 (am schnellsten) bis 8 (am kleinsten) (Vorgabe 5)</translation>
    </message>
    <message>
        <source>-1 to 10 (default 5)</source>
        <translation>-1 bis 10 (Vorgabe 5)</translation>
    </message>
    <message>
        <source>6 to 510 (default 128), spent as --opus-mode says</source>
        <translation>6 bis 510 (Vorgabe 128), verteilt, wie --opus-mode sagt</translation>
    </message>
    <message>
        <source>64 to 320 (default 192)</source>
        <translation>64 bis 320 (Vorgabe 192)</translation>
    </message>
    <message>
        <source>FLAC level</source>
        <translation>FLAC-Stufe</translation>
    </message>
    <message>
        <source>Vorbis quality</source>
        <translation>Vorbis-Qualität</translation>
    </message>
    <message>
        <source>Opus bit rate</source>
        <translation>Opus-Bitrate</translation>
    </message>
    <message>
        <source>AAC bit rate</source>
        <translation>AAC-Bitrate</translation>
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
        <translation>      --flat             die Dateien einer Ordnerquelle kommen alle direkt nach DIR;
                         sonst behält jede ihre Ordner unter dem SOURCE-Ordner, unter DIR
      --dry-run          den Plan ausgeben, eine Zeile je Datei: SOURCE -&gt; DESTINATION,
                         mit dem Grund, falls sie nicht konvertiert wird, oder einer Notiz
                         (kopiert, oder verlustbehaftet zu verlustbehaftet: Qualität geht
                         verloren); nichts konvertieren
      --report FILE      je Datei ein JSON-Objekt nach FILE schreiben (&quot;-&quot;: Standardausgabe)
      --shard K/N        nur die Dateien des Anteils K von N konvertieren (K von 0 bis N-1)
      --merge-reports REPORT...  Berichte zu einem auf der Standardausgabe zusammenführen
                         und beenden (Status 1, wenn zwei konvertierte Zeilen dasselbe Ziel
                         nennen)
      --plan-out FILE    mit --dry-run: auch den Plan des ganzen Stapels nach FILE schreiben
      --plan FILE        die Dateien und ihre Ziele aus einem Plan FILE nehmen statt aus
                         SOURCE-Argumenten (keine dürfen angegeben werden, auch nicht -o)
</translation>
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
        <translation>      --copy-same        eine Quelle, die schon im Format des Ziels ist, wird kopiert statt
                         neu kodiert und bekommt die Tags einer konvertierten Datei;
                         beurteilt nach dem Inhalt: MP3 mit einer mittleren Bitrate bis zur
                         verlangten (--mp3-bitrate, --mp3-abr oder das typische Mittel von
                         --mp3-vbr) (jede Abtastrate; mono nur mit --mono), Opus, AAC (M4A)
                         und WMA bis zu ihrer Bitrate (der des Datenstroms, sonst dem Mittel
                         der Datei), FLAC und Ogg Vorbis in jeder Stufe oder Qualität, WAV
                         genau im verlangten --wave-format. Mit --normalize wird jede Datei
                         konvertiert
</translation>
    </message>
    <message>
        <source>      --mp3-vbr N        in place of --mp3-bitrate: a variable bit rate at quality N,
                         0 (best, largest) to 9 (smallest); 2 suits most music
      --mp3-abr KBPS     in place of --mp3-bitrate: a bit rate averaging KBPS, 32 to 320
</source>
        <translation>      --mp3-vbr N        statt --mp3-bitrate: eine variable Bitrate mit Qualität N,
                         0 (beste, größte) bis 9 (kleinste); 2 passt für die meiste Musik
      --mp3-abr KBPS     statt --mp3-bitrate: eine Bitrate mit dem Mittel KBPS, 32 bis 320
</translation>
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
        <translation>      --name PATTERN     jede Datei nach den Tags ihrer Quelle benennen, unter DIR (oder
                         unter dem Ordner ihrer Quelle), etwa
                         &quot;{albumartist|artist}/{album}/{track:02} - {title}&quot;; Felder:
                         title, artist, album, albumartist, track, tracktotal, disc,
                         disctotal, date, year, originaldate, genre, composer,
                         conductor, label, folder (die Ordner der Quelle unter SOURCE),
                         stem (ihr Name), ext; {a|b}: das erste, das nicht leer ist,
                         {a|&quot;text&quot;}: ersatzweise text, :02 füllt eine Zahl auf; ein
                         fehlendes Feld fällt mit den Leerzeichen und Bindestrichen um es
                         herum weg; die Endung ist immer die des Ziels
      --safe-names       Namen, die ein FAT- oder NTFS-Stick annimmt: kein : * ? &quot; &lt; &gt; | \
                         (jedes wird zu _), keine Steuerzeichen, kein Punkt oder
                         Leerzeichen am Ende, keine Gerätenamen (CON wird zu CON_),
                         höchstens 255 Byte
</translation>
    </message>
    <message>
        <source>      --opus-mode MODE   vbr: the bit rate is the file&apos;s average (default); cvbr: kept
                         near it in every frame; cbr: exactly it
</source>
        <translation>      --opus-mode MODE   vbr: die Bitrate ist das Mittel der Datei (Vorgabe); cvbr: in
                         jedem Frame nahe daran; cbr: genau sie
</translation>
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
        <translation>      --preset NAME      von einer benannten Voreinstellung ausgehen: ihr Ziel, ihre
                         Qualität, Ordner und Covergröße; jede angegebene Option geht ihrem
                         Wert vor. Mitgeliefert: car (mp3 192 kbit/s), phone (opus
                         96 kbit/s, Cover höchstens 500 px), archive (flac Stufe 8); Ihre
                         eigenen in ~/.config/Ostrana/presets.json
      --list-presets     die Voreinstellungen ausgeben, eine je Zeile mit ihrem Inhalt, und
                         beenden
      --max-art-size PX  Bilder, die auf einer Seite größer als PX Pixel sind, werden
                         verkleinert (Seitenverhältnis bleibt; PNG bleibt PNG, andere
                         werden JPEG), 1 bis 16384
</translation>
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
        <translation>      --update           auch eine Datei konvertieren, deren Ziel existiert, wenn das Ziel
                         älter ist als sie oder aus einem anderen Stand von ihr (Größe,
                         Zeit) oder mit anderen Einstellungen entstand; die übrigen werden
                         als aktuell übersprungen. --overwrite geht --update vor
      --prune[=delete]   nach dem Lauf jede Ausgabe unter DIR (-o), deren Quelle fehlt, in
                         den Papierkorb verschieben (delete: löschen) und die Ordner
                         entfernen, die dadurch leer werden; es zählen nur Dateien, die
                         dieses Programm aus einer Datei unter einem SOURCE-Ordner schrieb,
                         Links wird nie gefolgt
</translation>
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
                         source folder are an album (also those kept because they exist
                         and those not given, measured from their sources), whose gain
                         and peak go into each of its outputs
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

The texts are in the language that LANGUAGE, LC_ALL, LC_MESSAGES or LANG names (German,
French, else English); option names, file names, the report&apos;s keys and its status and
reason words stay the same in every language.

Exit status: 0 when every file converted, 1 when any problem was reported (a missing
source is one problem, the others still convert), 2 for bad usage, 130 when cancelled
(Ctrl-C, SIGTERM or SIGHUP).
</source>
        <translation>Aufruf: kestrov-convert [OPTIONS] SOURCE...
Konvertiert Audiodateien nach {target-names}.

  SOURCE                 eine Datei oder ein Ordner (seine konvertierbaren Dateien, mit allen
                         Unterordnern)
  -t, --to FORMAT        {targets} (Vorgabe mp3)
  -o, --output-dir DIR   nach DIR schreiben, die Dateien eines SOURCE-Ordners in seinen
                         Ordnern unter DIR (nach Bedarf angelegt); Vorgabe: neben jede Quelle
{name-options}      --wave-format F    das WAV-Zielformat, NAME:RATE:CHANNELS[:BITS], NAME eines von
                         {wave-names};
                         BITS nur für pcm (8, 16, 24, 32); Vorgabe pcm:44100:2:16
      --list-wave-formats  die Formate ausgeben, die F nennen kann, eines je Zeile, und
                         beenden
      --mp3-bitrate KBPS {mp3-bitrates} (Vorgabe {mp3-bitrate})
{mp3-mode-options}      --mp3-rate HZ      {mp3-rates} (Vorgabe {mp3-rate})
      --mono             ein Kanal (MP3)
      --wma-quality ROW  0 bis {wma-last} (Vorgabe {wma-row}):
{wma-rows}
{target-options}{opus-mode}      --no-tags          die Tags und Bilder der Quelle weglassen (sonst kopiert)
      --id3v2.3          MP3- und WAV-Tags als ID3v2.3, für ältere Player (Vorgabe 2.4)
      --embed-folder-art eine Quelle ohne Bild bekommt cover.jpg, folder.jpg oder
                         front.png ihres Ordners
      --no-art           Bilder weglassen
      --replaygain track|album
                         den Ton jeder Ausgabe beim Konvertieren messen (EBU R128) und
                         ihren ReplayGain-2-Gain und Sample-Peak als Tags schreiben, an
                         Stelle derer der Quelle (Opus: R128_TRACK_GAIN); album: alle
                         Dateien eines Quellordners sind ein Album (auch die, die bleiben,
                         weil sie existieren, und die nicht angegebenen, gemessen an ihren
                         Quellen), dessen Gain und Peak in jede seiner Ausgaben kommen
      --normalize LUFS   jede Ausgabe auf LUFS bringen (-40 bis -5, z. B. -16), ihr True
                         Peak bleibt unter -1 dBTP; liest jede Quelle zweimal; ihre
                         Gain-Tags beschreiben dann die Ausgabe. Von --replaygain und
                         --normalize zählt das letzte
{copy-same}      --overwrite        vorhandene Ziele ersetzen; ohne das werden sie übersprungen
                         (eine Datei, die während des Laufs entsteht, wird nie ersetzt)
{update-options}      --no-recurse       nur die eigenen Dateien eines Ordners
  -j, --jobs N           N Dateien gleichzeitig konvertieren, 1 bis 64 (Vorgabe: die Kerne,
                         die dieser Prozess nutzen darf, hier {jobs})
      --types LIST       welche Quelltypen eine Ordnersuche nimmt: beliebige aus wav,mp3,
                         wma,flac,ogg (mit opus),aac (m4a, mp4),other (aiff, wv, ape, ...)
                         (Vorgabe alle)
{batch-options}{preset-options}  -q, --quiet            nichts ausgeben außer Problemen
  -h, --help             dieser Text
      --version          die Version des Programms

Ein Ziel wird unter einem versteckten vorläufigen Namen (.KVT-XXXXXX) daneben
geschrieben und bekommt seinen Namen erst, wenn es vollständig ist: eine
fehlgeschlagene oder abgebrochene Datei hinterlässt nichts, und eine ersetzte Datei
bleibt bis dahin unberührt. Eine Quelle wird nie durch ihre eigene Konvertierung
ersetzt. Wenn zwei Quellen zu einem Namen konvertieren (song.wav und song.wma zu
song.mp3) oder ein Name der einer anderen Quelle ist, wird die spätere nummeriert:
&quot;song (2).mp3&quot;, mit einer Notiz. Eine Nummer ergibt sich allein aus den Quellen des
Stapels: jede Ausgabe vermerkt ihre Quelle, sodass ein erneuter Lauf jeder Quelle
ihren früheren Namen gibt und eine später hinzugekommene Quelle eine neue Nummer
bekommt. Eine Ordnersuche lässt den -o-Ordner aus (und was darunter liegt) sowie die
Dateien, die ein früherer Lauf aus den anderen Quellen des Stapels schrieb; --dry-run
nennt sie.

Kanäle gehen nach Lautsprechernamen in jedes Ziel: FLAC behält jede Anordnung bis zu
8 Kanälen, Ogg Vorbis und Opus ihre Anordnungen mit 1 bis 8 Kanälen und bis zu 255
Kanäle jeder anderen (die Lautsprecher in einem Kommentar
WAVEFORMATEXTENSIBLE_CHANNEL_MASK), M4A seine Kanalkonfigurationen; eine andere
Anordnung, und mehr als 8 Kanäle in FLAC und M4A, wird auf die nächste Anordnung
heruntergemischt, die das Ziel hat. WAV nimmt die Kanalzahl von --wave-format, MP3
Stereo oder Mono, WMA Stereo: mehr Kanäle werden darauf heruntergemischt.

Bevor die erste Datei konvertiert, wird der ganze Plan geprüft: ein Zielordner, der
nicht angelegt oder beschrieben werden kann, wird einmal genannt, und seine Dateien
werden nicht konvertiert (die anderen schon); wenn die geschätzten Ausgaben mehr
Platz brauchen, als ein Dateisystem frei hat, nennt eine Warnung die Zahlen, und der
Lauf geht weiter.

Der Bericht (--report) enthält ein JSON-Objekt je Zeile und Datei: source, destination,
status (converted, copied, skipped, failed, cancelled oder pruned), problem (null oder
die Zeile), reason (null oder das erste Problem als ein Wort, aufgeführt in
kestrov-convert(1)), seconds, bytes_in, bytes_out und loudness_lufs (die gemessene
Lautheit der Quelle, null bei Stille), wenn --replaygain oder --normalize sie gemessen
hat. Ein Name, der kein gültiges UTF-8 ist, wird mit U+FFFD für jedes ungültige Byte
geschrieben, und seine genauen Bytes in Base64 in source_base64 oder
destination_base64.

--shard K/N nimmt die Dateien, deren Pfad unter ihrem SOURCE-Argument (bei einer
allein angegebenen Datei: ihr Name) einen 64-Bit-FNV-1a-Hash hat, der K modulo N ist;
K zählt ab 0, wie SLURM_ARRAY_TASK_ID eines Arrays 0-(N-1) und JOB_COMPLETION_INDEX.
Jeder Anteil plant den ganzen Stapel, sodass nummerierte Namen in jedem Anteil gleich
sind. Für Dateien, die hinzukommen können, während die Anteile laufen, zuerst den Plan
einfrieren:
  kestrov-convert --dry-run --plan-out plan.jsonl -t mp3 -o DIR SOURCE...
und jedem Anteil --plan plan.jsonl mit denselben Optionen -t und Qualität geben
(--flat, --no-recurse und --types zählen, wenn der Plan geschrieben wird).

Die Standardfehlerausgabe bekommt eine Zeile für jede konvertierte Datei (&quot;3 von 44
konvertiert: &apos;DEST&apos;&quot;); auf einem Terminal stehen sie über einer Fortschrittszeile, die
darunter neu gezeichnet wird. Probleme folgen am Ende, und ein Lauf, der nicht jede
Datei konvertiert hat, endet mit seinen Zahlen (&quot;3 konvertiert, 40 übersprungen,
1 fehlgeschlagen.&quot;); -q hält alles außer den Problemen zurück.

Die Texte sind in der Sprache, die LANGUAGE, LC_ALL, LC_MESSAGES oder LANG nennt
(Deutsch, Französisch, sonst Englisch); Optionsnamen, Dateinamen, die Schlüssel des
Berichts und seine Wörter für status und reason bleiben in jeder Sprache gleich.

Exit-Status: 0, wenn jede Datei konvertiert wurde, 1, wenn ein Problem gemeldet wurde
(eine fehlende Quelle ist ein Problem, die anderen werden trotzdem konvertiert), 2 bei
falschem Aufruf, 130 bei Abbruch (Strg-C, SIGTERM oder SIGHUP).
</translation>
    </message>
</context>
</TS>
