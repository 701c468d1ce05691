// The WMA reader: the Windows Media Audio library reads and decodes on a
// thread of its own and pushes PCM and status changes into the callback,
// which writes each piece straight into the output stage. ProcessNextBlock
// only waits, 25 ms a call at most, until the callback has seen an end; the
// end wakes it at once.
//
// Thread model: the constructor, ProcessNextBlock, GetProgress and the
// destructor run on the conversion run's worker; the callback's operations
// on the library's delivery thread. Between the reader's start and its stop
// only the delivery thread touches the output stage. The flags and progress
// values the two share are atomics; the end flag is also raised under the
// callback's mutex, so that a waiting worker cannot miss its signal.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "codecs/wmaudsdk/wmaudsdk.h"
#include "engine/pipeline/OutputStage.h"
#include "engine/pipeline/Reader.h"

namespace kestrov {

class WmaReadCallback final : public wma::IWMAudioReadCallback {
public:
    // kProtectedWma is raised when the source turns out to be protected content,
    // kDamagedHeader when its header counts packets of which none can be found,
    // kReadFailed when the reading ends on another error or finds no decoder
    // for its audio: the source did not arrive whole. Audio lost part-way is
    // marked on the context given by SetDamageMark.
    explicit WmaReadCallback(ChainFailures& failures) : failures_(failures) {}
    ~WmaReadCallback() = default;
    WmaReadCallback(const WmaReadCallback&) = delete;
    WmaReadCallback& operator=(const WmaReadCallback&) = delete;

    // Answers no interface, leaving object untouched.
    wma::Result QueryInterface(const wma::InterfaceId& id, void** object) override;
    // The count only: the reader owns and deletes the callback.
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    wma::Result SampleCallback(const std::uint8_t* data, std::uint32_t length, std::uint32_t time) override;
    wma::Result StatusCallback(wma::Status status, wma::Result result, const void* detail) override;

    // Given before the library is started.
    void SetOutput(OutputStage* output) { output_.store(output, std::memory_order_release); }
    // Where a loss the library reports is marked (none: it is not marked).
    void SetDamageMark(ConversionContext* context) { damageMark_.store(context, std::memory_order_release); }
    void SetProgressTotal(std::uint32_t total) { progressTotal_.store(total, std::memory_order_relaxed); }

    bool Finished() const { return finished_.load(std::memory_order_acquire); }
    // Returns once the reading has ended or after timeout; whether it has ended.
    bool WaitUntilFinished(std::chrono::milliseconds timeout);
    std::uint32_t ProgressTotal() const { return progressTotal_.load(std::memory_order_relaxed); }
    std::uint32_t ProgressDone() const { return progressDone_.load(std::memory_order_relaxed); }
    std::int32_t ReferenceCount() const { return referenceCount_.load(); }

private:
    void Finish();

    std::mutex endMutex_;
    std::condition_variable ended_;
    std::atomic<bool> finished_{false};
    std::atomic<std::uint32_t> progressTotal_{0};
    std::atomic<std::uint32_t> progressDone_{0};
    std::atomic<std::int32_t> referenceCount_{1};
    std::atomic<OutputStage*> output_{nullptr};
    std::atomic<ConversionContext*> damageMark_{nullptr};
    ChainFailures& failures_;
};

class WmaReader : public Reader {
public:
    // error is set to kOk first: kCodecUnavailable when the library or the
    // source cannot be opened, kDamagedHeader for an ASF file whose header
    // does not hold together, kFormatUnsupported for a rate or channel count
    // no target takes, kOutputFailed when the output stage cannot open its writer.
    WmaReader(const std::string& sourcePath, ConversionContext& context, ConvertError& error);
    // Stops the library (no callback follows), releases it, deletes the
    // callback, then destroys the output stage, which completes the file.
    ~WmaReader() override;
    WmaReader(const WmaReader&) = delete;
    WmaReader& operator=(const WmaReader&) = delete;

    // Waits up to 25 ms for the end of the reading; true while it goes on.
    bool ProcessNextBlock() override;
    // progress[0] = "Duration", progress[1] = the latest sample's time stamp.
    void GetProgress(std::uint32_t progress[2]) override;

private:
    wma::IWMAudioReader* reader_ = nullptr;
    std::unique_ptr<OutputStage> output_;
    std::unique_ptr<WmaReadCallback> callback_;
    bool started_ = false;
};

// The source table's factory for this reader.
std::unique_ptr<Reader> CreateWmaReader(const std::string& sourcePath, ConversionContext& context, ConvertError& code);

}  // namespace kestrov
