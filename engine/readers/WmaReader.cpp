/*
 * Adapts a library that pushes decoded audio to the pull loop of a Reader. The constructor binds
 * the library, creates the reader with the callback, checks the output format, opens the output
 * stage and starts the reading last, once the callback has its targets. From then on
 * SampleCallback carries PCM into the stage, while StatusCallback turns status codes into chain
 * failures, damage marks or the end. ProcessNextBlock polls that end, and the destructor takes the
 * chain down from its source.
 */
#include "engine/readers/WmaReader.h"

#include <cstring>

#include "acm/PcmStream.h"
#include "engine/bindings/WmaBinding.h"

namespace kestrov {

namespace {

// The longest wait of one call: the run checks for a cancel and updates the
// bars between calls.
constexpr auto kLongestWait = std::chrono::milliseconds(25);

}  // namespace

wma::Result WmaReadCallback::QueryInterface(const wma::InterfaceId&, void**) {
    return wma::kNoInterface;
}

std::uint32_t WmaReadCallback::AddRef() {
    return static_cast<std::uint32_t>(++referenceCount_);
}

std::uint32_t WmaReadCallback::Release() {
    return static_cast<std::uint32_t>(--referenceCount_);
}

// The time stamp is stored after the write returns, so progress does not run ahead of what the
// stage was given. An empty piece leaves it as it was.
wma::Result WmaReadCallback::SampleCallback(const std::uint8_t* data, std::uint32_t length, std::uint32_t time) {
    if (length == 0) return wma::kOk;
    if (OutputStage* output = output_.load(std::memory_order_acquire)) output->Write(data, length);
    progressDone_.store(time, std::memory_order_relaxed);
    return wma::kOk;
}

void WmaReadCallback::Finish() {
    {
        const std::lock_guard<std::mutex> lock(endMutex_);
        finished_.store(true, std::memory_order_release);
    }
    // Notified with the mutex released, so the woken worker does not run straight into a lock
    // still held here.
    ended_.notify_all();
}

bool WmaReadCallback::WaitUntilFinished(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(endMutex_);
    // The predicate is tested before the first sleep and after every wake: an end already raised
    // returns at once, and a spurious wake does not count as one.
    return ended_.wait_for(lock, timeout, [this] { return Finished(); });
}

wma::Result WmaReadCallback::StatusCallback(wma::Status status, wma::Result result, const void* detail) {
    switch (status) {
    case wma::kStatusNoRights:
        // Raised before Finish, so a worker that sees the end also finds its cause.
        failures_.Raise(RowProblem::kProtectedWma);
        Finish();
        break;
    case wma::kStatusError:
    case wma::kStatusMissingCodec:
        // A reading that found none of the packets its header counts: the header is broken.
        failures_.Raise(status == wma::kStatusError && result == wma::kFileCorrupt ? RowProblem::kDamagedHeader
                                                                                   : RowProblem::kReadFailed);
        Finish();
        break;
    case wma::kStatusEndOfFile: Finish(); break;
    // Damage does not end the reading. MarkDamage keeps the first position: reports at 5000 and
    // then 9000 ms leave 5000.
    case wma::kStatusDamaged:
        if (ConversionContext* context = damageMark_.load(std::memory_order_acquire); context && detail) {
            std::uint32_t atMs = 0;
            std::memcpy(&atMs, detail, sizeof atMs);
            context->MarkDamage(atMs);
        }
        break;
    default: break;
    }
    return wma::kOk;
}

WmaReader::WmaReader(const std::string& sourcePath, ConversionContext& context, ConvertError& error) {
    error = ConvertError::kOk;
    const wma::CreateReaderEntry createReader = BindWmaReader();
    if (!createReader) {
        error = ConvertError::kCodecUnavailable;
        return;
    }
    callback_ = std::make_unique<WmaReadCallback>(context.failures);
    // The path goes over as the file system's own bytes.
    const wma::Result created = createReader(sourcePath.c_str(), callback_.get(), &reader_, nullptr);
    if (wma::Failed(created) || !reader_) {
        // Nulled so that the destructor neither stops nor releases a reader whose creation failed.
        reader_ = nullptr;
        error = created == wma::kFileCorrupt ? ConvertError::kDamagedHeader : ConvertError::kCodecUnavailable;
        return;
    }
    WaveFormat format{};
    // The result is not looked at: a record left zeroed has 0 channels and is refused below.
    reader_->GetOutputFormat(reinterpret_cast<wma::WaveFormatRecord*>(&format), sizeof format);
    if (format.samplesPerSec < acm::PcmStream::kMinRate || format.samplesPerSec > acm::PcmStream::kMaxRate ||
        format.channels == 0 || format.channels > acm::PcmStream::kMaxChannels) {
        error = ConvertError::kFormatUnsupported;  // no target takes it
        return;
    }
    bool opened = false;
    output_ = CreateOutputStage(context, &format, opened);
    if (!opened) {
        error = ConvertError::kOutputFailed;
        return;
    }
    std::uint32_t duration = 0;
    wma::AttributeType type = wma::kAttributeDword;
    std::uint16_t length = sizeof duration;
    reader_->GetAttributeByName(u"Duration", &type, reinterpret_cast<std::uint8_t*>(&duration), &length);
    callback_->SetProgressTotal(duration);
    callback_->SetOutput(output_.get());
    callback_->SetDamageMark(&context);
    // A reading that cannot start (no thread for its delivery) would never
    // report an end: the source is not read, and the run says so.
    if (wma::Failed(reader_->Start())) {
        // error stays kOk here; the failure travels through the context, and started_ stays false,
        // so the first ProcessNextBlock ends the run's loop.
        context.failures.Raise(RowProblem::kReadFailed);
        return;
    }
    started_ = true;
}

WmaReader::~WmaReader() {
    if (reader_) {
        // Stopped first because the callback holds a bare pointer to the output stage.
        reader_->Stop();
        reader_->Release();
        reader_ = nullptr;
    }
    callback_.reset();
    output_.reset();
}

bool WmaReader::ProcessNextBlock() {
    if (!started_) return false;
    return !callback_->WaitUntilFinished(kLongestWait);
}

void WmaReader::GetProgress(std::uint32_t progress[2]) {
    // There is no callback when binding the library failed; both values are then 0.
    progress[0] = callback_ ? callback_->ProgressTotal() : 0;
    progress[1] = callback_ ? callback_->ProgressDone() : 0;
}

std::unique_ptr<Reader> CreateWmaReader(const std::string& sourcePath, ConversionContext& context, ConvertError& code) {
    return std::make_unique<WmaReader>(sourcePath, context, code);
}

}  // namespace kestrov
