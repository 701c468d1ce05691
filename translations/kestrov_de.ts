<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>AboutBox</name>
    <message>
        <source>About Kestrov</source>
        <translation>Über Kestrov</translation>
    </message>
    <message>
        <source>Version X</source>
        <translation>Version X</translation>
    </message>
    <message>
        <source>Support:</source>
        <translation>Hilfe:</translation>
    </message>
    <message>
        <source>XRQ Support Page</source>
        <translation>XRQ-Hilfeseite</translation>
    </message>
    <message>
        <source>General:</source>
        <translation>Allgemein:</translation>
    </message>
    <message>
        <source>Licence:</source>
        <translation>Lizenz:</translation>
    </message>
    <message>
        <source>GNU GPL version 3 or later</source>
        <translation>GNU GPL Version 3 oder neuer</translation>
    </message>
    <message>
        <source>Copyright © Ostrana. All rights reserved.</source>
        <translation>Copyright © Ostrana. Alle Rechte vorbehalten.</translation>
    </message>
    <message>
        <source>This program is provided as it is, without warranty of any kind.</source>
        <translation>Dieses Programm wird so, wie es ist, ohne jede Gewährleistung bereitgestellt.</translation>
    </message>
    <message>
        <source>MP3 by LAME and libmpg123, WMA by FFmpeg.</source>
        <translation>MP3 mit LAME und libmpg123, WMA mit FFmpeg.</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
</context>
<context>
    <name>ConversionController</name>
    <message>
        <source>Converting %1 %</source>
        <translation>Läuft: %1 %</translation>
    </message>
    <message>
        <source>Converted</source>
        <translation>Konvertiert</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>Skipped: %1</source>
        <translation>Übersprungen: %1</translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation>Fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>Cancel Conversion and Quit?</source>
        <translation>Konvertierung abbrechen und beenden?</translation>
    </message>
    <message>
        <source>Unable to convert to a Microsoft Audio 4 file as the correct components are not installed. To install the correct components, download and install the &apos;Windows Media Audio 4 Codec&apos; from the Kestrov Download page.<byte value="xd"/>
<byte value="xd"/>
Jump to Kestrov&apos;s Download Page?</source>
        <translation>In eine Microsoft-Audio-4-Datei kann nicht konvertiert werden, da die nötigen Komponenten nicht installiert sind. Laden Sie dazu den „Windows Media Audio 4 Codec“ von der Kestrov-Downloadseite herunter und installieren Sie ihn.<byte value="xd"/>
<byte value="xd"/>
Zur Kestrov-Downloadseite wechseln?</translation>
    </message>
    <message>
        <source>Unable to convert from a Microsoft Audio 4 file as the correct components are not installed. To install the correct components, download and install the &apos;Windows Media Audio 4 Codec&apos; from the Kestrov Download page.<byte value="xd"/>
<byte value="xd"/>
Jump to Kestrov&apos;s Download Page?</source>
        <translation>Eine Microsoft-Audio-4-Datei kann nicht konvertiert werden, da die nötigen Komponenten nicht installiert sind. Laden Sie dazu den „Windows Media Audio 4 Codec“ von der Kestrov-Downloadseite herunter und installieren Sie ihn.<byte value="xd"/>
<byte value="xd"/>
Zur Kestrov-Downloadseite wechseln?</translation>
    </message>
    <message>
        <source>The folder &apos;%1&apos; is longer than a path may be (%2 bytes). Please choose another folder.</source>
        <translation>Der Ordner „%1“ ist länger, als ein Pfad sein darf (%2 Byte). Bitte wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <source>Unable to name the files from their tags: %1. Please correct the pattern.</source>
        <translation>Die Dateien können nicht nach ihren Tags benannt werden: %1. Bitte korrigieren Sie das Muster.</translation>
    </message>
    <message>
        <source>The converted file of &apos;%1&apos; would have a path longer than a path may be (%2 bytes). Please choose a shorter folder.</source>
        <translation>Die konvertierte Datei von „%1“ hätte einen längeren Pfad, als erlaubt ist (%2 Byte). Bitte wählen Sie einen kürzeren Ordner.</translation>
    </message>
    <message>
        <source>Unable to create the folder &apos;%1&apos;. Please choose another folder.</source>
        <translation>Der Ordner „%1“ kann nicht angelegt werden. Bitte wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <source>Every converted file exists already; nothing was converted.</source>
        <translation>Alle konvertierten Dateien sind bereits vorhanden; es wurde nichts konvertiert.</translation>
    </message>
    <message>
        <source>The converted files cannot be written:%1<byte value="xd"/>
<byte value="xd"/>
Please choose another folder.</source>
        <translation>Die konvertierten Dateien können nicht geschrieben werden:%1<byte value="xd"/>
<byte value="xd"/>
Bitte wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <source>Convert anyway?</source>
        <translation>Trotzdem konvertieren?</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>Wartet</translation>
    </message>
    <message>
        <source>Preparing to convert...</source>
        <translation>Konvertierung wird vorbereitet …</translation>
    </message>
    <message>
        <source>Writing &apos;%1&apos;</source>
        <translation>Schreibe „%1“</translation>
    </message>
    <message>
        <source>Converted %1 of %2</source>
        <translation>%1 von %2 konvertiert</translation>
    </message>
    <message>
        <source>Time Remaining : %1</source>
        <translation>Verbleibende Zeit: %1</translation>
    </message>
    <message>
        <source>XRQ %1% Converted</source>
        <translation>XRQ %1 % konvertiert</translation>
    </message>
</context>
<context>
    <name>ConversionWindow</name>
    <message>
        <source>Convert To Audio Format:</source>
        <translation>In Audioformat konvertieren:</translation>
    </message>
    <message>
        <source>List Files to Convert</source>
        <translation>Dateien auflisten</translation>
    </message>
    <message>
        <source>Selected</source>
        <translation>Ausgewählt</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Ändern</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>Stereo</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>Bit Rate</source>
        <translation>Bitrate</translation>
    </message>
    <message>
        <source>Freq</source>
        <translation>Freq.</translation>
    </message>
    <message>
        <source>VBR</source>
        <translation>VBR</translation>
    </message>
    <message>
        <source>VBR quality</source>
        <translation>VBR-Qualität</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualität</translation>
    </message>
    <message>
        <source>Save Converted File(s)</source>
        <translation>Konvertierte Datei(en) speichern</translation>
    </message>
    <message>
        <source>Same Folder as Original</source>
        <translation>Im Ordner des Originals</translation>
    </message>
    <message>
        <source>This Folder</source>
        <translation>In diesem Ordner</translation>
    </message>
    <message>
        <source>Destination folder</source>
        <translation>Zielordner</translation>
    </message>
    <message>
        <source>Browse..</source>
        <translation>Durchsuchen …</translation>
    </message>
    <message>
        <source>Keep sub-folders</source>
        <translation>Unterordner beibehalten</translation>
    </message>
    <message>
        <source>Name files from tags:</source>
        <translation>Namen aus Tags:</translation>
    </message>
    <message>
        <source>Name pattern</source>
        <translation>Namensmuster</translation>
    </message>
    <message>
        <source>Fields in braces: title, artist, album, albumartist, track, disc, year, genre, composer, folder, stem...; {albumartist|artist} takes the first that is not empty, {track:02} pads a number, &quot;/&quot; starts a folder.</source>
        <translation>Felder in geschweiften Klammern: title, artist, album, albumartist, track, disc, year, genre, composer, folder, stem …; {albumartist|artist} nimmt das erste nicht leere Feld, {track:02} füllt eine Zahl mit Nullen auf, „/“ beginnt einen Ordner.</translation>
    </message>
    <message>
        <source>Copy tags</source>
        <translation>Tags kopieren</translation>
    </message>
    <message>
        <source>Files at once</source>
        <translation>Dateien gleichzeitig</translation>
    </message>
    <message>
        <source>Loudness</source>
        <translation>Lautheit</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Write ReplayGain tags</source>
        <translation>ReplayGain-Tags schreiben</translation>
    </message>
    <message>
        <source>Normalise to</source>
        <translation>Normalisieren auf</translation>
    </message>
    <message>
        <source>Covers at most</source>
        <translation>Cover höchstens</translation>
    </message>
    <message>
        <source>any size</source>
        <translation>beliebig groß</translation>
    </message>
    <message>
        <source> px</source>
        <translation> px</translation>
    </message>
    <message>
        <source>ID3v2.3 tags</source>
        <translation>ID3v2.3-Tags</translation>
    </message>
    <message>
        <source>MP3 and WAV tags as ID3v2.3, for older players</source>
        <translation>MP3- und WAV-Tags als ID3v2.3, für ältere Abspielgeräte</translation>
    </message>
    <message>
        <source>Cover from the folder</source>
        <translation>Cover aus dem Ordner</translation>
    </message>
    <message>
        <source>A source without a picture gets cover.jpg, folder.jpg or front.png beside it</source>
        <translation>Eine Quelle ohne Bild erhält cover.jpg, folder.jpg oder front.png aus ihrem Ordner</translation>
    </message>
    <message>
        <source>No pictures</source>
        <translation>Keine Bilder</translation>
    </message>
    <message>
        <source>Preset:</source>
        <translation>Vorlage:</translation>
    </message>
    <message>
        <source>Save Preset…</source>
        <translation>Vorlage speichern …</translation>
    </message>
    <message>
        <source>Save Preset</source>
        <translation>Vorlage speichern</translation>
    </message>
    <message>
        <source>Name of the preset:</source>
        <translation>Name der Vorlage:</translation>
    </message>
    <message>
        <source>A preset&apos;s name has 1 to 64 characters, none of them a control.</source>
        <translation>Der Name einer Vorlage hat 1 bis 64 Zeichen, darunter kein Steuerzeichen.</translation>
    </message>
    <message>
        <source>A preset named &apos;%1&apos; exists. Replace it?</source>
        <translation>Eine Vorlage namens „%1“ ist bereits vorhanden. Ersetzen?</translation>
    </message>
    <message>
        <source>Converting</source>
        <translation>Konvertierung</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Files to convert</source>
        <translation>Zu konvertierende Dateien</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Nach</translation>
    </message>
    <message>
        <source>File progress</source>
        <translation>Fortschritt der Datei</translation>
    </message>
    <message>
        <source>Total progress</source>
        <translation>Gesamtfortschritt</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Total %</source>
        <translation>Gesamt %</translation>
    </message>
    <message>
        <source>&lt;&lt; Back</source>
        <translation>&lt;&lt; Zurück</translation>
    </message>
    <message>
        <source>&amp;Convert</source>
        <translation>&amp;Konvertieren</translation>
    </message>
    <message>
        <source>Standard Wave File</source>
        <translation>Standard-Wave-Datei</translation>
    </message>
    <message>
        <source>Wave (Audio CD&apos;s: Standard Wave 44100Khz 16 bit Stereo)</source>
        <translation>Wave (Audio-CD: Standard-Wave 44100 kHz 16 Bit Stereo)</translation>
    </message>
    <message>
        <source>Wave (%1: %2)</source>
        <translation>Wave (%1: %2)</translation>
    </message>
    <message>
        <source>Save converted files in..</source>
        <translation>Konvertierte Dateien speichern in …</translation>
    </message>
    <message>
        <source>Files To Be Converted</source>
        <translation>Zu konvertierende Dateien</translation>
    </message>
    <message>
        <source>%1 LUFS</source>
        <translation>%1 LUFS</translation>
    </message>
    <message>
        <source>silent</source>
        <translation>Stille</translation>
    </message>
    <message>
        <source>%1 at once</source>
        <translation>%1 gleichzeitig</translation>
    </message>
    <message>
        <source>%1 converted, %2 skipped, %3 failed.</source>
        <translation>%1 konvertiert, %2 übersprungen, %3 fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Compression Level</source>
        <translation>Kompressionsstufe</translation>
    </message>
    <message>
        <source>Bit Rate (VBR)</source>
        <translation>Bitrate (VBR)</translation>
    </message>
    <message>
        <source> (fastest)</source>
        <translation> (am schnellsten)</translation>
    </message>
    <message>
        <source> (smallest)</source>
        <translation> (am kleinsten)</translation>
    </message>
    <message>
        <source>V0 (best)</source>
        <translation>V0 (beste)</translation>
    </message>
    <message>
        <source>V2 (recommended)</source>
        <translation>V2 (empfohlen)</translation>
    </message>
    <message>
        <source>V9 (smallest)</source>
        <translation>V9 (kleinste)</translation>
    </message>
    <message>
        <source>44.1Khz (CD Quality)</source>
        <translation>44,1 kHz (CD-Qualität)</translation>
    </message>
</context>
<context>
    <name>ErrorReportWindow</name>
    <message>
        <source>Kestrov Dizaz Oduzorizi - Conversion Complete</source>
        <translation>Kestrov Dizaz Oduzorizi - Konvertierung abgeschlossen</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Ordner öffnen</translation>
    </message>
</context>
<context>
    <name>FileList</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
</context>
<context>
    <name>FileListWindow</name>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Loudness</source>
        <translation>Lautheit</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
</context>
<context>
    <name>HelpWindow</name>
    <message>
        <source>%1 - Help</source>
        <translation>%1 - Hilfe</translation>
    </message>
    <message>
        <source>The help page &apos;%1&apos; is not installed.</source>
        <translation>Die Hilfeseite „%1“ ist nicht installiert.</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
</context>
<context>
    <name>OverwriteDialog</name>
    <message>
        <source>Overwrite these existing files?</source>
        <translation>Diese vorhandenen Dateien überschreiben?</translation>
    </message>
    <message>
        <source>Overwrite these existing files? A file of the same name as another file converts only when you rename it; otherwise it is not converted.</source>
        <translation>Diese vorhandenen Dateien überschreiben? Eine Datei mit demselben Namen wie eine andere wird nur konvertiert, wenn Sie sie umbenennen; sonst wird sie nicht konvertiert.</translation>
    </message>
    <message>
        <source>Kestrov Dizaz Oduzorizi - Overwrite Existing File(s)?</source>
        <translation>Kestrov Dizaz Oduzorizi - Vorhandene Datei(en) überschreiben?</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Typ</translation>
    </message>
    <message>
        <source>Tip: Right click on a file above to give it a new name (existing file will not be overwritten).</source>
        <translation>Tipp: Mit einem Rechtsklick auf eine Datei oben geben Sie ihr einen neuen Namen (die vorhandene Datei bleibt dann erhalten).</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Ja</translation>
    </message>
    <message>
        <source>&amp;No, Cancel</source>
        <translation>&amp;Nein, abbrechen</translation>
    </message>
    <message>
        <source>&amp;Skip Existing</source>
        <translation>&amp;Vorhandene überspringen</translation>
    </message>
    <message>
        <source>&amp;Rename</source>
        <translation>&amp;Umbenennen</translation>
    </message>
    <message>
        <source>Same name as another file: rename it</source>
        <translation>Gleicher Name wie eine andere Datei: umbenennen</translation>
    </message>
    <message>
        <source>%1 is also the destination of another file in the list; give this one a new name, or it is not converted.</source>
        <translation>%1 ist auch das Ziel einer anderen Datei der Liste; geben Sie dieser einen neuen Namen, sonst wird sie nicht konvertiert.</translation>
    </message>
    <message>
        <source>The new name &apos;%1&apos; is not a file name. Please give a name without &apos;/&apos;; the file stays in its folder.</source>
        <translation>Der neue Name „%1“ ist kein Dateiname. Bitte geben Sie einen Namen ohne „/“ an; die Datei bleibt in ihrem Ordner.</translation>
    </message>
    <message>
        <source>The new name &apos;%1&apos; is longer than a path may be (%2 bytes). Please give a shorter name.</source>
        <translation>Der neue Name „%1“ ist länger, als ein Pfad sein darf (%2 Byte). Bitte geben Sie einen kürzeren Namen an.</translation>
    </message>
</context>
<context>
    <name>QtDialogs</name>
    <message>
        <source>Open Folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>No web browser or mail program could be started to open &apos;%1&apos;.</source>
        <translation>Es konnte kein Webbrowser und kein E-Mail-Programm gestartet werden, um „%1“ zu öffnen.</translation>
    </message>
</context>
<context>
    <name>SelectorWindow</name>
    <message>
        <source>No files are selected to be converted.</source>
        <translation>Es sind keine Dateien zum Konvertieren ausgewählt.</translation>
    </message>
    <message>
        <source>To Selected Files and Folders</source>
        <translation>Zu ausgewählten Dateien und Ordnern</translation>
    </message>
    <message>
        <source>Contains Files to be Converted</source>
        <translation>Enthält zu konvertierende Dateien</translation>
    </message>
    <message>
        <source>Convert All Files in Folder (inc Sub-folders)</source>
        <translation>Alle Dateien im Ordner (mit Unterordnern)</translation>
    </message>
    <message>
        <source>Convert All Files in Folder (exc sub-folders)</source>
        <translation>Alle Dateien im Ordner (ohne Unterordner)</translation>
    </message>
    <message>
        <source>This File will be Converted</source>
        <translation>Diese Datei wird konvertiert</translation>
    </message>
    <message>
        <source>File Will not be Converted</source>
        <translation>Datei wird nicht konvertiert</translation>
    </message>
    <message>
        <source>File System (/)</source>
        <translation>Dateisystem (/)</translation>
    </message>
    <message>
        <source>Home (%1)</source>
        <translation>Persönlicher Ordner (%1)</translation>
    </message>
    <message>
        <source>Adding Selected Files</source>
        <translation>Ausgewählte Dateien werden hinzugefügt</translation>
    </message>
    <message numerus="yes">
        <source>%n Files</source>
        <translation>
            <numerusform>%n Datei</numerusform>
            <numerusform>%n Dateien</numerusform>
        </translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Convert [From]</source>
        <translation>Konvertieren [von]</translation>
    </message>
    <message>
        <source> Folders</source>
        <translation> Ordner</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Supported Audio Files</source>
        <translation>Unterstützte Audiodateien</translation>
    </message>
    <message>
        <source>Key:</source>
        <translation>Legende:</translation>
    </message>
    <message>
        <source> Supported Audio Files in &apos;%1&apos;</source>
        <translation> Unterstützte Audiodateien in „%1“</translation>
    </message>
    <message>
        <source>&apos;%1&apos; cannot be marked here: it is not a file or folder of audio files of the types switched on.</source>
        <translation>„%1“ kann hier nicht markiert werden: Es ist keine Datei und kein Ordner mit Audiodateien der eingeschalteten Typen.</translation>
    </message>
    <message>
        <source>Wave File(s)</source>
        <translation>Wave-Datei(en)</translation>
    </message>
    <message>
        <source>Mp3 File(s)</source>
        <translation>MP3-Datei(en)</translation>
    </message>
    <message>
        <source>WMA File(s)</source>
        <translation>WMA-Datei(en)</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Andere</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>%1 File</source>
        <translation>%1-Datei</translation>
    </message>
</context>
<context>
    <name>WaveFormatChooser</name>
    <message>
        <source>%1 KB/s</source>
        <translation>%1 KB/s</translation>
    </message>
    <message>
        <source>Wave Output Format</source>
        <translation>Wave-Ausgabeformat</translation>
    </message>
    <message>
        <source>&amp;Format:</source>
        <translation>&amp;Format:</translation>
    </message>
    <message>
        <source>&amp;Attributes:</source>
        <translation>&amp;Attribute:</translation>
    </message>
    <message>
        <source>Data rate:</source>
        <translation>Datenrate:</translation>
    </message>
</context>
</TS>
