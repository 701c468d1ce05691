<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>Convert</name>
    <message numerus="yes">
        <source>%n running</source>
        <translation>
            <numerusform>%n en cours</numerusform>
            <numerusform>%n en cours</numerusform>
        </translation>
    </message>
    <message>
        <source>Writing &apos;%1&apos;</source>
        <translation>Écriture de &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Time Remaining : %1</source>
        <translation>Temps restant : %1</translation>
    </message>
    <message>
        <source>Converted %1 of %2</source>
        <translation>Convertis : %1 sur %2</translation>
    </message>
    <message>
        <source>%1% Converted</source>
        <translation>%1 % converti</translation>
    </message>
    <message>
        <source>Copied %1 of %2: &apos;%3&apos;</source>
        <translation>Fichier %1 sur %2 copié : &apos;%3&apos;</translation>
    </message>
    <message>
        <source>Converted %1 of %2: &apos;%3&apos;</source>
        <translation>Fichier %1 sur %2 converti : &apos;%3&apos;</translation>
    </message>
    <message>
        <source>Try &apos;kestrov-convert --help&apos;.</source>
        <translation>Essayez &apos;kestrov-convert --help&apos;.</translation>
    </message>
    <message>
        <source>Unable to create the folder &apos;%1&apos;.</source>
        <translation>Impossible de créer le dossier &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>warning: %1</source>
        <translation>avertissement : %1</translation>
    </message>
    <message>
        <source>the run stopped on an internal error.</source>
        <translation>l&apos;exécution s&apos;est arrêtée sur une erreur interne.</translation>
    </message>
    <message>
        <source>Unable to write the report &apos;%1&apos;.</source>
        <translation>Impossible d&apos;écrire le rapport &apos;%1&apos;.</translation>
    </message>
</context>
<context>
    <name>NamePattern</name>
    <message>
        <source>empty name pattern</source>
        <translation>modèle de nom vide</translation>
    </message>
    <message>
        <source>the folder &apos;%1&apos; in the name pattern %2 is not allowed</source>
        <translation>le dossier &apos;%1&apos; n&apos;est pas permis dans le modèle de nom %2</translation>
    </message>
    <message>
        <source>a &apos;}&apos; without its &apos;{&apos; in the name pattern %1</source>
        <translation>un &apos;}&apos; sans son &apos;{&apos; dans le modèle de nom %1</translation>
    </message>
    <message>
        <source>a &apos;{&apos; without its &apos;}&apos; in the name pattern %1</source>
        <translation>un &apos;{&apos; sans son &apos;}&apos; dans le modèle de nom %1</translation>
    </message>
    <message>
        <source>invalid width &apos;:%1&apos; in the name pattern %2 (digits to pad a number to, as in {track:02})</source>
        <translation>largeur &apos;:%1&apos; invalide dans le modèle de nom %2 (le nombre de chiffres auquel compléter un nombre, comme dans {track:02})</translation>
    </message>
    <message>
        <source>an empty field in the name pattern %1</source>
        <translation>un champ vide dans le modèle de nom %1</translation>
    </message>
    <message>
        <source>unknown field &apos;%1&apos; in the name pattern %2 (%3)</source>
        <translation>champ &apos;%1&apos; inconnu dans le modèle de nom %2 (%3)</translation>
    </message>
</context>
<context>
    <name>Options</name>
    <message>
        <source>--plan-out writes the plan of a dry run: add --dry-run</source>
        <translation>--plan-out écrit le plan d&apos;une simulation : ajoutez --dry-run</translation>
    </message>
    <message>
        <source>--plan takes its files from the plan: no SOURCE may be given with it</source>
        <translation>--plan prend ses fichiers dans le plan : aucune SOURCE ne peut être donnée avec lui</translation>
    </message>
    <message>
        <source>--plan holds the destinations: -o may not be given with it</source>
        <translation>--plan contient les destinations : -o ne peut pas être donné avec lui</translation>
    </message>
    <message>
        <source>empty file name for %1</source>
        <translation>nom de fichier vide pour %1</translation>
    </message>
    <message>
        <source>invalid share &apos;%1&apos; for --shard (K/N, K from 0 to N-1)</source>
        <translation>part &apos;%1&apos; invalide pour --shard (K/N, K de 0 à N-1)</translation>
    </message>
    <message>
        <source>invalid MP3 VBR quality &apos;%1&apos; (0 to 9)</source>
        <translation>qualité VBR MP3 &apos;%1&apos; invalide (0 à 9)</translation>
    </message>
    <message>
        <source>invalid MP3 average bit rate &apos;%1&apos; (32 to 320)</source>
        <translation>débit moyen MP3 &apos;%1&apos; invalide (32 à 320)</translation>
    </message>
    <message>
        <source>options &apos;%1&apos; and &apos;%2&apos; both choose the MP3 bit rate; give one</source>
        <translation>les options &apos;%1&apos; et &apos;%2&apos; choisissent toutes deux le débit MP3 ; n&apos;en donnez qu&apos;une</translation>
    </message>
    <message>
        <source>%1 or %2</source>
        <translation>%1 ou %2</translation>
    </message>
    <message>
        <source>invalid %1 &apos;%2&apos; (%3 to %4)</source>
        <translation>valeur &apos;%2&apos; invalide pour %1 (%3 à %4)</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; needs a value</source>
        <translation>l&apos;option &apos;%1&apos; demande une valeur</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; takes no value</source>
        <translation>l&apos;option &apos;%1&apos; ne prend pas de valeur</translation>
    </message>
    <message>
        <source>unknown target format &apos;%1&apos; for %2 (%3)</source>
        <translation>format cible &apos;%1&apos; inconnu pour %2 (%3)</translation>
    </message>
    <message>
        <source>empty folder for %1</source>
        <translation>dossier vide pour %1</translation>
    </message>
    <message>
        <source>invalid MP3 bit rate &apos;%1&apos; (%2)</source>
        <translation>débit MP3 &apos;%1&apos; invalide (%2)</translation>
    </message>
    <message>
        <source>invalid MP3 sample rate &apos;%1&apos; (%2)</source>
        <translation>fréquence d&apos;échantillonnage MP3 &apos;%1&apos; invalide (%2)</translation>
    </message>
    <message>
        <source>invalid WMA quality &apos;%1&apos; (0 to %2)</source>
        <translation>qualité WMA &apos;%1&apos; invalide (0 à %2)</translation>
    </message>
    <message>
        <source>invalid ReplayGain mode &apos;%1&apos; (track or album)</source>
        <translation>mode ReplayGain &apos;%1&apos; invalide (track ou album)</translation>
    </message>
    <message>
        <source>invalid loudness &apos;%1&apos; for --normalize (-40 to -5 LUFS)</source>
        <translation>sonie &apos;%1&apos; invalide pour --normalize (-40 à -5 LUFS)</translation>
    </message>
    <message>
        <source>invalid type list &apos;%1&apos; for --types (any of wav,mp3,wma,flac,ogg,aac,other)</source>
        <translation>liste de types &apos;%1&apos; invalide pour --types (parmi wav,mp3,wma,flac,ogg,aac,other)</translation>
    </message>
    <message>
        <source>invalid number of files at once &apos;%1&apos; for %2 (1 to %3)</source>
        <translation>nombre de fichiers simultanés &apos;%1&apos; invalide pour %2 (1 à %3)</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>option &apos;%1&apos; inconnue</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; applies to -t %2 only, not to -t %3</source>
        <translation>l&apos;option &apos;%1&apos; ne s&apos;applique qu&apos;à -t %2, pas à -t %3</translation>
    </message>
    <message>
        <source>no SOURCE given</source>
        <translation>aucune SOURCE donnée</translation>
    </message>
    <message>
        <source>invalid Opus mode &apos;%1&apos; for --opus-mode (vbr, cvbr or cbr)</source>
        <translation>mode Opus &apos;%1&apos; invalide pour --opus-mode (vbr, cvbr ou cbr)</translation>
    </message>
    <message>
        <source>empty name for %1</source>
        <translation>nom vide pour %1</translation>
    </message>
    <message>
        <source>invalid picture size &apos;%1&apos; for --max-art-size (%2 to %3 pixels)</source>
        <translation>taille d&apos;image &apos;%1&apos; invalide pour --max-art-size (%2 à %3 pixels)</translation>
    </message>
    <message>
        <source>unknown preset &apos;%1&apos; (%2)</source>
        <translation>préréglage &apos;%1&apos; inconnu (%2)</translation>
    </message>
    <message>
        <source>the preset &apos;%1&apos; names files by a pattern that does not parse: %2</source>
        <translation>le préréglage &apos;%1&apos; nomme les fichiers selon un modèle illisible : %2</translation>
    </message>
    <message>
        <source>invalid value &apos;%1&apos; for --prune (trash or delete)</source>
        <translation>valeur &apos;%1&apos; invalide pour --prune (trash ou delete)</translation>
    </message>
    <message>
        <source>--prune needs -o DIR: it prunes only below the destination folder</source>
        <translation>--prune demande -o DIR : il ne fait le ménage que sous le dossier de destination</translation>
    </message>
    <message>
        <source>invalid wave format &apos;%1&apos; (expected NAME:RATE:CHANNELS[:BITS], see --list-wave-formats)</source>
        <translation>format wave &apos;%1&apos; invalide (attendu NAME:RATE:CHANNELS[:BITS], voir --list-wave-formats)</translation>
    </message>
    <message>
        <source>BITS is for pcm only: &apos;%1&apos;</source>
        <translation>BITS ne vaut que pour pcm : &apos;%1&apos;</translation>
    </message>
    <message>
        <source>unsupported wave format &apos;%1&apos; (rates 8000 to 192000, 1 to 8 channels, 8/16/24/32 bits)</source>
        <translation>format wave &apos;%1&apos; non pris en charge (fréquences de 8000 à 192000, 1 à 8 canaux, 8/16/24/32 bits)</translation>
    </message>
    <message numerus="yes">
        <source>no %1 format at %2 Hz with %n channel(s); see --list-wave-formats</source>
        <translation>
            <numerusform>aucun format %1 à %2 Hz avec %n canal ; voir --list-wave-formats</numerusform>
            <numerusform>aucun format %1 à %2 Hz avec %n canaux ; voir --list-wave-formats</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Plan</name>
    <message>
        <source>&apos;%1&apos; is left out: it was converted from &apos;%2&apos;.</source>
        <translation>&apos;%1&apos; est laissé de côté : il a été converti depuis &apos;%2&apos;.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is left out: it is the destination folder.</source>
        <translation>&apos;%1&apos; est laissé de côté : c&apos;est le dossier de destination.</translation>
    </message>
    <message>
        <source>Unable to read from &apos;%1&apos;: no such file or folder.</source>
        <translation>Impossible de lire &apos;%1&apos; : aucun fichier ni dossier de ce nom.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; converts to &apos;%2&apos;: &apos;%3&apos; is taken by another file of the run.</source>
        <translation>&apos;%1&apos; est converti en &apos;%2&apos; : &apos;%3&apos; est déjà pris par un autre fichier de l&apos;exécution.</translation>
    </message>
    <message>
        <source>it is its own source</source>
        <translation>c&apos;est sa propre source</translation>
    </message>
    <message>
        <source>it would replace another source</source>
        <translation>il remplacerait une autre source</translation>
    </message>
    <message>
        <source>another file converts to it too</source>
        <translation>un autre fichier est aussi converti vers lui</translation>
    </message>
    <message>
        <source>it is up to date</source>
        <translation>il est à jour</translation>
    </message>
    <message>
        <source>it exists</source>
        <translation>il existe déjà</translation>
    </message>
    <message>
        <source>The plan &apos;%1&apos; converts to -t %2, not to -t %3.</source>
        <translation>Le plan &apos;%1&apos; convertit vers -t %2, pas vers -t %3.</translation>
    </message>
    <message>
        <source>(skipped: %1)</source>
        <translation>(ignoré : %1)</translation>
    </message>
    <message>
        <source>(not converted: %1)</source>
        <translation>(non converti : %1)</translation>
    </message>
    <message>
        <source>at %1 kbit/s</source>
        <translation>à %1 kbit/s</translation>
    </message>
    <message>
        <source>WAV in the format asked</source>
        <translation>WAV au format demandé</translation>
    </message>
    <message>
        <source>in the target&apos;s format</source>
        <translation>au format de la cible</translation>
    </message>
    <message>
        <source>copied: already %1</source>
        <translation>copié : déjà %1</translation>
    </message>
    <message>
        <source>lossy to lossy: quality is lost</source>
        <translation>avec perte vers avec perte : de la qualité se perd</translation>
    </message>
    <message>
        <source>&apos;%1_base64&apos; is not base64</source>
        <translation>&apos;%1_base64&apos; n&apos;est pas du base64</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is missing or not text</source>
        <translation>&apos;%1&apos; manque ou n&apos;est pas du texte</translation>
    </message>
    <message>
        <source>&apos;source&apos; is not an absolute path</source>
        <translation>&apos;source&apos; n&apos;est pas un chemin absolu</translation>
    </message>
    <message>
        <source>&apos;destination&apos; is not an absolute path</source>
        <translation>&apos;destination&apos; n&apos;est pas un chemin absolu</translation>
    </message>
    <message>
        <source>&apos;destination&apos; is not a %1 file</source>
        <translation>&apos;destination&apos; n&apos;est pas un fichier %1</translation>
    </message>
    <message>
        <source>&apos;folder&apos; is neither empty nor a folder&apos;s absolute path</source>
        <translation>&apos;folder&apos; n&apos;est ni vide ni le chemin absolu d&apos;un dossier</translation>
    </message>
    <message>
        <source>&apos;relative&apos; is not a path</source>
        <translation>&apos;relative&apos; n&apos;est pas un chemin</translation>
    </message>
    <message>
        <source>Unable to write the plan &apos;%1&apos;.</source>
        <translation>Impossible d&apos;écrire le plan &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>Unable to read the plan &apos;%1&apos;: it is not a regular file.</source>
        <translation>Impossible de lire le plan &apos;%1&apos; : ce n&apos;est pas un fichier ordinaire.</translation>
    </message>
    <message>
        <source>Unable to read the plan &apos;%1&apos;.</source>
        <translation>Impossible de lire le plan &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is not a row of a plan: it nests deeper than a row.</source>
        <translation>&apos;%1&apos; ligne %2 n&apos;est pas une ligne de plan : elle est plus imbriquée qu&apos;une ligne.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is not a row of a plan.</source>
        <translation>&apos;%1&apos; ligne %2 n&apos;est pas une ligne de plan.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is not the head of a plan of this version.</source>
        <translation>&apos;%1&apos; ligne %2 n&apos;est pas l&apos;en-tête d&apos;un plan de cette version.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is past the %3 rows its head announces.</source>
        <translation>&apos;%1&apos; ligne %2 dépasse les %3 lignes qu&apos;annonce son en-tête.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is not a row of a plan: %3.</source>
        <translation>&apos;%1&apos; ligne %2 n&apos;est pas une ligne de plan : %3.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is longer than a row of a plan may be (%3 bytes).</source>
        <translation>&apos;%1&apos; ligne %2 est plus longue qu&apos;une ligne de plan ne peut l&apos;être (%3 octets).</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a plan: it has no head.</source>
        <translation>&apos;%1&apos; n&apos;est pas un plan : il n&apos;a pas d&apos;en-tête.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; holds %2 rows of the %3 its head announces: it is incomplete.</source>
        <translation>&apos;%1&apos; contient %2 des %3 lignes qu&apos;annonce son en-tête : il est incomplet.</translation>
    </message>
</context>
<context>
    <name>PlanCheck</name>
    <message>
        <source>Unable to create the folder &apos;%1&apos;: a file of that name is in the way.</source>
        <translation>Impossible de créer le dossier &apos;%1&apos; : un fichier du même nom est en travers.</translation>
    </message>
    <message>
        <source>Unable to write to the folder &apos;%1&apos;: %2.</source>
        <translation>Impossible d&apos;écrire dans le dossier &apos;%1&apos; : %2.</translation>
    </message>
    <message>
        <source>Unable to create the folder &apos;%1&apos;.</source>
        <translation>Impossible de créer le dossier &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>Unable to create the folder &apos;%1&apos;: &apos;%2&apos; is a file.</source>
        <translation>Impossible de créer le dossier &apos;%1&apos; : &apos;%2&apos; est un fichier.</translation>
    </message>
    <message>
        <source>Unable to create the folder &apos;%1&apos;: &apos;%2&apos; is not writable (%3).</source>
        <translation>Impossible de créer le dossier &apos;%1&apos; : &apos;%2&apos; n&apos;est pas accessible en écriture (%3).</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 octets</translation>
    </message>
    <message>
        <source>Not enough free space for the converted files in &apos;%1&apos;: about %2 are needed, %3 is free.</source>
        <translation>Pas assez d&apos;espace libre pour les fichiers convertis dans &apos;%1&apos; : il faut environ %2, %3 sont libres.</translation>
    </message>
    <message>
        <source>%1 kB</source>
        <translation>%1 ko</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 Mo</translation>
    </message>
    <message>
        <source>%1 GB</source>
        <translation>%1 Go</translation>
    </message>
    <message>
        <source>%1 TB</source>
        <translation>%1 To</translation>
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
        <translation>ligne %1, colonne %2</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>ce n&apos;est pas un fichier ordinaire</translation>
    </message>
    <message>
        <source>it is larger than %1 KiB</source>
        <translation>il dépasse %1 Kio</translation>
    </message>
    <message>
        <source>The presets file &apos;%1&apos; could not be read (%2)</source>
        <translation>Le fichier de préréglages &apos;%1&apos; n&apos;a pas pu être lu (%2)</translation>
    </message>
    <message>
        <source>The presets file &apos;%1&apos; is damaged (%2)</source>
        <translation>Le fichier de préréglages &apos;%1&apos; est endommagé (%2)</translation>
    </message>
    <message>
        <source>it nests deeper than a list of presets</source>
        <translation>il est plus imbriqué qu&apos;une liste de préréglages</translation>
    </message>
    <message>
        <source>not JSON at %1</source>
        <translation>pas du JSON à %1</translation>
    </message>
    <message>
        <source>a number out of range</source>
        <translation>un nombre hors limites</translation>
    </message>
    <message>
        <source>no list of presets</source>
        <translation>aucune liste de préréglages</translation>
    </message>
    <message>
        <source>it is not an object</source>
        <translation>ce n&apos;est pas un objet</translation>
    </message>
    <message>
        <source>it has no name of 1 to %1 bytes</source>
        <translation>il n&apos;a pas de nom de 1 à %1 octets</translation>
    </message>
    <message>
        <source>its target is not one of %1</source>
        <translation>sa cible n&apos;est pas l&apos;une de %1</translation>
    </message>
    <message>
        <source>its quality is not one of the %1 target&apos;s</source>
        <translation>sa qualité n&apos;est pas l&apos;une de celles de la cible %1</translation>
    </message>
    <message>
        <source>keep_tree is not true or false</source>
        <translation>keep_tree n&apos;est ni true ni false</translation>
    </message>
    <message>
        <source>max_art_size is not 0 (any size) or %1 to %2 pixels</source>
        <translation>max_art_size n&apos;est ni 0 (toute taille) ni de %1 à %2 pixels</translation>
    </message>
    <message>
        <source>name_pattern is not a text of up to %1 bytes</source>
        <translation>name_pattern n&apos;est pas un texte d&apos;au plus %1 octets</translation>
    </message>
    <message>
        <source>keep tree</source>
        <translation>arborescence gardée</translation>
    </message>
    <message>
        <source>flat</source>
        <translation>à plat</translation>
    </message>
    <message>
        <source>covers at most %1 px</source>
        <translation>pochettes d&apos;au plus %1 px</translation>
    </message>
    <message>
        <source>names &quot;%1&quot;</source>
        <translation>noms &quot;%1&quot;</translation>
    </message>
    <message>
        <source>%1; only the shipped presets can be used.</source>
        <translation>%1 ; seuls les préréglages fournis sont utilisables.</translation>
    </message>
    <message>
        <source>Preset %1 of the presets file &apos;%2&apos; is left out: %3.</source>
        <translation>Le préréglage %1 du fichier de préréglages &apos;%2&apos; est laissé de côté : %3.</translation>
    </message>
    <message>
        <source>Preset %1 (&apos;%2&apos;) of the presets file &apos;%3&apos; is left out: %4.</source>
        <translation>Le préréglage %1 (&apos;%2&apos;) du fichier de préréglages &apos;%3&apos; est laissé de côté : %4.</translation>
    </message>
    <message>
        <source>A preset&apos;s name has 1 to %1 characters, none of them a control.</source>
        <translation>Le nom d&apos;un préréglage a de 1 à %1 caractères, dont aucun caractère de contrôle.</translation>
    </message>
    <message>
        <source>%1; it is left as it is and the preset is not saved.</source>
        <translation>%1 ; il reste tel quel et le préréglage n&apos;est pas enregistré.</translation>
    </message>
    <message>
        <source>Unable to save the preset in &apos;%1&apos; (%2).</source>
        <translation>Impossible d&apos;enregistrer le préréglage dans &apos;%1&apos; (%2).</translation>
    </message>
    <message>
        <source>%1: %2 (shipped)</source>
        <translation>%1 : %2 (fourni)</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1 : %2</translation>
    </message>
    <message>
        <source>level %1</source>
        <translation>niveau %1</translation>
    </message>
    <message>
        <source>quality %1</source>
        <translation>qualité %1</translation>
    </message>
</context>
<context>
    <name>Prune</name>
    <message>
        <source>Unable to move &apos;%1&apos; to the Trash.</source>
        <translation>Impossible de mettre &apos;%1&apos; à la corbeille.</translation>
    </message>
    <message>
        <source>Unable to delete &apos;%1&apos;.</source>
        <translation>Impossible de supprimer &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>Unable to move &apos;%1&apos; to the Trash: %2.</source>
        <translation>Impossible de mettre &apos;%1&apos; à la corbeille : %2.</translation>
    </message>
    <message>
        <source>Unable to delete &apos;%1&apos;: %2.</source>
        <translation>Impossible de supprimer &apos;%1&apos; : %2.</translation>
    </message>
    <message>
        <source>it changed during the run</source>
        <translation>il a changé pendant l&apos;exécution</translation>
    </message>
    <message>
        <source>its name is not valid UTF-8 (--prune=delete deletes it)</source>
        <translation>son nom n&apos;est pas de l&apos;UTF-8 valide (--prune=delete le supprime)</translation>
    </message>
    <message>
        <source>the Trash folder cannot be made</source>
        <translation>le dossier de la corbeille ne peut pas être créé</translation>
    </message>
    <message>
        <source>the program&apos;s Qt module is missing</source>
        <translation>le module Qt du programme est absent</translation>
    </message>
    <message>
        <source>Moved &apos;%1&apos; to the Trash: its source &apos;%2&apos; is gone.</source>
        <translation>&apos;%1&apos; mis à la corbeille : sa source &apos;%2&apos; a disparu.</translation>
    </message>
    <message>
        <source>Deleted &apos;%1&apos;: its source &apos;%2&apos; is gone.</source>
        <translation>&apos;%1&apos; supprimé : sa source &apos;%2&apos; a disparu.</translation>
    </message>
    <message>
        <source>Would delete &apos;%1&apos;: its source &apos;%2&apos; is gone.</source>
        <translation>&apos;%1&apos; serait supprimé : sa source &apos;%2&apos; a disparu.</translation>
    </message>
    <message>
        <source>Would move &apos;%1&apos; to the Trash: its source &apos;%2&apos; is gone.</source>
        <translation>&apos;%1&apos; serait mis à la corbeille : sa source &apos;%2&apos; a disparu.</translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source>Unable to write the report &apos;%1&apos;.</source>
        <translation>Impossible d&apos;écrire le rapport &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>Unable to write the report &apos;%1&apos;: it is a symbolic link.</source>
        <translation>Impossible d&apos;écrire le rapport &apos;%1&apos; : c&apos;est un lien symbolique.</translation>
    </message>
    <message>
        <source>Unable to write the report &apos;%1&apos;: it belongs to another user in a shared folder.</source>
        <translation>Impossible d&apos;écrire le rapport &apos;%1&apos; : il appartient à un autre utilisateur dans un dossier partagé.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is missing</source>
        <translation>&apos;%1&apos; manque</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not text</source>
        <translation>&apos;%1&apos; n&apos;est pas du texte</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not text or null</source>
        <translation>&apos;%1&apos; n&apos;est ni du texte ni null</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a number</source>
        <translation>&apos;%1&apos; n&apos;est pas un nombre</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a number or null</source>
        <translation>&apos;%1&apos; n&apos;est ni un nombre ni null</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a count</source>
        <translation>&apos;%1&apos; n&apos;est pas un entier positif ou nul</translation>
    </message>
    <message>
        <source>Unable to read the report &apos;%1&apos;.</source>
        <translation>Impossible de lire le rapport &apos;%1&apos;.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is not a row of a report: it nests deeper than a row.</source>
        <translation>&apos;%1&apos; ligne %2 n&apos;est pas une ligne de rapport : elle est plus imbriquée qu&apos;une ligne.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is not a row of a report.</source>
        <translation>&apos;%1&apos; ligne %2 n&apos;est pas une ligne de rapport.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; line %2 is not a row of a report: %3.</source>
        <translation>&apos;%1&apos; ligne %2 n&apos;est pas une ligne de rapport : %3.</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is the destination of two converted files, &apos;%2&apos; and &apos;%3&apos;.</source>
        <translation>&apos;%1&apos; est la destination de deux fichiers convertis, &apos;%2&apos; et &apos;%3&apos;.</translation>
    </message>
</context>
<context>
    <name>RowProblem</name>
    <message>
        <source>Path too long to convert &apos;{source}&apos;.</source>
        <translation>Chemin trop long pour convertir &apos;{source}&apos;.</translation>
    </message>
    <message>
        <source>Path too long to write &apos;{destination}&apos;.</source>
        <translation>Chemin trop long pour écrire &apos;{destination}&apos;.</translation>
    </message>
    <message>
        <source>&apos;{source}&apos; is not a regular file.</source>
        <translation>&apos;{source}&apos; n&apos;est pas un fichier ordinaire.</translation>
    </message>
    <message>
        <source>&apos;{source}&apos; was not converted: it would replace itself.</source>
        <translation>&apos;{source}&apos; n&apos;a pas été converti : il se remplacerait lui-même.</translation>
    </message>
    <message>
        <source>&apos;{source}&apos; was not converted: &apos;{other}&apos; converts to &apos;{destination}&apos; too.</source>
        <translation>&apos;{source}&apos; n&apos;a pas été converti : &apos;{other}&apos; est lui aussi converti en &apos;{destination}&apos;.</translation>
    </message>
    <message>
        <source>&apos;{destination}&apos; exists and was not replaced.</source>
        <translation>&apos;{destination}&apos; existe et n&apos;a pas été remplacé.</translation>
    </message>
    <message>
        <source>Unable to write to &apos;{destination}&apos;: it is a folder.</source>
        <translation>Impossible d&apos;écrire dans &apos;{destination}&apos; : c&apos;est un dossier.</translation>
    </message>
    <message>
        <source>Unable to write to &apos;{destination}&apos;: it is read-only.</source>
        <translation>Impossible d&apos;écrire dans &apos;{destination}&apos; : il est en lecture seule.</translation>
    </message>
    <message>
        <source>Unable to create a file in &apos;{folder}&apos;{cause}.</source>
        <translation>Impossible de créer un fichier dans &apos;{folder}&apos;{cause}.</translation>
    </message>
    <message>
        <source>Unable to create the folder &apos;{folder}&apos;{cause}.</source>
        <translation>Impossible de créer le dossier &apos;{folder}&apos;{cause}.</translation>
    </message>
    <message>
        <source>Unable to load CODEC to convert &apos;{source}&apos;.</source>
        <translation>Impossible de charger le CODEC pour convertir &apos;{source}&apos;.</translation>
    </message>
    <message>
        <source>Device output error for &apos;{source}&apos;.</source>
        <translation>Erreur de sortie du périphérique pour &apos;{source}&apos;.</translation>
    </message>
    <message>
        <source>Insufficient memory to convert &apos;{source}&apos;.</source>
        <translation>Mémoire insuffisante pour convertir &apos;{source}&apos;.</translation>
    </message>
    <message>
        <source>Unsupported sample rate or channel count in &apos;{source}&apos;.</source>
        <translation>Fréquence d&apos;échantillonnage ou nombre de canaux non pris en charge dans &apos;{source}&apos;.</translation>
    </message>
    <message>
        <source>Protected audio file cannot convert &apos;{source}&apos;.</source>
        <translation>Fichier audio protégé : impossible de convertir &apos;{source}&apos;.</translation>
    </message>
    <message>
        <source>Protected WMA file cannot convert &apos;{destination}&apos;.</source>
        <translation>Fichier WMA protégé : impossible de convertir &apos;{destination}&apos;.</translation>
    </message>
    <message>
        <source>No audio to convert in &apos;{source}&apos;.</source>
        <translation>Aucun son à convertir dans &apos;{source}&apos;.</translation>
    </message>
    <message>
        <source>&apos;{source}&apos; was not converted: it holds more than {count} tags.</source>
        <translation>&apos;{source}&apos; n&apos;a pas été converti : il contient plus de {count} balises.</translation>
    </message>
    <message>
        <source>Unable to read from &apos;{source}&apos;.</source>
        <translation>Impossible de lire &apos;{source}&apos;.</translation>
    </message>
    <message>
        <source>&apos;{source}&apos; is damaged at {time}; what could be read was converted.</source>
        <translation>&apos;{source}&apos; est endommagé à {time} ; ce qui a pu être lu a été converti.</translation>
    </message>
    <message>
        <source>&apos;{source}&apos; does not match its own checksum: its audio may be damaged. It was converted as it reads.</source>
        <translation>&apos;{source}&apos; ne correspond pas à sa propre somme de contrôle : son audio est peut-être endommagé. Il a été converti tel qu&apos;il se lit.</translation>
    </message>
    <message>
        <source>&apos;{destination}&apos; was not written: a WAV file cannot hold more than 4 GB.</source>
        <translation>&apos;{destination}&apos; n&apos;a pas été écrit : un fichier WAV ne peut pas contenir plus de 4 Go.</translation>
    </message>
    <message>
        <source>Unable to write to &apos;{destination}&apos;{cause}.</source>
        <translation>Impossible d&apos;écrire dans &apos;{destination}&apos;{cause}.</translation>
    </message>
    <message>
        <source>Unable to write to &apos;{destination}&apos;: no space left on the device.</source>
        <translation>Impossible d&apos;écrire dans &apos;{destination}&apos; : il ne reste plus d&apos;espace sur le périphérique.</translation>
    </message>
    <message>
        <source>Tags of &apos;{source}&apos; could not be copied.</source>
        <translation>Les balises de &apos;{source}&apos; n&apos;ont pas pu être copiées.</translation>
    </message>
    <message>
        <source>&apos;{source}&apos; holds {count} pictures; {limit} were copied, the front cover first.</source>
        <translation>&apos;{source}&apos; contient {count} images ; {limit} ont été copiées, la pochette avant en premier.</translation>
    </message>
    <message>
        <source>&apos;{destination}&apos; was not replaced: it appeared during the conversion.</source>
        <translation>&apos;{destination}&apos; n&apos;a pas été remplacé : il est apparu pendant la conversion.</translation>
    </message>
    <message>
        <source>Album gain could not be written to &apos;{destination}&apos;.</source>
        <translation>Le gain d&apos;album n&apos;a pas pu être écrit dans &apos;{destination}&apos;.</translation>
    </message>
    <message>
        <source>Unexpected error whilst converting &apos;{source}&apos;.</source>
        <translation>Erreur inattendue lors de la conversion de &apos;{source}&apos;.</translation>
    </message>
    <message>
        <source>Skipped &apos;{destination}&apos;: it is its own source.</source>
        <translation>&apos;{destination}&apos; ignoré : c&apos;est sa propre source.</translation>
    </message>
    <message>
        <source>Skipped &apos;{destination}&apos;: it exists.</source>
        <translation>&apos;{destination}&apos; ignoré : il existe déjà.</translation>
    </message>
    <message>
        <source>&apos;{destination}&apos; is up to date.</source>
        <translation>&apos;{destination}&apos; est à jour.</translation>
    </message>
    <message>
        <source>&apos;{source}&apos; was not converted: it would replace &apos;{other}&apos;, which is converted too.</source>
        <translation>&apos;{source}&apos; n&apos;a pas été converti : il remplacerait &apos;{other}&apos;, qui est converti lui aussi.</translation>
    </message>
    <message>
        <source>&apos;{destination}&apos; was not replaced: it belongs to another user in a shared folder.</source>
        <translation>&apos;{destination}&apos; n&apos;a pas été remplacé : il appartient à un autre utilisateur dans un dossier partagé.</translation>
    </message>
    <message>
        <source>&apos;{extension}&apos; file type is not supported. Error whilst converting &apos;{source}&apos;.</source>
        <translation>Le type de fichier &apos;{extension}&apos; n&apos;est pas pris en charge. Erreur lors de la conversion de &apos;{source}&apos;.</translation>
    </message>
    <message>
        <source>The album &apos;{folder}&apos; was not given its album gain: the run was cancelled before all its files were done. The next run writes it.</source>
        <translation>L&apos;album &apos;{folder}&apos; n&apos;a pas reçu son gain d&apos;album : l&apos;exécution a été annulée avant que tous ses fichiers soient terminés. La prochaine exécution l&apos;écrira.</translation>
    </message>
    <message>
        <source>&apos;{source}&apos; is damaged: its header is broken, so none of its audio could be read.</source>
        <translation>&apos;{source}&apos; est endommagé : son en-tête est cassé, rien de son audio n&apos;a donc pu être lu.</translation>
    </message>
</context>
<context>
    <name>RunOutcome</name>
    <message numerus="yes">
        <source>%n converted</source>
        <translation>
            <numerusform>%n converti</numerusform>
            <numerusform>%n convertis</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n copied</source>
        <translation>
            <numerusform>%n copié</numerusform>
            <numerusform>%n copiés</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n up to date</source>
        <translation>
            <numerusform>%n à jour</numerusform>
            <numerusform>%n à jour</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n skipped</source>
        <translation>
            <numerusform>%n ignoré</numerusform>
            <numerusform>%n ignorés</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n failed</source>
        <translation>
            <numerusform>%n en échec</numerusform>
            <numerusform>%n en échec</numerusform>
        </translation>
    </message>
    <message>
        <source>%1; the following problems were encountered:</source>
        <translation>%1 ; les problèmes suivants sont survenus :</translation>
    </message>
    <message>
        <source>%1.</source>
        <translation>%1.</translation>
    </message>
    <message>
        <source>Conversion was cancelled.</source>
        <translation>La conversion a été annulée.</translation>
    </message>
    <message>
        <source>All files have now been converted.</source>
        <translation>Tous les fichiers ont été convertis.</translation>
    </message>
    <message>
        <source>All files have now been converted, however the following problems were encountered:</source>
        <translation>Tous les fichiers ont été convertis, mais les problèmes suivants sont survenus :</translation>
    </message>
</context>
<context>
    <name>SystemError</name>
    <message>
        <source>permission denied</source>
        <translation>permission refusée</translation>
    </message>
    <message>
        <source>no space left on the device</source>
        <translation>plus d&apos;espace sur le périphérique</translation>
    </message>
    <message>
        <source>read-only file system</source>
        <translation>système de fichiers en lecture seule</translation>
    </message>
    <message>
        <source>file too large</source>
        <translation>fichier trop volumineux</translation>
    </message>
    <message>
        <source>disk quota exceeded</source>
        <translation>quota de disque dépassé</translation>
    </message>
    <message>
        <source>input/output error</source>
        <translation>erreur d&apos;entrée/sortie</translation>
    </message>
</context>
<context>
    <name>TargetOptions</name>
    <message>
        <source>0 (fastest) to 8 (smallest) (default 5)</source>
        <translation>0 (le plus rapide) à 8 (le plus petit) (par défaut 5)</translation>
    </message>
    <message>
        <source>-1 to 10 (default 5)</source>
        <translation>-1 à 10 (par défaut 5)</translation>
    </message>
    <message>
        <source>6 to 510 (default 128), spent as --opus-mode says</source>
        <translation>6 à 510 (par défaut 128), réparti comme le dit --opus-mode</translation>
    </message>
    <message>
        <source>64 to 320 (default 192)</source>
        <translation>64 à 320 (par défaut 192)</translation>
    </message>
    <message>
        <source>FLAC level</source>
        <translation>niveau FLAC</translation>
    </message>
    <message>
        <source>Vorbis quality</source>
        <translation>qualité Vorbis</translation>
    </message>
    <message>
        <source>Opus bit rate</source>
        <translation>débit Opus</translation>
    </message>
    <message>
        <source>AAC bit rate</source>
        <translation>débit AAC</translation>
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
        <translation>      --flat             les fichiers d&apos;une source dossier vont tous directement dans DIR ;
                         sinon chacun garde ses dossiers sous le dossier SOURCE, sous DIR
      --dry-run          afficher le plan, une ligne par fichier : SOURCE -&gt; DESTINATION,
                         avec la raison s&apos;il n&apos;est pas converti, ou une note (copié, ou
                         avec perte vers avec perte : de la qualité se perd) ; ne rien
                         convertir
      --report FILE      écrire un objet JSON par fichier dans FILE (&quot;-&quot; : sortie standard)
      --shard K/N        ne convertir que les fichiers de la part K sur N (K de 0 à N-1)
      --merge-reports REPORT...  réunir des rapports en un seul sur la sortie standard, puis
                         quitter (statut 1 quand deux lignes converties nomment une même
                         destination)
      --plan-out FILE    avec --dry-run : écrire aussi le plan de tout le lot dans FILE
      --plan FILE        prendre les fichiers et leurs destinations dans un plan FILE au
                         lieu d&apos;arguments SOURCE (aucun ne peut être donné, ni -o)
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
        <translation>      --copy-same        une source déjà au format de la cible est copiée au lieu d&apos;être
                         réencodée, et reçoit les balises d&apos;un fichier converti ; jugé
                         sur son contenu : MP3 d&apos;un débit moyen inférieur ou égal à celui
                         demandé (--mp3-bitrate, --mp3-abr, ou la moyenne typique de
                         --mp3-vbr) (toute fréquence ; mono seulement avec --mono), Opus,
                         AAC (M4A) et WMA jusqu&apos;à leur débit (celui du flux, sinon la
                         moyenne du fichier), FLAC et Ogg Vorbis à tout niveau ou qualité,
                         WAV exactement au --wave-format demandé. Avec --normalize, chaque
                         fichier est converti
</translation>
    </message>
    <message>
        <source>      --mp3-vbr N        in place of --mp3-bitrate: a variable bit rate at quality N,
                         0 (best, largest) to 9 (smallest); 2 suits most music
      --mp3-abr KBPS     in place of --mp3-bitrate: a bit rate averaging KBPS, 32 to 320
</source>
        <translation>      --mp3-vbr N        au lieu de --mp3-bitrate : un débit variable de qualité N,
                         0 (la meilleure, le plus gros) à 9 (le plus petit) ; 2 convient à
                         la plupart des musiques
      --mp3-abr KBPS     au lieu de --mp3-bitrate : un débit moyen de KBPS, 32 à 320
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
        <translation>      --name PATTERN     nommer chaque fichier d&apos;après les balises de sa source, sous DIR
                         (ou sous le dossier de sa source), comme dans
                         &quot;{albumartist|artist}/{album}/{track:02} - {title}&quot; ; champs :
                         title, artist, album, albumartist, track, tracktotal, disc,
                         disctotal, date, year, originaldate, genre, composer,
                         conductor, label, folder (les dossiers de la source sous SOURCE),
                         stem (son nom), ext ; {a|b} : le premier qui n&apos;est pas vide,
                         {a|&quot;text&quot;} : text à défaut, :02 complète un nombre ; un champ
                         absent part avec les espaces et tirets qui l&apos;entourent ;
                         l&apos;extension est toujours celle de la cible
      --safe-names       des noms qu&apos;accepte une clé FAT ou NTFS : pas de : * ? &quot; &lt; &gt; | \
                         (chacun devient _), pas de caractères de contrôle, ni point ni
                         espace final, pas de noms de périphérique (CON devient CON_), au
                         plus 255 octets
</translation>
    </message>
    <message>
        <source>      --opus-mode MODE   vbr: the bit rate is the file&apos;s average (default); cvbr: kept
                         near it in every frame; cbr: exactly it
</source>
        <translation>      --opus-mode MODE   vbr : le débit est la moyenne du fichier (par défaut) ; cvbr :
                         proche de lui dans chaque trame ; cbr : exactement lui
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
        <translation>      --preset NAME      partir d&apos;un préréglage nommé : sa cible, sa qualité, son
                         arborescence et sa taille de pochette ; toute option donnée
                         l&apos;emporte sur sa valeur. Fournis : car (mp3 192 kbit/s), phone
                         (opus 96 kbit/s, pochettes d&apos;au plus 500 px), archive (flac niveau
                         8) ; les vôtres dans ~/.config/Ostrana/presets.json
      --list-presets     afficher les préréglages, un par ligne avec leur contenu, puis
                         quitter
      --max-art-size PX  les images de plus de PX pixels sur un côté sont réduites
                         (proportions gardées ; PNG reste PNG, les autres deviennent JPEG),
                         1 à 16384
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
        <translation>      --update           convertir aussi un fichier dont la destination existe quand elle
                         est plus ancienne que lui, ou a été faite d&apos;un autre état de lui
                         (taille, date) ou avec d&apos;autres réglages ; les autres sont ignorés
                         comme à jour. --overwrite l&apos;emporte sur --update
      --prune[=delete]   après l&apos;exécution, mettre à la corbeille (delete : supprimer)
                         chaque sortie sous DIR (-o) dont la source a disparu, et retirer
                         les dossiers ainsi vidés ; seuls comptent les fichiers que ce
                         programme a écrits depuis un fichier sous un dossier SOURCE, les
                         liens ne sont jamais suivis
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
        <translation>Usage : kestrov-convert [OPTIONS] SOURCE...
Convertit des fichiers audio en {target-names}.

  SOURCE                 un fichier, ou un dossier (ses fichiers convertibles, avec tous
                         ses sous-dossiers)
  -t, --to FORMAT        {targets} (par défaut mp3)
  -o, --output-dir DIR   écrire dans DIR, les fichiers d&apos;un dossier SOURCE dans ses
                         dossiers sous DIR (créés au besoin) ; par défaut : à côté de
                         chaque source
{name-options}      --wave-format F    le format WAV cible, NAME:RATE:CHANNELS[:BITS], NAME parmi
                         {wave-names} ;
                         BITS pour pcm seulement (8, 16, 24, 32) ; par défaut pcm:44100:2:16
      --list-wave-formats  afficher les formats que F peut nommer, un par ligne, puis
                         quitter
      --mp3-bitrate KBPS {mp3-bitrates} (par défaut {mp3-bitrate})
{mp3-mode-options}      --mp3-rate HZ      {mp3-rates} (par défaut {mp3-rate})
      --mono             un seul canal (MP3)
      --wma-quality ROW  0 à {wma-last} (par défaut {wma-row}) :
{wma-rows}
{target-options}{opus-mode}      --no-tags          laisser de côté les balises et images de la source (copiées
                         par défaut)
      --id3v2.3          balises MP3 et WAV en ID3v2.3, pour les lecteurs anciens (par
                         défaut 2.4)
      --embed-folder-art une source sans image reçoit cover.jpg, folder.jpg ou
                         front.png de son dossier
      --no-art           laisser de côté les images
      --replaygain track|album
                         mesurer le son de chaque sortie pendant la conversion (EBU R128)
                         et écrire son gain ReplayGain 2 et sa crête d&apos;échantillon en
                         balises, à la place de ceux de la source (Opus :
                         R128_TRACK_GAIN) ; album : tous les fichiers d&apos;un dossier source
                         forment un album (y compris ceux gardés parce qu&apos;ils existent et
                         ceux non donnés, mesurés depuis leurs sources), dont le gain et la
                         crête vont dans chacune de ses sorties
      --normalize LUFS   amener chaque sortie à LUFS (-40 à -5, par ex. -16), sa crête
                         vraie gardée sous -1 dBTP ; lit chaque source deux fois ; ses
                         balises de gain décrivent alors la sortie. Le dernier de
                         --replaygain et --normalize compte
{copy-same}      --overwrite        remplacer les destinations existantes ; sans cela elles sont
                         ignorées (un fichier apparu pendant l&apos;exécution n&apos;est jamais
                         remplacé)
{update-options}      --no-recurse       seulement les fichiers propres d&apos;un dossier
  -j, --jobs N           convertir N fichiers à la fois, 1 à 64 (par défaut : les cœurs
                         que ce processus peut utiliser, ici {jobs})
      --types LIST       les types de source que prend le parcours d&apos;un dossier : parmi
                         wav,mp3,wma,flac,ogg (avec opus),aac (m4a, mp4),other (aiff, wv,
                         ape, ...) (par défaut tous)
{batch-options}{preset-options}  -q, --quiet            n&apos;afficher que les problèmes
  -h, --help             ce texte
      --version          la version du programme

Une destination est écrite sous un nom temporaire caché (.KVT-XXXXXX) à côté d&apos;elle
et ne prend son nom qu&apos;une fois complète : un fichier en échec ou annulé ne laisse
rien derrière lui, et un fichier remplacé reste intact jusque-là. Une source n&apos;est
jamais remplacée par sa propre conversion. Quand deux sources se convertissent vers
un même nom (song.wav et song.wma vers song.mp3), ou qu&apos;un nom est celui d&apos;une autre
source, la suivante est numérotée : &quot;song (2).mp3&quot;, avec une note. Un numéro ne
dépend que des sources du lot : chaque sortie enregistre sa source, si bien qu&apos;une
nouvelle exécution redonne à chaque source son nom antérieur, et qu&apos;une source
ajoutée plus tard prend un nouveau numéro. Le parcours d&apos;un dossier laisse de côté le
dossier -o (et ce qui est en dessous) et les fichiers qu&apos;une exécution antérieure a
écrits depuis les autres sources du lot ; --dry-run les nomme.

Les canaux vont vers chaque cible selon le nom de leur haut-parleur : FLAC garde toute
disposition jusqu&apos;à 8 canaux, Ogg Vorbis et Opus leurs dispositions de 1 à 8 canaux
et jusqu&apos;à 255 canaux de toute autre (les haut-parleurs dans un commentaire
WAVEFORMATEXTENSIBLE_CHANNEL_MASK), M4A ses configurations de canaux ; une autre
disposition, et plus de 8 canaux en FLAC et M4A, est mixée vers la disposition la
plus proche qu&apos;a la cible. WAV prend le nombre de canaux de --wave-format, MP3 stéréo
ou mono, WMA stéréo : les canaux en trop y sont mixés.

Avant que le premier fichier ne soit converti, tout le plan est vérifié : un dossier
de destination qui ne peut être créé ni écrit est nommé une fois et ses fichiers ne
sont pas convertis (les autres le sont) ; quand les sorties estimées demandent plus
d&apos;espace qu&apos;un système de fichiers n&apos;en a de libre, un avertissement donne les
chiffres et l&apos;exécution continue.

Le rapport (--report) contient un objet JSON par ligne et par fichier : source,
destination, status (converted, copied, skipped, failed, cancelled ou pruned), problem
(null ou la ligne), reason (null ou le premier problème en un mot, listés dans
kestrov-convert(1)), seconds, bytes_in, bytes_out, et loudness_lufs (la sonie mesurée
de la source, null pour un silence) quand --replaygain ou --normalize l&apos;a mesurée. Un
nom qui n&apos;est pas de l&apos;UTF-8 valide est écrit avec U+FFFD pour chaque octet invalide,
et ses octets exacts en base64 dans source_base64 ou destination_base64.

--shard K/N prend les fichiers dont le chemin sous leur argument SOURCE (pour un
fichier donné seul : son nom) a un hachage FNV-1a 64 bits égal à K modulo N ; K
compte à partir de 0, comme SLURM_ARRAY_TASK_ID d&apos;un tableau 0-(N-1) et
JOB_COMPLETION_INDEX. Chaque part planifie tout le lot, si bien que les noms
numérotés sont les mêmes dans chaque part. Pour des fichiers qui peuvent arriver
pendant que les parts s&apos;exécutent, figez d&apos;abord le plan :
  kestrov-convert --dry-run --plan-out plan.jsonl -t mp3 -o DIR SOURCE...
et donnez à chaque part --plan plan.jsonl avec les mêmes options -t et de qualité
(--flat, --no-recurse et --types comptent quand le plan est écrit).

La sortie d&apos;erreur reçoit une ligne pour chaque fichier converti (&quot;Fichier 3 sur 44
converti : &apos;DEST&apos;&quot;) ; sur un terminal elles se placent au-dessus d&apos;une ligne de progression,
redessinée sous elles. Les problèmes suivent à la fin, et une exécution qui n&apos;a pas
converti chaque fichier se termine par ses comptes (&quot;3 convertis, 40 ignorés, 1 en
échec.&quot;) ; -q retient tout sauf les problèmes.

Les textes sont dans la langue que nomme LANGUAGE, LC_ALL, LC_MESSAGES ou LANG
(allemand, français, sinon anglais) ; les noms d&apos;options, les noms de fichiers, les
clés du rapport et ses mots de status et reason restent les mêmes dans toutes les
langues.

Statut de sortie : 0 quand chaque fichier a été converti, 1 quand un problème a été
signalé (une source manquante est un problème, les autres sont tout de même
converties), 2 pour un mauvais usage, 130 en cas d&apos;annulation (Ctrl-C, SIGTERM ou
SIGHUP).
</translation>
    </message>
</context>
</TS>
