// Every channel on its speaker: one tone per speaker of a source layout,
// converted by kestrov-convert into each target, and each tone looked for by
// ffmpeg on the speakers its output layout names (a Goertzel filter in
// Python over ffmpeg's decoded samples).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/cli/CliFixtures.h"
#include "tests/support/Shell.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

using test::ShellQuote;
using test::merged::Convert;
using test::merged::Shell;

// make PATH SPEAKERS [bare]: the source; else PATH=SPEAKERS...: a line per
// output, "PATH<tab>LAYOUT<tab>OK" or the tones heard where they should not
// be and missed where they should. A speaker the output lacks is expected
// where the standard down-mix puts it by name (side and back for each other,
// a centre on its pair, the heights on the floor below, the LFE nowhere).
constexpr char kJudge[] = R"PY(import array, json, math, struct, subprocess, sys
# Each speaker's tone (Hz); the LFE's is low, as its channel carries only the lows.
FREQ = dict(FL=300, FR=500, FC=700, LFE=60, BL=900, BR=1100, FLC=1300, FRC=1500, BC=1700, SL=1900, SR=2100,
            TC=2300, TFL=2500, TFC=2700, TFR=2900, TBL=3100, TBC=3300, TBR=3500)
WAVE = ['FL', 'FR', 'FC', 'LFE', 'BL', 'BR', 'FLC', 'FRC', 'BC', 'SL', 'SR', 'TC', 'TFL', 'TFC', 'TFR', 'TBL', 'TBC', 'TBR']
BARE = {1: 'FC', 2: 'FL+FR', 3: 'FL+FR+FC', 4: 'FL+FR+BL+BR', 5: 'FL+FR+FC+BL+BR', 6: 'FL+FR+FC+LFE+BL+BR',
        7: 'FL+FR+FC+LFE+BC+SL+SR', 8: 'FL+FR+FC+LFE+BL+BR+SL+SR'}
TWIN = dict(BL='SL', BR='SR', SL='BL', SR='BR')
# Where a speaker the output lacks is heard, nearest first (each alternative all of its speakers).
FOLDS = dict(FL=[['FC']], FR=[['FC']], FC=[['FL', 'FR']], BL=[['FL']], BR=[['FR']], SL=[['FL']], SR=[['FR']],
             FLC=[['FL'], ['FC']], FRC=[['FR'], ['FC']], BC=[['BL', 'BR'], ['SL', 'SR'], ['FL', 'FR']],
             TFL=[['FL']], TFR=[['FR']], TFC=[['FC']], TBL=[['BL']], TBR=[['BR']], TBC=[['BC']], TC=[['FC']])

def layouts():
    text = subprocess.run(['ffmpeg', '-hide_banner', '-layouts'], capture_output=True, text=True).stdout
    named = {}
    for line in text.split('Standard channel layouts:')[1].splitlines()[2:]:
        parts = line.split()
        if len(parts) == 2: named[parts[0]] = parts[1].split('+')
    return named

def heard(speaker, out, depth=4):
    if speaker in out: return {speaker}
    if speaker == 'LFE' or depth == 0: return set()
    twin = TWIN.get(speaker)
    if twin in out: return {twin}
    for alternative in FOLDS.get(speaker, []):
        places = [heard(s, out, depth - 1) for s in alternative]
        if all(places): return set().union(*places)
    return set()

def level(samples, channels, channel, rate, freq):
    n = rate // 20
    start = int(rate * 0.4)
    c = 2 * math.cos(2 * math.pi * freq / rate)
    s1 = s2 = 0.0
    total = 0.0
    for i in range(n):
        w = 0.5 - 0.5 * math.cos(2 * math.pi * i / (n - 1))
        total += w
        s0 = samples[(start + i) * channels + channel] * w + c * s1 - s2
        s2, s1 = s1, s0
    power = s1 * s1 + s2 * s2 - c * s1 * s2
    amplitude = 2 * math.sqrt(max(power, 0.0)) / total
    return 20 * math.log10(max(amplitude, 1e-9) / 0.125)  # against the source's tone

def judge(path, source, named):
    probe = json.loads(subprocess.run(['ffprobe', '-v', 'error', '-select_streams', 'a:0', '-show_entries',
                                       'stream=channels,channel_layout,sample_rate:stream_tags:format_tags',
                                       '-of', 'json', path], capture_output=True, text=True).stdout)
    stream = probe['streams'][0]
    channels, rate = stream['channels'], int(stream['sample_rate'])
    name = stream.get('channel_layout', 'unknown')
    tags = {k.upper(): v for k, v in list(probe.get('format', {}).get('tags', {}).items()) +
            list(stream.get('tags', {}).items())}
    if name in named:
        out = named[name]
    elif 'WAVEFORMATEXTENSIBLE_CHANNEL_MASK' in tags:
        mask = int(tags['WAVEFORMATEXTENSIBLE_CHANNEL_MASK'], 16)
        out = [WAVE[b] for b in range(18) if mask >> b & 1]
        name = '%d channels' % channels
    elif '+' in name:
        out = name.split(' ')[-1].strip('()').split('+')
        name = '%d channels' % channels
    else:
        out = BARE[channels].split('+')
        name = '%d channels' % channels
    problems = []
    if len(out) != channels: problems.append('%d channels named %s' % (channels, '+'.join(out)))
    raw = subprocess.run(['ffmpeg', '-nostdin', '-v', 'error', '-i', path, '-f', 'f32le', '-c:a', 'pcm_f32le', '-'],
                         capture_output=True).stdout
    samples = array.array('f')
    samples.frombytes(raw[:len(raw) // 4 * 4])
    for speaker in source:
        expected = heard(speaker, out)
        for index, on in enumerate(out[:channels]):
            db = level(samples, channels, index, rate, FREQ[speaker])
            if on in expected and db < -25:
                problems.append('%s tone missing on %s (%.1f dB)' % (speaker, on, db))
            if on not in expected and db > -20:
                problems.append('%s tone on %s (%.1f dB), expected on %s' %
                                (speaker, on, db, '+'.join(sorted(expected)) or 'none'))
    print('%s\t%s\t%s' % (path, name, '; '.join(problems) or 'OK'))

def make(path, speakers, bare):
    # One tone per speaker, joined by name; bare: the plain record, no speaker mask.
    inputs, links, routes = [], '', []
    for i, speaker in enumerate(speakers):
        inputs += ['-f', 'lavfi', '-i', 'sine=f=%d:d=1:sample_rate=48000' % FREQ[speaker]]
        links += '[%d]' % i
        routes.append('%d.0-%s' % (i, speaker))
    join = '%sjoin=inputs=%d:channel_layout=%s:map=%s' % (links, len(speakers), '+'.join(speakers), '|'.join(routes))
    pcm = subprocess.run(['ffmpeg', '-nostdin', '-v', 'error'] + inputs +
                         ['-filter_complex', join, '-f', 's16le' if bare else 'wav', '-c:a', 'pcm_s16le', '-'],
                         capture_output=True, check=True).stdout
    if bare:
        fmt = struct.pack('<HHIIHH', 1, len(speakers), 48000, 48000 * len(speakers) * 2, len(speakers) * 2, 16)
        pcm = (b'RIFF' + struct.pack('<I', 4 + 8 + len(fmt) + 8 + len(pcm)) + b'WAVE' + b'fmt ' +
               struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(pcm)) + pcm)
    open(path, 'wb').write(pcm)

if sys.argv[1] == 'make':
    make(sys.argv[2], sys.argv[3].split('+'), len(sys.argv) > 4)
else:
    named = layouts()
    for argument in sys.argv[1:]:
        path, source = argument.split('=')
        judge(path, source.split('+'), named)
)PY";

// One row of the routing table. The name doubles as the key by which verdicts are matched to rows,
// so it must be unique in the table and hold no slash, tab or equals sign; dots are fine, since
// only the last one is taken as the start of the extension. The map needs an entry for each target
// other than wav, because it is read with at(), which throws on a missing key.
struct Layout {
    const char* name;      // the source file's name
    // Passed unchanged to the script twice: to make the source, and after the equals sign when
    // judging. Each name must be a key of the script's FREQ table, since that is where its tone
    // comes from.
    const char* speakers;  // in the WAVE order
    // Only "bare" and "flac" are compared against; other text takes the plain wav path.
    const char* kind;      // "wav"; "bare": a plain record without a speaker mask; "flac": made by ffmpeg
    // The output layout as ffprobe names it (or "N channels" with the speakers in a mask comment).
    std::map<std::string, std::string> expected;
};

// Runs in four stages: the script makes all sources in one folder, the converter takes that whole
// folder once per target, one judge process per target writes its verdicts to a file, and the
// files are read back and compared with the table. Conversion problems are only recorded, so the
// remaining targets still run, while a source that cannot be made ends the test.
TEST(ChannelRouting, EveryToneOnTheSpeakerItsLayoutNames) {
    // Expected of each wav output, mono and 7.1.4 sources included. The judge prints a count in
    // place of a name when ffprobe gives no layout it knows, and then takes the speakers from its
    // BARE table, which is FL+FR for two channels.
    const std::string two = "2 channels";  // WAV's standard format
    // The layouts are what the judge should print; the tones are checked separately by its
    // heard(). For 6.1 into m4a, the output 5.1 has BL and BR but no BC, SL or SR: the SL tone is
    // expected on BL, the SR tone on BR, and the BC tone on both. Where a target adds channels, as
    // for 2.1 into ogg, the added ones must stay quiet. A tone fails below -25 dB where expected
    // and above -20 dB elsewhere, relative to the source's tone.
    const Layout layouts[] = {
        {"mono", "FC", "wav", {{"flac", "mono"}, {"ogg", "mono"}, {"opus", "mono"}, {"m4a", "mono"}}},
        {"stereo", "FL+FR", "wav", {{"flac", "stereo"}, {"ogg", "stereo"}, {"opus", "stereo"}, {"m4a", "stereo"}}},
        {"2.1", "FL+FR+LFE", "wav", {{"flac", "2.1"}, {"ogg", "5.1"}, {"opus", "5.1"}, {"m4a", "5.1"}}},
        {"3.0", "FL+FR+FC", "wav", {{"flac", "3.0"}, {"ogg", "3.0"}, {"opus", "3.0"}, {"m4a", "3.0"}}},
        {"3-bare", "FL+FR+FC", "bare", {{"flac", "3.0"}, {"ogg", "3.0"}, {"opus", "3.0"}, {"m4a", "3.0"}}},
        {"4.0", "FL+FR+FC+BC", "wav", {{"flac", "4.0"}, {"ogg", "6.1"}, {"opus", "6.1"}, {"m4a", "4.0"}}},
        {"quad", "FL+FR+BL+BR", "wav", {{"flac", "quad"}, {"ogg", "quad"}, {"opus", "quad"}, {"m4a", "5.0"}}},
        {"4.1", "FL+FR+FC+LFE+BC", "wav", {{"flac", "4.1"}, {"ogg", "6.1"}, {"opus", "6.1"}, {"m4a", "5.1"}}},
        {"5.0", "FL+FR+FC+BL+BR", "wav", {{"flac", "5.0"}, {"ogg", "5.0"}, {"opus", "5.0"}, {"m4a", "5.0"}}},
        {"5.1", "FL+FR+FC+LFE+BL+BR", "wav", {{"flac", "5.1"}, {"ogg", "5.1"}, {"opus", "5.1"}, {"m4a", "5.1"}}},
        {"5.1-side",
         "FL+FR+FC+LFE+SL+SR",
         "wav",
         {{"flac", "5.1(side)"}, {"ogg", "5.1"}, {"opus", "5.1"}, {"m4a", "5.1"}}},
        {"6.1", "FL+FR+FC+LFE+BC+SL+SR", "wav", {{"flac", "6.1"}, {"ogg", "6.1"}, {"opus", "6.1"}, {"m4a", "5.1"}}},
        {"7.1", "FL+FR+FC+LFE+BL+BR+SL+SR", "wav", {{"flac", "7.1"}, {"ogg", "7.1"}, {"opus", "7.1"}, {"m4a", "7.1"}}},
        {"7.1.4",
         "FL+FR+FC+LFE+BL+BR+SL+SR+TFL+TFR+TBL+TBR",
         "wav",
         {{"flac", "7.1"}, {"ogg", "12 channels"}, {"opus", "12 channels"}, {"m4a", "7.1"}}},
        // The speakers of a FLAC source, in its mask comment.
        {"4.0-flac", "FL+FR+FC+BC", "flac", {{"flac", "4.0"}, {"ogg", "6.1"}, {"opus", "6.1"}, {"m4a", "4.0"}}},
        // An unpaired side left: no standard down-mix takes it.
        {"10-odd",
         "FL+FR+FC+LFE+BL+BR+FLC+FRC+BC+SL",
         "wav",
         {{"flac", "6.1"}, {"ogg", "10 channels"}, {"opus", "10 channels"}, {"m4a", "7.1"}}},
    };
    // Its path goes into the judge's arguments, which are split at the equals sign into exactly
    // two parts, so it must not contain one.
    test::TestFolder folder;
    const std::string judge = folder.Path() + "/judge.py", sources = folder.Path() + "/sources";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // script before a shell command runs it.
    std::ofstream(judge) << kJudge;
    // The sources get a folder of their own because the converter is handed the folder as a whole;
    // the script and the outputs stay outside it.
    ASSERT_EQ(Shell("mkdir " + ShellQuote(sources)).status, 0);
    for (const Layout& layout : layouts) {
        const std::string kind = layout.kind, wav = sources + "/" + layout.name + ".wav";
        // The script looks only at whether a further argument is present, not at its text, so
        // nothing at all may follow the speakers for the other kinds.
        std::string make = "python3 " + ShellQuote(judge) + " make " + ShellQuote(wav) + " " + layout.speakers +
            (kind == "bare" ? " bare" : "");
        // A FLAC source is first made as WAV and then encoded. The WAV is removed because both
        // files would otherwise be converted to outputs of the same name, such as 4.0-flac.ogg.
        // The && chain lets a failure of any step reach the status checked below.
        if (kind == "flac")
            make += " && ffmpeg -nostdin -v error -i " + ShellQuote(wav) + " " +
                ShellQuote(sources + "/" + layout.name + ".flac") + " 2>/dev/null && rm " + ShellQuote(wav);
        const auto made = Shell(make);
        ASSERT_EQ(made.status, 0) << layout.name << ": " << made.output;
    }

    // Each word serves as the -t argument, the output folder's name, the file extension and,
    // except for wav, the key into a row's expected layouts.
    const std::string targets[] = {"flac", "ogg", "opus", "m4a", "wav"};
    std::string judging;
    for (const std::string& target : targets) {
        const std::string out = folder.Path() + "/" + target;
        const auto run = Convert("-q -j 4 -t " + target + " -o " + ShellQuote(out) + " " + ShellQuote(sources));
        // Nothing said: no problem line, and no library's own line.
        EXPECT_EQ(run.status, 0) << target << ": " << run.output;
        // Convert merges standard error into the output, so this covers both streams.
        EXPECT_EQ(run.output, "") << target;
        // Builds one shell line with a background judge per target, so that the slow
        // sample-by-sample filtering runs in parallel. Each judge gets all of its target's files
        // as PATH=SPEAKERS arguments.
        judging += "python3 " + ShellQuote(judge);
        for (const Layout& layout : layouts)
            judging += " " +
                ShellQuote(out + "/" + layout.name + "." + (target == "ogg" ? "ogg" : target) + "=" + layout.speakers);
        // Each judge writes to a file of its own, so lines of different targets cannot mix. The
        // file lies beside the output folder, not in it, and so can be opened even if the
        // conversion created no folder.
        judging += " > " + ShellQuote(out + ".judged") + " & ";
    }
    // A wait without operands returns 0 whatever the background jobs returned. A judge that
    // stopped early is therefore noticed further down, by the missing line of a layout.
    ASSERT_EQ(Shell(judging + "wait").status, 0);

    for (const std::string& target : targets) {
        std::istringstream lines(test::ReadAll(folder.Path() + "/" + target + ".judged"));
        std::map<std::string, std::pair<std::string, std::string>> judged;  // name: layout, verdict
        for (std::string line; std::getline(lines, line);) {
            // Both searches run backwards from the first tab, because the verdict after it may
            // hold dots of its own, as in "-31.2 dB". A path ending in flac/7.1.4.flac gives the
            // name 7.1.4: the last slash starts it and the last dot ends it.
            const std::size_t slash = line.rfind('/', line.find('\t')), dot = line.rfind('.', line.find('\t'));
            const std::size_t tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
            judged[line.substr(slash + 1, dot - slash - 1)] = {line.substr(tab + 1, tab2 - tab - 1),
                                                               line.substr(tab2 + 1)};
        }
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(std::string(layout.name) + " to " + target);
            const auto found = judged.find(layout.name);
            // Must stop here when the judge printed no line for this layout, as the iterator is
            // dereferenced next.
            ASSERT_NE(found, judged.end());
            // The wav case is decided first, so at() is never asked for a key the rows do not
            // have.
            EXPECT_EQ(found->second.first, target == "wav" ? two : layout.expected.at(target));
            // On a mismatch the verdict itself is printed, naming each misplaced or missing tone
            // with its level.
            EXPECT_EQ(found->second.second, "OK");
        }
    }
}

// Ogg Vorbis and Opus carry as many channels as their streams hold (255; a
// source of 300 is refused with its line); FLAC mixes a count without speakers to
// stereo. Judged by ffprobe, which decodes every packet (ffmpeg's own filters stop
// at 64 channels).
TEST(ChannelRouting, TwoHundredFiftyFiveChannelsStayInOggAndOpus) {
    test::TestFolder folder;
    const std::string sources = folder.MakeFolder("sources");
    // Writes c255.wav and c300.wav, each 2400 frames at 48000 Hz, or 50 ms, with a different sine
    // step per channel. The RIFF size is 36 plus the data: 4 for WAVE, 24 for the fmt chunk and 8
    // for the data header. The Python stands inside the shell's double quotes, so it must use
    // single quotes only and no dollar sign or backtick.
    const auto made = Shell("cd " + ShellQuote(sources) + R"( && python3 -c "
import math, struct
for count in (255, 300):
    frames = b''.join(struct.pack('<%dh' % count, *[int(3000 * math.sin(0.03 * (c + 1) * i)) for c in range(count)])
                      for i in range(2400))
    fmt = struct.pack('<HHIIHH', 1, count, 48000, 96000 * count, 2 * count, 16)
    open('c%d.wav' % count, 'wb').write(b'RIFF' + struct.pack('<I', 36 + len(frames)) + b'WAVEfmt ' +
        struct.pack('<I', 16) + fmt + b'data' + struct.pack('<I', len(frames)) + frames)
")");
    ASSERT_EQ(made.status, 0) << made.output;
    const struct {
        const char* target;
        const char* expected;  // channels, and packets ffprobe decoded (more than none)
    } cases[] = {{"ogg", "255"}, {"opus", "255"}, {"flac", "2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string out = folder.Path() + "/" + c.target;
        const auto run =
            Convert(std::string("-q -t ") + c.target + " -o " + ShellQuote(out) + " " + ShellQuote(sources));
        // Both sources are in the folder, so each run meets the refused c300.wav and ends with 1,
        // although c255.wav is converted. The probe below shows that the refusal does not cost the
        // other file its output.
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.output.find("Unsupported sample rate or channel count in '" + sources + "/c300.wav'."),
                  std::string::npos)
            << run.output;
        // Prints one line such as "255,3", the channels and then the frames. Without -count_frames
        // ffprobe would not decode the stream and would have no frame count to give.
        const auto probe = Shell(
            "ffprobe -v error -count_frames -select_streams a:0 -show_entries "
            "stream=channels,nb_read_frames -of csv=p=0 " +
            ShellQuote(out + "/c255." + c.target));
        EXPECT_EQ(probe.output.substr(0, probe.output.find(',')), c.expected) << probe.output;
        // Without a comma, find returns npos and adding 1 wraps to 0, so the whole output is
        // parsed. Text that does not start with a number, such as an error line or N/A, gives 0
        // and fails.
        EXPECT_GT(std::atoi(probe.output.substr(probe.output.find(',') + 1).c_str()), 0) << probe.output;
        // A refused source must not leave even an empty or partial output behind.
        EXPECT_FALSE(std::filesystem::exists(out + "/c300." + c.target));
    }
}

}  // namespace
}  // namespace kestrov
