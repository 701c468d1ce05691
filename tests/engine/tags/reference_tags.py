"""Tags as the MusicBrainz tagger's mapping names them, by mutagen.

  reference_tags.py rich SOURCE.flac   tags SOURCE (made by ffmpeg) with a rich set
  reference_tags.py sources FOLDER COVER  tags the sources in FOLDER (made by
                                       ffmpeg) as other taggers leave them
  reference_tags.py read FILE          prints FILE's fields by their internal
                                       names, one "name=v1|v2" a line, sorted
"""
import base64
import sys

import mutagen
from mutagen.flac import Picture

# internal name: (ID3v2, Vorbis, MP4, ASF); None where the mapping has no name.
FIELDS = {
    'title': ('TIT2', 'TITLE', '\xa9nam', 'Title'),
    'artist': ('TPE1', 'ARTIST', '\xa9ART', 'Author'),
    'artists': ('TXXX:Artists', 'ARTISTS', '----:com.apple.iTunes:ARTISTS', 'WM/ARTISTS'),
    'album': ('TALB', 'ALBUM', '\xa9alb', 'WM/AlbumTitle'),
    'albumartist': ('TPE2', 'ALBUMARTIST', 'aART', 'WM/AlbumArtist'),
    'artistsort': ('TSOP', 'ARTISTSORT', 'soar', 'WM/ArtistSortOrder'),
    'albumartistsort': ('TSO2', 'ALBUMARTISTSORT', 'soaa', 'WM/AlbumArtistSortOrder'),
    'albumsort': ('TSOA', 'ALBUMSORT', 'soal', 'WM/AlbumSortOrder'),
    'titlesort': ('TSOT', 'TITLESORT', 'sonm', 'WM/TitleSortOrder'),
    'composersort': ('TSOC', 'COMPOSERSORT', 'soco', 'WM/ComposerSortOrder'),
    'composer': ('TCOM', 'COMPOSER', '\xa9wrt', 'WM/Composer'),
    'date': ('TDRC', 'DATE', '\xa9day', 'WM/Year'),
    'originaldate': ('TDOR', 'ORIGINALDATE', None, 'WM/OriginalReleaseTime'),
    'label': ('TPUB', 'LABEL', '----:com.apple.iTunes:LABEL', 'WM/Publisher'),
    'barcode': ('TXXX:BARCODE', 'BARCODE', '----:com.apple.iTunes:BARCODE', 'WM/Barcode'),
    'catalognumber': ('TXXX:CATALOGNUMBER', 'CATALOGNUMBER', '----:com.apple.iTunes:CATALOGNUMBER',
                      'WM/CatalogNo'),
    'media': ('TMED', 'MEDIA', '----:com.apple.iTunes:MEDIA', 'WM/Media'),
    'releasecountry': ('TXXX:MusicBrainz Album Release Country', 'RELEASECOUNTRY',
                       '----:com.apple.iTunes:MusicBrainz Album Release Country',
                       'MusicBrainz/Album Release Country'),
    'releasetype': ('TXXX:MusicBrainz Album Type', 'RELEASETYPE', '----:com.apple.iTunes:MusicBrainz Album Type',
                    'MusicBrainz/Album Type'),
    'releasestatus': ('TXXX:MusicBrainz Album Status', 'RELEASESTATUS',
                      '----:com.apple.iTunes:MusicBrainz Album Status', 'MusicBrainz/Album Status'),
    'acoustid_id': ('TXXX:Acoustid Id', 'ACOUSTID_ID', '----:com.apple.iTunes:Acoustid Id', 'Acoustid/Id'),
    'musicbrainz_recordingid': ('UFID:http://musicbrainz.org', 'MUSICBRAINZ_TRACKID',
                                '----:com.apple.iTunes:MusicBrainz Track Id', 'MusicBrainz/Track Id'),
    'musicbrainz_trackid': ('TXXX:MusicBrainz Release Track Id', 'MUSICBRAINZ_RELEASETRACKID',
                            '----:com.apple.iTunes:MusicBrainz Release Track Id', 'MusicBrainz/Release Track Id'),
    'musicbrainz_albumid': ('TXXX:MusicBrainz Album Id', 'MUSICBRAINZ_ALBUMID',
                            '----:com.apple.iTunes:MusicBrainz Album Id', 'MusicBrainz/Album Id'),
    'musicbrainz_artistid': ('TXXX:MusicBrainz Artist Id', 'MUSICBRAINZ_ARTISTID',
                             '----:com.apple.iTunes:MusicBrainz Artist Id', 'MusicBrainz/Artist Id'),
    'musicbrainz_albumartistid': ('TXXX:MusicBrainz Album Artist Id', 'MUSICBRAINZ_ALBUMARTISTID',
                                  '----:com.apple.iTunes:MusicBrainz Album Artist Id',
                                  'MusicBrainz/Album Artist Id'),
    'musicbrainz_releasegroupid': ('TXXX:MusicBrainz Release Group Id', 'MUSICBRAINZ_RELEASEGROUPID',
                                   '----:com.apple.iTunes:MusicBrainz Release Group Id',
                                   'MusicBrainz/Release Group Id'),
    'musicbrainz_workid': ('TXXX:MusicBrainz Work Id', 'MUSICBRAINZ_WORKID',
                           '----:com.apple.iTunes:MusicBrainz Work Id', 'MusicBrainz/Work Id'),
    'musicbrainz_discid': ('TXXX:MusicBrainz Disc Id', 'MUSICBRAINZ_DISCID',
                           '----:com.apple.iTunes:MusicBrainz Disc Id', 'MusicBrainz/Disc Id'),
    'musicbrainz_originalalbumid': ('TXXX:MusicBrainz Original Album Id', 'MUSICBRAINZ_ORIGINALALBUMID',
                                    '----:com.apple.iTunes:MusicBrainz Original Album Id',
                                    'MusicBrainz/Original Album Id'),
}

RICH = {
    'TITLE': ['Ünïcode 标题 🎵'], 'ARTIST': ['Alpha', 'Béta'], 'ARTISTS': ['Alpha', 'Béta'],
    'ALBUM': ['Album ☃'], 'ALBUMARTIST': ['Alpha & Béta'], 'ARTISTSORT': ['Alpha, The'],
    'ALBUMARTISTSORT': ['Alpha & Beta'], 'ALBUMSORT': ['Album, An'], 'TITLESORT': ['Unicode'],
    'COMPOSERSORT': ['Gamma, C.'], 'COMPOSER': ['C. Gamma'], 'TRACKNUMBER': ['3'], 'TRACKTOTAL': ['12'],
    'DISCNUMBER': ['1'], 'DISCTOTAL': ['2'], 'DATE': ['2000-05-10'], 'ORIGINALDATE': ['1999-01-02'],
    'LYRICS': ['la la\nla ♪'], 'LABEL': ['Label'], 'BARCODE': ['0123456789012'], 'CATALOGNUMBER': ['CAT-1'],
    'MEDIA': ['CD'], 'RELEASECOUNTRY': ['DE'], 'RELEASETYPE': ['album'], 'RELEASESTATUS': ['official'],
    'ACOUSTID_ID': ['a0a0a0a0-0000-4000-8000-000000000001'],
    'MUSICBRAINZ_TRACKID': ['b0b0b0b0-0000-4000-8000-000000000002'],
    'MUSICBRAINZ_RELEASETRACKID': ['c0c0c0c0-0000-4000-8000-000000000003'],
    'MUSICBRAINZ_ALBUMID': ['d0d0d0d0-0000-4000-8000-000000000004'],
    'MUSICBRAINZ_ARTISTID': ['e0e0e0e0-0000-4000-8000-000000000005', 'e0e0e0e0-0000-4000-8000-000000000006'],
    'MUSICBRAINZ_ALBUMARTISTID': ['f0f0f0f0-0000-4000-8000-000000000007'],
    'MUSICBRAINZ_RELEASEGROUPID': ['a1a1a1a1-0000-4000-8000-000000000008'],
    'MUSICBRAINZ_WORKID': ['b1b1b1b1-0000-4000-8000-000000000009'],
    # What describes the source file, not the music.
    'ENCODER': ['Lavf59'], 'ENCODERSETTINGS': ['-V 0'], 'WAVEFORMATEXTENSIBLE_CHANNEL_MASK': ['0x3'],
}


def picture(data, kind, mime, description):
    p = Picture()
    p.type, p.mime, p.desc, p.data = kind, mime, description, data
    return p


def rich(path, front, back):
    f = mutagen.File(path)
    for key, values in RICH.items():
        f[key] = values
    f.clear_pictures()
    f.add_picture(picture(open(front, 'rb').read(), 3, 'image/jpeg', 'front'))
    f.add_picture(picture(open(back, 'rb').read(), 4, 'image/png', 'back'))
    f.add_picture(picture(open(front, 'rb').read(), 8, 'image/jpeg', 'artist'))
    f.save()


def id3_bytes(frames):
    """An ID3v2.4 tag of those frames, as mutagen renders it."""
    import io
    from mutagen.id3 import ID3
    tag = ID3()
    for frame in frames:
        tag.add(frame)
    out = io.BytesIO()
    tag.save(out, padding=lambda info: 0)
    return out.getvalue()


def sources(folder, cover):
    import struct
    from mutagen.apev2 import APEValue, BINARY
    from mutagen.asf import ASF, ASFByteArrayAttribute
    from mutagen.id3 import TALB, TIT2, TPE1, TXXX
    from mutagen.mp4 import MP4, MP4Cover, MP4FreeForm
    from mutagen.wavpack import WavPack
    image = open(cover, 'rb').read()

    m4a = MP4(folder + '/free.m4a')
    m4a['\xa9nam'] = ['Free']
    for name, value in (('Acoustid Id', 'acoustid-1'), ('MusicBrainz Disc Id', 'disc-id-1'),
                        ('MusicBrainz Original Album Id', 'original-album-1')):
        m4a['----:com.apple.iTunes:' + name] = [MP4FreeForm(value.encode())]
    m4a['----:com.apple.iTunes:ARTISTS'] = [MP4FreeForm(b'One'), MP4FreeForm(b'Two')]
    m4a['----:com.apple.iTunes:iTunSMPB'] = [MP4FreeForm(b' 00000000 00000840 000001C0')]
    m4a['covr'] = [MP4Cover(image, MP4Cover.FORMAT_JPEG), MP4Cover(image, MP4Cover.FORMAT_JPEG)]
    m4a.save()

    def asf_picture(kind, description):
        data = bytes([kind]) + struct.pack('<I', len(image)) + 'image/jpeg\0'.encode('utf-16-le')
        return ASFByteArrayAttribute(data + (description + '\0').encode('utf-16-le') + image)

    wma = ASF(folder + '/slash.wma')
    wma['Title'] = ['Slash']
    wma['WM/OriginalReleaseTime'] = ['1999-01-02']
    wma['WM/ComposerSortOrder'] = ['Gamma, C.']
    wma['MusicBrainz/Disc Id'] = ['disc-id-2']
    wma['WM/ARTISTS'] = ['First', 'Second', 'Third']
    wma['WM/Picture'] = [asf_picture(4, 'back'), asf_picture(3, 'front'), asf_picture(8, 'artist')]
    wma.save()

    wv = WavPack(folder + '/ape.wv')
    wv['Title'] = 'Ape'
    wv['Cover Art (Front)'] = APEValue(b'cover.jpg\0' + image, BINARY)
    wv['Cover Art (Back)'] = APEValue(b'back.jpg\0' + image, BINARY)
    wv.save()

    # RIFF INFO as older writers leave it (Latin-1, a whole date, an engineer), and in UTF-8.
    for name, encoding, texts in (('info.wav', 'latin-1', ((b'INAM', 'Café'), (b'ICRD', '2000-05-10'),
                                                            (b'IENG', 'Engineer'))),
                                  ('info-utf8.wav', 'utf-8', ((b'INAM', 'Café ✓'),))):
        path = folder + '/' + name
        data = open(path, 'rb').read()
        fields = b''
        for cid, text in texts:
            value = text.encode(encoding) + b'\0'
            fields += cid + struct.pack('<I', len(value)) + value + (b'\0' if len(value) % 2 else b'')
        data = data + b'LIST' + struct.pack('<I', 4 + len(fields)) + b'INFO' + fields
        open(path, 'wb').write(data[:4] + struct.pack('<I', len(data) - 8) + data[8:])

    # Two ID3v2 tags in a row, the second with fields the first lacks.
    path = folder + '/two.mp3'
    audio = open(path, 'rb').read()
    first = id3_bytes([TIT2(encoding=3, text='First'), TPE1(encoding=3, text='Artist')])
    second = id3_bytes([TIT2(encoding=3, text='Second'), TALB(encoding=3, text='From the second'),
                        TXXX(encoding=3, desc='MusicBrainz Album Id', text='album-id-2')])
    open(path, 'wb').write(first + second + audio)

    # A FLAC behind an ID3v2 tag.
    path = folder + '/prefixed.flac'
    f = mutagen.File(path)
    f['TITLE'] = 'Prefixed'
    f.save()
    flac = open(path, 'rb').read()
    open(path, 'wb').write(id3_bytes([TALB(encoding=3, text='Prefix album')]) + flac)

    # An AIFF with two ID3 chunks.
    path = folder + '/twice.aiff'
    data = open(path, 'rb').read()
    for frames in ([TIT2(encoding=3, text='Twice')], [TIT2(encoding=3, text='Again'), TALB(encoding=3, text='Two')]):
        tag = id3_bytes(frames)
        data += b'ID3 ' + struct.pack('>I', len(tag)) + tag + (b'\0' if len(tag) % 2 else b'')
    open(path, 'wb').write(data[:4] + struct.pack('>I', len(data) - 8) + data[8:])


def text(value):
    if isinstance(value, bytes):
        return value.decode('utf-8', 'replace')
    return str(value)


def read_id3(tags, out):
    by_name = {}
    for frame in tags.values():
        if frame.FrameID == 'TXXX':
            by_name['TXXX:' + frame.desc] = [str(v) for v in frame.text]
        elif frame.FrameID == 'UFID':
            by_name['UFID:' + frame.owner] = [text(frame.data)]
        elif frame.FrameID == 'USLT':
            out['lyrics'] = [frame.text]
            out['lyrics:description'] = [frame.desc]
        elif frame.FrameID == 'APIC':
            out.setdefault('picturetypes', []).append(str(int(frame.type)))
        elif hasattr(frame, 'text'):
            by_name[frame.FrameID] = [str(v) for v in frame.text]
    for internal, names in FIELDS.items():
        if names[0] in by_name:
            out[internal] = by_name[names[0]]
    for frame, number, total in (('TRCK', 'tracknumber', 'totaltracks'), ('TPOS', 'discnumber', 'totaldiscs')):
        if frame in by_name:
            n, _, t = by_name[frame][0].partition('/')
            out[number] = [n]
            if t:
                out[total] = [t]
    for key in list(by_name):
        if key.startswith('TXXX:') and key not in [n[0] for n in FIELDS.values()]:
            out['other:' + key] = by_name[key]


def read_vorbis(f, out):
    tags = {k.upper(): v for k, v in f.tags.as_dict().items()} if f.tags else {}
    for internal, names in FIELDS.items():
        if names[1] in tags:
            out[internal] = tags[names[1]]
    for name, internal in (('TRACKNUMBER', 'tracknumber'), ('TRACKTOTAL', 'totaltracks'),
                           ('DISCNUMBER', 'discnumber'), ('DISCTOTAL', 'totaldiscs'), ('LYRICS', 'lyrics')):
        if name in tags:
            out[internal] = tags[name]
    known = set(n[1] for n in FIELDS.values()) | {'TRACKNUMBER', 'TRACKTOTAL', 'DISCNUMBER', 'DISCTOTAL',
                                                  'LYRICS', 'METADATA_BLOCK_PICTURE'}
    for key in tags:
        if key not in known:
            out['other:' + key] = tags[key]
    pictures = list(getattr(f, 'pictures', []))
    for encoded in tags.get('METADATA_BLOCK_PICTURE', []):
        pictures.append(Picture(base64.b64decode(encoded)))
    if pictures:
        out['picturetypes'] = [str(p.type) for p in pictures]


def read_mp4(tags, out):
    for internal, names in FIELDS.items():
        if names[2] and names[2] in tags:
            out[internal] = [text(v) for v in tags[names[2]]]
    for atom, number, total in (('trkn', 'tracknumber', 'totaltracks'), ('disk', 'discnumber', 'totaldiscs')):
        if atom in tags:
            n, t = tags[atom][0]
            out[number] = [str(n)]
            if t:
                out[total] = [str(t)]
    if '\xa9lyr' in tags:
        out['lyrics'] = list(tags['\xa9lyr'])
    known = set(n[2] for n in FIELDS.values())
    for key in tags:
        if key.startswith('----:') and key not in known:
            out['other:' + key] = [text(v) for v in tags[key]]
        if key in ('\xa9too',):
            out['other:' + key] = list(tags[key])
    if 'covr' in tags:
        out['pictureformats'] = [str(c.imageformat) for c in tags['covr']]


def read_asf(tags, out):
    for internal, names in FIELDS.items():
        if names[3] in tags:
            out[internal] = [text(v.value) for v in tags[names[3]]]
    if 'WM/TrackNumber' in tags:
        out['tracknumber'] = [text(tags['WM/TrackNumber'][0].value)]
    if 'WM/PartOfSet' in tags:
        n, _, t = text(tags['WM/PartOfSet'][0].value).partition('/')
        out['discnumber'] = [n]
        if t:
            out['totaldiscs'] = [t]
    if 'WM/Lyrics' in tags:
        out['lyrics'] = [text(v.value) for v in tags['WM/Lyrics']]
    known = set(n[3] for n in FIELDS.values()) | {'WM/TrackNumber', 'WM/PartOfSet', 'WM/Lyrics', 'WM/Picture'}
    for key in tags.keys():
        values = [text(v.value) for v in tags[key] if text(v.value)]
        if key not in known and values:
            out['other:' + key] = values
    if 'WM/Picture' in tags:
        out['picturetypes'] = [str(v.value[0]) for v in tags['WM/Picture']]


def read(path):
    f = mutagen.File(path)
    out = {}
    kind = type(f).__name__
    if kind in ('MP3', 'WAVE', 'AIFF'):
        if f.tags is not None:
            read_id3(f.tags, out)
    elif kind == 'MP4':
        read_mp4(f.tags, out)
    elif kind == 'ASF':
        read_asf(f.tags, out)
    else:
        read_vorbis(f, out)
    for key in sorted(out):
        print(key + '=' + '|'.join(out[key]).replace('\n', '\\n'))


if __name__ == '__main__':
    if sys.argv[1] == 'rich':
        rich(sys.argv[2], sys.argv[3], sys.argv[4])
    elif sys.argv[1] == 'sources':
        sources(sys.argv[2], sys.argv[3])
    else:
        read(sys.argv[2])
