// Throughput of the pipeline's own stages: the re-chunker and the format
// converter (pass-through, a width change, a resample), in bytes of PCM.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/pipeline/FormatConverter.h"
#include "engine/pipeline/Rechunker.h"

namespace kestrov {
namespace {

// Three seconds of 44.1 kHz 16-bit stereo, a reader's usual block.
std::vector<std::uint8_t> ToneBlock(std::size_t bytes) {
    std::vector<std::uint8_t> block(bytes);
    // One 16-bit sample per two bytes, low byte first. The angle follows the byte index, so it
    // grows by 0.02 per sample, and the peak of 12000 stays well inside the 16-bit range. An odd
    // last byte stays 0.
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
        const auto v = static_cast<std::int16_t>(12000 * std::sin(static_cast<double>(i) * 0.01));
        block[i] = static_cast<std::uint8_t>(v & 0xFF);
        block[i + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
    }
    return block;
}

void BM_ReChunker(benchmark::State& state) {
    const auto input = ToneBlock(529200);
    // One rechunker serves all iterations. The input is 114 blocks of 4608 bytes and 3888 bytes
    // over, so it does not end on a block boundary.
    Rechunker rechunker(4608, true);
    for (auto _ : state) {
        rechunker.SetInput(input.data(), static_cast<std::uint32_t>(input.size()));
        std::uint32_t n = 0;
        std::uint64_t sum = 0;
        while (const std::uint8_t* block = rechunker.NextBlock(n)) sum += block[0];
        // Uses the sum, so that the compiler cannot drop the loop that reads the blocks.
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_ReChunker);

void Convert(benchmark::State& state, const WaveFormat& from, const WaveFormat& to) {
    // Rounds down to a multiple of four whole frames; with a blockAlign of 4 it stays 529200.
    const auto input = ToneBlock(529200 / 4 / from.blockAlign * 4 * from.blockAlign);
    bool failed = false;
    // Built outside the timed loop, so setup does not count.
    FormatConverter converter(&from, &to, failed);
    if (failed) {
        state.SkipWithError("conversion unavailable");
        return;
    }
    for (auto _ : state) {
        std::uint32_t length = 0;
        auto out = converter.Convert(input.data(), static_cast<std::uint32_t>(input.size()), length);
        benchmark::DoNotOptimize(out.get());
    }
    // Counts input bytes, not output: the 24-bit case writes more than its rate shows.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}

void BM_ConvertPassThrough(benchmark::State& state) {
    const WaveFormat cd = MakePcmFormat(44100, 2, 16);
    Convert(state, cd, cd);
}
BENCHMARK(BM_ConvertPassThrough);

void BM_Convert16To24Bit(benchmark::State& state) {
    Convert(state, MakePcmFormat(44100, 2, 16), MakePcmFormat(44100, 2, 24));
}
BENCHMARK(BM_Convert16To24Bit);

void BM_Resample48000To44100(benchmark::State& state) {
    // The same bytes read at 48 kHz last about 2.76 seconds, not three.
    Convert(state, MakePcmFormat(48000, 2, 16), MakePcmFormat(44100, 2, 16));
}
BENCHMARK(BM_Resample48000To44100);

}  // namespace
}  // namespace kestrov

BENCHMARK_MAIN();
