<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>AboutBox</name>
    <message>
        <source>About Kestrov</source>
        <translation>À propos de Kestrov</translation>
    </message>
    <message>
        <source>Version X</source>
        <translation>Version X</translation>
    </message>
    <message>
        <source>Support:</source>
        <translation>Assistance&#xa0;:</translation>
    </message>
    <message>
        <source>XRQ Support Page</source>
        <translation>Page d’assistance XRQ</translation>
    </message>
    <message>
        <source>General:</source>
        <translation>Général&#xa0;:</translation>
    </message>
    <message>
        <source>Licence:</source>
        <translation>Licence&#xa0;:</translation>
    </message>
    <message>
        <source>GNU GPL version 3 or later</source>
        <translation>GNU GPL version 3 ou ultérieure</translation>
    </message>
    <message>
        <source>Copyright © Ostrana. All rights reserved.</source>
        <translation>Copyright © Ostrana. Tous droits réservés.</translation>
    </message>
    <message>
        <source>This program is provided as it is, without warranty of any kind.</source>
        <translation>Ce programme est fourni tel quel, sans garantie d’aucune sorte.</translation>
    </message>
    <message>
        <source>MP3 by LAME and libmpg123, WMA by FFmpeg.</source>
        <translation>MP3 par LAME et libmpg123, WMA par FFmpeg.</translation>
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
        <translation>Conversion&#xa0;: %1&#xa0;%</translation>
    </message>
    <message>
        <source>Converted</source>
        <translation>Converti</translation>
    </message>
    <message>
        <source>Cancelled</source>
        <translation>Annulé</translation>
    </message>
    <message>
        <source>Skipped: %1</source>
        <translation>Ignoré&#xa0;: %1</translation>
    </message>
    <message>
        <source>Failed: %1</source>
        <translation>Échec&#xa0;: %1</translation>
    </message>
    <message>
        <source>Cancel Conversion and Quit?</source>
        <translation>Annuler la conversion et quitter&#xa0;?</translation>
    </message>
    <message>
        <source>Unable to convert to a Microsoft Audio 4 file as the correct components are not installed. To install the correct components, download and install the &apos;Windows Media Audio 4 Codec&apos; from the Kestrov Download page.<byte value="xd"/>
<byte value="xd"/>
Jump to Kestrov&apos;s Download Page?</source>
        <translation>Impossible de convertir en fichier Microsoft Audio 4, car les composants nécessaires ne sont pas installés. Pour les installer, téléchargez et installez le «&#xa0;Windows Media Audio 4 Codec&#xa0;» depuis la page de téléchargement de Kestrov.<byte value="xd"/>
<byte value="xd"/>
Ouvrir la page de téléchargement de Kestrov&#xa0;?</translation>
    </message>
    <message>
        <source>Unable to convert from a Microsoft Audio 4 file as the correct components are not installed. To install the correct components, download and install the &apos;Windows Media Audio 4 Codec&apos; from the Kestrov Download page.<byte value="xd"/>
<byte value="xd"/>
Jump to Kestrov&apos;s Download Page?</source>
        <translation>Impossible de convertir un fichier Microsoft Audio 4, car les composants nécessaires ne sont pas installés. Pour les installer, téléchargez et installez le «&#xa0;Windows Media Audio 4 Codec&#xa0;» depuis la page de téléchargement de Kestrov.<byte value="xd"/>
<byte value="xd"/>
Ouvrir la page de téléchargement de Kestrov&#xa0;?</translation>
    </message>
    <message>
        <source>The folder &apos;%1&apos; is longer than a path may be (%2 bytes). Please choose another folder.</source>
        <translation>Le dossier «&#xa0;%1&#xa0;» est plus long qu’un chemin ne peut l’être (%2 octets). Veuillez choisir un autre dossier.</translation>
    </message>
    <message>
        <source>Unable to name the files from their tags: %1. Please correct the pattern.</source>
        <translation>Impossible de nommer les fichiers d’après leurs balises&#xa0;: %1. Veuillez corriger le modèle.</translation>
    </message>
    <message>
        <source>The converted file of &apos;%1&apos; would have a path longer than a path may be (%2 bytes). Please choose a shorter folder.</source>
        <translation>Le fichier converti de «&#xa0;%1&#xa0;» aurait un chemin plus long que permis (%2 octets). Veuillez choisir un dossier plus court.</translation>
    </message>
    <message>
        <source>Unable to create the folder &apos;%1&apos;. Please choose another folder.</source>
        <translation>Impossible de créer le dossier «&#xa0;%1&#xa0;». Veuillez choisir un autre dossier.</translation>
    </message>
    <message>
        <source>Every converted file exists already; nothing was converted.</source>
        <translation>Tous les fichiers convertis existent déjà&#xa0;; rien n’a été converti.</translation>
    </message>
    <message>
        <source>The converted files cannot be written:%1<byte value="xd"/>
<byte value="xd"/>
Please choose another folder.</source>
        <translation>Les fichiers convertis ne peuvent pas être écrits&#xa0;:%1<byte value="xd"/>
<byte value="xd"/>
Veuillez choisir un autre dossier.</translation>
    </message>
    <message>
        <source>Convert anyway?</source>
        <translation>Convertir quand même&#xa0;?</translation>
    </message>
    <message>
        <source>Waiting</source>
        <translation>En attente</translation>
    </message>
    <message>
        <source>Preparing to convert...</source>
        <translation>Préparation de la conversion…</translation>
    </message>
    <message>
        <source>Writing &apos;%1&apos;</source>
        <translation>Écriture de «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <source>Converted %1 of %2</source>
        <translation>%1 sur %2 convertis</translation>
    </message>
    <message>
        <source>Time Remaining : %1</source>
        <translation>Temps restant&#xa0;: %1</translation>
    </message>
    <message>
        <source>XRQ %1% Converted</source>
        <translation>XRQ %1&#xa0;% converti</translation>
    </message>
</context>
<context>
    <name>ConversionWindow</name>
    <message>
        <source>Convert To Audio Format:</source>
        <translation>Convertir au format audio&#xa0;:</translation>
    </message>
    <message>
        <source>List Files to Convert</source>
        <translation>Liste des fichiers</translation>
    </message>
    <message>
        <source>Selected</source>
        <translation>Choisi</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>Modifier</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>Stéréo</translation>
    </message>
    <message>
        <source>Mono</source>
        <translation>Mono</translation>
    </message>
    <message>
        <source>Bit Rate</source>
        <translation>Débit</translation>
    </message>
    <message>
        <source>Freq</source>
        <translation>Fréq.</translation>
    </message>
    <message>
        <source>VBR</source>
        <translation>VBR</translation>
    </message>
    <message>
        <source>VBR quality</source>
        <translation>Qualité VBR</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>Qualité</translation>
    </message>
    <message>
        <source>Save Converted File(s)</source>
        <translation>Enregistrer le(s) fichier(s) converti(s)</translation>
    </message>
    <message>
        <source>Same Folder as Original</source>
        <translation>Dossier de l’original</translation>
    </message>
    <message>
        <source>This Folder</source>
        <translation>Ce dossier</translation>
    </message>
    <message>
        <source>Destination folder</source>
        <translation>Dossier de destination</translation>
    </message>
    <message>
        <source>Browse..</source>
        <translation>Parcourir…</translation>
    </message>
    <message>
        <source>Keep sub-folders</source>
        <translation>Garder les sous-dossiers</translation>
    </message>
    <message>
        <source>Name files from tags:</source>
        <translation>Noms d’après les balises&#xa0;:</translation>
    </message>
    <message>
        <source>Name pattern</source>
        <translation>Modèle de nom</translation>
    </message>
    <message>
        <source>Fields in braces: title, artist, album, albumartist, track, disc, year, genre, composer, folder, stem...; {albumartist|artist} takes the first that is not empty, {track:02} pads a number, &quot;/&quot; starts a folder.</source>
        <translation>Champs entre accolades&#xa0;: title, artist, album, albumartist, track, disc, year, genre, composer, folder, stem…&#xa0;; {albumartist|artist} prend le premier qui n’est pas vide, {track:02} complète un nombre par des zéros, «&#xa0;/&#xa0;» commence un dossier.</translation>
    </message>
    <message>
        <source>Copy tags</source>
        <translation>Copier les balises</translation>
    </message>
    <message>
        <source>Files at once</source>
        <translation>Fichiers à la fois</translation>
    </message>
    <message>
        <source>Loudness</source>
        <translation>Volume sonore</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Aucun</translation>
    </message>
    <message>
        <source>Write ReplayGain tags</source>
        <translation>Écrire les balises ReplayGain</translation>
    </message>
    <message>
        <source>Normalise to</source>
        <translation>Normaliser à</translation>
    </message>
    <message>
        <source>Covers at most</source>
        <translation>Pochettes au plus</translation>
    </message>
    <message>
        <source>any size</source>
        <translation>toute taille</translation>
    </message>
    <message>
        <source> px</source>
        <translation>&#xa0;px</translation>
    </message>
    <message>
        <source>ID3v2.3 tags</source>
        <translation>Balises ID3v2.3</translation>
    </message>
    <message>
        <source>MP3 and WAV tags as ID3v2.3, for older players</source>
        <translation>Balises MP3 et WAV en ID3v2.3, pour les lecteurs anciens</translation>
    </message>
    <message>
        <source>Cover from the folder</source>
        <translation>Pochette du dossier</translation>
    </message>
    <message>
        <source>A source without a picture gets cover.jpg, folder.jpg or front.png beside it</source>
        <translation>Une source sans image reçoit le cover.jpg, folder.jpg ou front.png placé à côté d’elle</translation>
    </message>
    <message>
        <source>No pictures</source>
        <translation>Aucune image</translation>
    </message>
    <message>
        <source>Preset:</source>
        <translation>Préréglage&#xa0;:</translation>
    </message>
    <message>
        <source>Save Preset…</source>
        <translation>Enregistrer le préréglage…</translation>
    </message>
    <message>
        <source>Save Preset</source>
        <translation>Enregistrer le préréglage</translation>
    </message>
    <message>
        <source>Name of the preset:</source>
        <translation>Nom du préréglage&#xa0;:</translation>
    </message>
    <message>
        <source>A preset&apos;s name has 1 to 64 characters, none of them a control.</source>
        <translation>Le nom d’un préréglage compte de 1 à 64 caractères, sans caractère de contrôle.</translation>
    </message>
    <message>
        <source>A preset named &apos;%1&apos; exists. Replace it?</source>
        <translation>Un préréglage nommé «&#xa0;%1&#xa0;» existe. Le remplacer&#xa0;?</translation>
    </message>
    <message>
        <source>Converting</source>
        <translation>Conversion</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>State</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Files to convert</source>
        <translation>Fichiers à convertir</translation>
    </message>
    <message>
        <source>To</source>
        <translation>Vers</translation>
    </message>
    <message>
        <source>File progress</source>
        <translation>Progression du fichier</translation>
    </message>
    <message>
        <source>Total progress</source>
        <translation>Progression totale</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>Total %</source>
        <translation>Total&#xa0;%</translation>
    </message>
    <message>
        <source>&lt;&lt; Back</source>
        <translation>&lt;&lt; Retour</translation>
    </message>
    <message>
        <source>&amp;Convert</source>
        <translation>&amp;Convertir</translation>
    </message>
    <message>
        <source>Standard Wave File</source>
        <translation>Fichier Wave standard</translation>
    </message>
    <message>
        <source>Wave (Audio CD&apos;s: Standard Wave 44100Khz 16 bit Stereo)</source>
        <translation>Wave (CD audio&#xa0;: Wave standard 44100&#xa0;kHz 16&#xa0;bits stéréo)</translation>
    </message>
    <message>
        <source>Wave (%1: %2)</source>
        <translation>Wave (%1&#xa0;: %2)</translation>
    </message>
    <message>
        <source>Save converted files in..</source>
        <translation>Enregistrer les fichiers convertis dans…</translation>
    </message>
    <message>
        <source>Files To Be Converted</source>
        <translation>Fichiers à convertir</translation>
    </message>
    <message>
        <source>%1 LUFS</source>
        <translation>%1&#xa0;LUFS</translation>
    </message>
    <message>
        <source>silent</source>
        <translation>silence</translation>
    </message>
    <message>
        <source>%1 at once</source>
        <translation>%1 à la fois</translation>
    </message>
    <message>
        <source>%1 converted, %2 skipped, %3 failed.</source>
        <translation>Convertis&#xa0;: %1, ignorés&#xa0;: %2, en échec&#xa0;: %3.</translation>
    </message>
    <message>
        <source>Compression Level</source>
        <translation>Niveau de compression</translation>
    </message>
    <message>
        <source>Bit Rate (VBR)</source>
        <translation>Débit (VBR)</translation>
    </message>
    <message>
        <source> (fastest)</source>
        <translation> (le plus rapide)</translation>
    </message>
    <message>
        <source> (smallest)</source>
        <translation> (le plus petit)</translation>
    </message>
    <message>
        <source>V0 (best)</source>
        <translation>V0 (meilleure)</translation>
    </message>
    <message>
        <source>V2 (recommended)</source>
        <translation>V2 (recommandée)</translation>
    </message>
    <message>
        <source>V9 (smallest)</source>
        <translation>V9 (la plus petite)</translation>
    </message>
    <message>
        <source>44.1Khz (CD Quality)</source>
        <translation>44,1&#xa0;kHz (qualité CD)</translation>
    </message>
</context>
<context>
    <name>ErrorReportWindow</name>
    <message>
        <source>Kestrov Dizaz Oduzorizi - Conversion Complete</source>
        <translation>Kestrov Dizaz Oduzorizi - Conversion terminée</translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Ouvrir le dossier</translation>
    </message>
</context>
<context>
    <name>FileList</name>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
</context>
<context>
    <name>FileListWindow</name>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Loudness</source>
        <translation>Volume sonore</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Fermer</translation>
    </message>
</context>
<context>
    <name>HelpWindow</name>
    <message>
        <source>%1 - Help</source>
        <translation>%1 - Aide</translation>
    </message>
    <message>
        <source>The help page &apos;%1&apos; is not installed.</source>
        <translation>La page d’aide «&#xa0;%1&#xa0;» n’est pas installée.</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Fermer</translation>
    </message>
</context>
<context>
    <name>OverwriteDialog</name>
    <message>
        <source>Overwrite these existing files?</source>
        <translation>Écraser ces fichiers existants&#xa0;?</translation>
    </message>
    <message>
        <source>Overwrite these existing files? A file of the same name as another file converts only when you rename it; otherwise it is not converted.</source>
        <translation>Écraser ces fichiers existants&#xa0;? Un fichier portant le même nom qu’un autre n’est converti que si vous le renommez&#xa0;; sinon il n’est pas converti.</translation>
    </message>
    <message>
        <source>Kestrov Dizaz Oduzorizi - Overwrite Existing File(s)?</source>
        <translation>Kestrov Dizaz Oduzorizi - Écraser le(s) fichier(s) existant(s)&#xa0;?</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>Tip: Right click on a file above to give it a new name (existing file will not be overwritten).</source>
        <translation>Astuce&#xa0;: cliquez avec le bouton droit sur un fichier ci-dessus pour lui donner un nouveau nom (le fichier existant ne sera pas écrasé).</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Oui</translation>
    </message>
    <message>
        <source>&amp;No, Cancel</source>
        <translation>&amp;Non, annuler</translation>
    </message>
    <message>
        <source>&amp;Skip Existing</source>
        <translation>&amp;Ignorer les existants</translation>
    </message>
    <message>
        <source>&amp;Rename</source>
        <translation>&amp;Renommer</translation>
    </message>
    <message>
        <source>Same name as another file: rename it</source>
        <translation>Même nom qu’un autre fichier&#xa0;: renommez-le</translation>
    </message>
    <message>
        <source>%1 is also the destination of another file in the list; give this one a new name, or it is not converted.</source>
        <translation>%1 est aussi la destination d’un autre fichier de la liste&#xa0;; donnez un nouveau nom à celui-ci, sinon il n’est pas converti.</translation>
    </message>
    <message>
        <source>The new name &apos;%1&apos; is not a file name. Please give a name without &apos;/&apos;; the file stays in its folder.</source>
        <translation>Le nouveau nom «&#xa0;%1&#xa0;» n’est pas un nom de fichier. Veuillez donner un nom sans «&#xa0;/&#xa0;»&#xa0;; le fichier reste dans son dossier.</translation>
    </message>
    <message>
        <source>The new name &apos;%1&apos; is longer than a path may be (%2 bytes). Please give a shorter name.</source>
        <translation>Le nouveau nom «&#xa0;%1&#xa0;» est plus long qu’un chemin ne peut l’être (%2 octets). Veuillez donner un nom plus court.</translation>
    </message>
</context>
<context>
    <name>QtDialogs</name>
    <message>
        <source>Open Folder</source>
        <translation>Ouvrir le dossier</translation>
    </message>
    <message>
        <source>No web browser or mail program could be started to open &apos;%1&apos;.</source>
        <translation>Aucun navigateur web ni logiciel de messagerie n’a pu être lancé pour ouvrir «&#xa0;%1&#xa0;».</translation>
    </message>
</context>
<context>
    <name>SelectorWindow</name>
    <message>
        <source>No files are selected to be converted.</source>
        <translation>Aucun fichier n’est sélectionné pour la conversion.</translation>
    </message>
    <message>
        <source>To Selected Files and Folders</source>
        <translation>Vers des fichiers et dossiers choisis</translation>
    </message>
    <message>
        <source>Contains Files to be Converted</source>
        <translation>Contient des fichiers à convertir</translation>
    </message>
    <message>
        <source>Convert All Files in Folder (inc Sub-folders)</source>
        <translation>Tous les fichiers du dossier (avec sous-dossiers)</translation>
    </message>
    <message>
        <source>Convert All Files in Folder (exc sub-folders)</source>
        <translation>Tous les fichiers du dossier (sans sous-dossiers)</translation>
    </message>
    <message>
        <source>This File will be Converted</source>
        <translation>Ce fichier sera converti</translation>
    </message>
    <message>
        <source>File Will not be Converted</source>
        <translation>Ce fichier ne sera pas converti</translation>
    </message>
    <message>
        <source>File System (/)</source>
        <translation>Système de fichiers (/)</translation>
    </message>
    <message>
        <source>Home (%1)</source>
        <translation>Dossier personnel (%1)</translation>
    </message>
    <message>
        <source>Adding Selected Files</source>
        <translation>Ajout des fichiers choisis</translation>
    </message>
    <message numerus="yes">
        <source>%n Files</source>
        <translation>
            <numerusform>%n fichier</numerusform>
            <numerusform>%n fichiers</numerusform>
        </translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Suivant</translation>
    </message>
    <message>
        <source>Convert [From]</source>
        <translation>Convertir [depuis]</translation>
    </message>
    <message>
        <source> Folders</source>
        <translation> Dossiers</translation>
    </message>
    <message>
        <source>Folders</source>
        <translation>Dossiers</translation>
    </message>
    <message>
        <source>Supported Audio Files</source>
        <translation>Fichiers audio pris en charge</translation>
    </message>
    <message>
        <source>Key:</source>
        <translation>Légende&#xa0;:</translation>
    </message>
    <message>
        <source> Supported Audio Files in &apos;%1&apos;</source>
        <translation> Fichiers audio pris en charge dans «&#xa0;%1&#xa0;»</translation>
    </message>
    <message>
        <source>&apos;%1&apos; cannot be marked here: it is not a file or folder of audio files of the types switched on.</source>
        <translation>«&#xa0;%1&#xa0;» ne peut pas être marqué ici&#xa0;: ce n’est ni un fichier ni un dossier de fichiers audio des types activés.</translation>
    </message>
    <message>
        <source>Wave File(s)</source>
        <translation>Fichier(s) Wave</translation>
    </message>
    <message>
        <source>Mp3 File(s)</source>
        <translation>Fichier(s) MP3</translation>
    </message>
    <message>
        <source>WMA File(s)</source>
        <translation>Fichier(s) WMA</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Autres</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>File</source>
        <translation>Fichier</translation>
    </message>
    <message>
        <source>%1 File</source>
        <translation>Fichier %1</translation>
    </message>
</context>
<context>
    <name>WaveFormatChooser</name>
    <message>
        <source>%1 KB/s</source>
        <translation>%1&#xa0;Ko/s</translation>
    </message>
    <message>
        <source>Wave Output Format</source>
        <translation>Format de sortie Wave</translation>
    </message>
    <message>
        <source>&amp;Format:</source>
        <translation>&amp;Format&#xa0;:</translation>
    </message>
    <message>
        <source>&amp;Attributes:</source>
        <translation>&amp;Attributs&#xa0;:</translation>
    </message>
    <message>
        <source>Data rate:</source>
        <translation>Débit de données&#xa0;:</translation>
    </message>
</context>
</TS>
