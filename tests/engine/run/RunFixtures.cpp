/*
 * Test doubles that let a conversion run work on real files without any codec. RawReader loads the
 * source and passes its bytes unchanged through the output stage to the writer that the output
 * format number selects, so an output can be compared with its source byte by byte. Prefixes of
 * the source's file name make the reader slow, failing, throwing or protected. RecordingHost plays
 * the front end: its methods check that they run on the main thread, answer from what the test has
 * set, and keep what they are told for later checks.
 */
#include "tests/engine/run/RunFixtures.h"

#include <chrono>
#include <stdexcept>
#include <vector>

#include "app/batch/RowProblemText.h"
#include "engine/pipeline/OutputStage.h"
#include "engine/writers/WavWriter.h"
#include "support/Paths.h"
#include "support/SFile.h"

namespace kestrov::test {

// Set by a slow reader while the run works and polled by the test's pumping thread, hence atomic.
// Nothing here resets it, so a test has to clear it before its run.
std::atomic<bool> slowReaderStarted{false};

namespace {

bool NameStartsWith(const std::string& path, const char* prefix) {
    // Searching backwards from position 0 can match only at the very start, so the rest of the
    // name is not scanned.
    return PathFileName(path).rfind(prefix, 0) == 0;
}

class RawReader : public Reader {
public:
    // A name such as code2_a.wav sets code 2 and returns before the file is opened. output_ is
    // then still null, so ProcessNextBlock() may be called only after kOk.
    RawReader(const std::string& source, ConversionContext& context, ConvertError& code)
        : slow_(NameStartsWith(source, "slow_")), throws_(NameStartsWith(source, "throw_")) {
        code = ConvertError::kOk;
        for (int failing : {1, 2, 4}) {
            if (NameStartsWith(source, ("code" + std::to_string(failing) + "_").c_str())) {
                code = static_cast<ConvertError>(failing);
                return;
            }
        }
        SFile file(source, SFile::kRead, SFile::kOpenExisting, false);
        if (!file.IsOpen()) {
            code = ConvertError::kReadFailed;
            return;
        }
        data_.resize(PathFileSize(source));
        // Cuts the buffer to what was really read, so that a short read does not put zero bytes
        // into the output.
        data_.resize(file.Read(data_.data(), static_cast<std::uint32_t>(data_.size()), kSeekStart));
        if (NameStartsWith(source, "protected_")) context.failures.Raise(RowProblem::kProtectedWma);
        const WaveFormat pcm = MakePcmFormat(44100, 2, 16);
        bool opened = false;
        output_ = CreateOutputStage(context, &pcm, opened);
        if (!opened) code = ConvertError::kOutputFailed;
    }

    // Passes on one block and returns whether more remain. A slow source of 10 bytes goes out as
    // 4, 4 and 2, and the third call returns false; an empty source writes 0 bytes and returns
    // false at once. The result of Write() is not used here, as RawWriter records its failures in
    // the context.
    bool ProcessNextBlock() override {
        if (throws_) throw std::runtime_error("decoder fault");
        if (slow_) {
            slowReaderStarted = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const std::size_t block = slow_ ? 4 : 4096;
        const std::size_t n = std::min(block, data_.size() - position_);
        output_->Write(data_.data() + position_, static_cast<std::uint32_t>(n));
        position_ += n;
        return position_ < data_.size();
    }

    // The total comes first and the part done second, both in source bytes.
    void GetProgress(std::uint32_t progress[2]) override {
        progress[0] = static_cast<std::uint32_t>(data_.size());
        progress[1] = static_cast<std::uint32_t>(position_);
    }

private:
    bool slow_;
    bool throws_;
    std::vector<std::uint8_t> data_;
    std::size_t position_ = 0;
    std::unique_ptr<OutputStage> output_;
};

std::unique_ptr<Reader> CreateRawReader(const std::string& source, ConversionContext& context, ConvertError& code) {
    return std::make_unique<RawReader>(source, context, code);
}

class RawWriter : public Writer {
public:
    RawWriter(ConversionContext& context, bool failing, bool& opened, bool finishFails = false)
        : context_(context), file_(context.outputPath, SFile::kWrite, SFile::kCreateAlways, false), failing_(failing),
          finishFails_(finishFails) {
        opened = file_.IsOpen();
    }
    // A failure here raises no problem in the context, so the caller has only the return value to
    // go by.
    bool Finish() override { return !finishFails_; }
    bool Write(const std::uint8_t* data, std::uint32_t length) override {
        // failing_ is tested first, so a failing writer leaves the file it opened empty.
        if (failing_ || !file_.Write(data, length, kSeekCurrent)) {
            context_.failures.Raise(RowProblem::kWriteFailed);
            return false;
        }
        return true;
    }

private:
    ConversionContext& context_;
    SFile file_;
    bool failing_;
    bool finishFails_;
};

std::unique_ptr<Writer> CreateRawWriter(ConversionContext& context, const WaveFormat*, bool& opened) {
    return std::make_unique<RawWriter>(context, false, opened);
}

std::unique_ptr<Writer> CreateFailingWriter(ConversionContext& context, const WaveFormat*, bool& opened) {
    return std::make_unique<RawWriter>(context, true, opened);
}

std::unique_ptr<Writer> CreateFailingEndWriter(ConversionContext& context, const WaveFormat*, bool& opened) {
    return std::make_unique<RawWriter>(context, false, opened, true);
}

// The WAV writer with room for 8 data bytes.
std::unique_ptr<Writer> CreateSmallWaveWriter(ConversionContext& context, const WaveFormat* inputFormat, bool& opened) {
    return std::make_unique<WavWriter>(context, inputFormat, opened, 8);
}

}  // namespace

const ReaderTable& TestReaders() {
    // Setups hold a pointer to this table, so it must outlive the call, hence static. The keys are
    // upper case although the tests' sources end in .wav or .Wav.
    static const ReaderTable table{{
        {".WAV", CreateRawReader},
        {".WMA", CreateRawReader},
        {".WAX", CreateRawReader},
        {".MP3", CreateRawReader},
    }};
    return table;
}

const WriterTable& TestWriters() {
    // 2 is left out, and the test of a target without a writer depends on that.
    static const WriterTable table{
        {{0, CreateRawWriter}, {1, CreateFailingWriter}, {3, CreateFailingEndWriter}, {4, CreateSmallWaveWriter}}};
    return table;
}

int RecordingHost::RowCount() {
    CheckMainThread();
    return static_cast<int>(rows_.size());
}

std::string RecordingHost::RowSourcePath(int row) {
    CheckMainThread();
    return rows_.at(static_cast<std::size_t>(row));
}

void RecordingHost::SelectRow(int row) {
    CheckMainThread();
    selectedRows.push_back(row);
}

// /in/song.wav becomes the destination folder followed by song.out, so the folder has to end in a
// slash.
std::string RecordingHost::DestinationFor(const std::string& sourcePath) {
    CheckMainThread();
    return destinationFolder_ + PathFileName(PathWithoutExtension(sourcePath)) + ".out";
}

// A default report means that the row is not refused. Otherwise the test's own text travels in the
// report's other field, under kFolderUnusable.
RowProblemReport RecordingHost::RowRefusal(int row) {
    CheckMainThread();
    const auto found = refusals.find(row);
    if (found == refusals.end()) return {};
    RowProblemReport refusal(RowProblem::kFolderUnusable, RowSourcePath(row), std::string());
    refusal.other = found->second;
    return refusal;
}

bool RecordingHost::MayReplace(int) {
    CheckMainThread();
    return mayReplace;
}

void RecordingHost::RowFinished(int row, bool converted) {
    CheckMainThread();
    finishedRows.push_back(row);
    if (converted) convertedRows.push_back(row);
}

std::string RecordingHost::ApplyRename(const std::string& destinationPath) {
    CheckMainThread();
    const auto found = renames.find(destinationPath);
    return found == renames.end() ? destinationPath : found->second;
}

// fileBar holds just the last position, while maxFileBar keeps the furthest one even if the bar
// later goes back.
void RecordingHost::SetFileBar(int position) {
    CheckMainThread();
    fileBar = position;
    maxFileBar = std::max(maxFileBar, position);
}

void RecordingHost::SetTotalBar(int position) {
    CheckMainThread();
    totalBar = position;
    totalBars.push_back(position);
}

void RecordingHost::SetTitle(const std::string& title) {
    CheckMainThread();
    titles.push_back(title);
}

void RecordingHost::SetConvertedCaption(const std::string& caption) {
    CheckMainThread();
    convertedCaptions.push_back(caption);
}

void RecordingHost::SetWritingCaption(const std::string& caption) {
    CheckMainThread();
    writingCaptions.push_back(caption);
}

void RecordingHost::SetTimeRemainingCaption(const std::string& caption) {
    CheckMainThread();
    timeRemaining.push_back(caption);
}

void RecordingHost::AddRowProblem(const RowProblemReport& problem) {
    CheckMainThread();
    problems.push_back(RowProblemLine(problem));
}

// The count can fall again as rows end, so the peak is what shows that rows ran side by side.
void RecordingHost::SetRunningCount(int count) {
    CheckMainThread();
    mostRunning = std::max(mostRunning, count);
}

}  // namespace kestrov::test
