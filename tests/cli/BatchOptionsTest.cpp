// The pieces of a batch that other machines and tools rely on: the share of
// a path, the report's text of names, merging reports, and where a kept tree
// puts a file.
#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "app/batch/Destination.h"
#include "cli/BatchOptions.h"
#include "cli/Options.h"
#include "cli/RunReport.h"
#include "tests/cli/ParseFixture.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

using test::Parse;

// A share is written index/count with the index below the count, so 2/3 is the last of three while
// 3/3 and 1/0 name no share. A sign, a letter or trailing text is refused as well.
TEST(BatchOptions, SharesAreCountedFromZero) {
    struct Case {
        const char* text;
        bool valid;
        // Compared only where the text is valid; the zeros of the refused rows are fillers.
        std::uint64_t index, count;
    } const cases[] = {
        {"0/3", true, 0, 3},   {"2/3", true, 2, 3}, {"0/1", true, 0, 1},  {"3/3", false, 0, 0},  {"1/0", false, 0, 0},
        {"-1/3", false, 0, 0}, {"1", false, 0, 0},  {"a/3", false, 0, 0}, {"1/3x", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CliOptions options;
        std::string error;
        EXPECT_EQ(Parse({"--shard", c.text, "in"}, options, error), c.valid) << error;
        if (c.valid) {
            EXPECT_EQ(options.batch.shardIndex, c.index);
            EXPECT_EQ(options.batch.shardCount, c.count);
        } else {
            EXPECT_NE(error.find("--shard"), std::string::npos) << error;
        }
    }
    // The switches that take no value must refuse one, while --report keeps a lone dash as its
    // path.
    CliOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--flat", "--dry-run", "--report=-", "in"}, options, error)) << error;
    EXPECT_TRUE(options.batch.flat && options.batch.dryRun);
    EXPECT_EQ(options.batch.reportPath, "-");
    EXPECT_FALSE(Parse({"--dry-run=yes", "in"}, options, error));
}

// Machines of another build must agree: the hash is FNV-1a 64 of the bytes, fixed for good.
TEST(BatchOptions, TheShareOfAPathIsFnv1aOfItsBytes) {
    // The result is the hash modulo the count: 2^63 drops the top bit, so 0xcbf2... becomes
    // 0x4bf2....
    EXPECT_EQ(ShardOf("", 1ull << 63), 0xcbf29ce484222325ull % (1ull << 63));
    // A count of 2^64-1 is above both hashes here, so the remainder is the whole hash and can be
    // checked bit for bit.
    EXPECT_EQ(ShardOf("a", 0xFFFFFFFFFFFFFFFFull), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(ShardOf("foobar", 0xFFFFFFFFFFFFFFFFull), 0x85944171f73967e8ull);
    EXPECT_EQ(ShardOf("One/\xfe.wav", 1), 0u);
}

TEST(RunReport, NamesThatAreNotUtf8KeepTheirBytesInBase64) {
    struct Case {
        std::string text;
        bool valid;
    } const cases[] = {
        {"plain.wav", true},         {"caf\xc3\xa9.wav", true}, {"\xf0\x9f\x8e\xb5.mp3", true},
        {"\xff.wav", false},         {"\xc0\x80", false},  // overlong
        {"\xed\xa0\x80", false},                           // a surrogate
        {"\xe2\x82", false},                               // cut short
        {"\xf4\x90\x80\x80", false},                       // past U+10FFFF
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
    // One, two and three bytes cover the padding of two, one and no equals signs. The last case
    // needs bytes above 0x7F read as unsigned: FF FE splits into 63, 63 and 56, which are '/', '/'
    // and '4'.
    EXPECT_EQ(Base64("f"), "Zg==");
    EXPECT_EQ(Base64("fo"), "Zm8=");
    EXPECT_EQ(Base64("foo"), "Zm9v");
    EXPECT_EQ(Base64("\xff\xfe"), "//4=");

    ReportRow row;
    row.source = "/in/\xff.wav";
    row.destination = "/out/x.mp3";
    row.status = "converted";
    row.seconds = 1.23456;
    row.bytesIn = 10;
    row.bytesOut = 5;
    // Only the source gets a _base64 field, because the destination is valid UTF-8. The bad byte
    // becomes U+FFFD in the text, the unset problem and reason are written as null, and 1.23456
    // seconds is rounded to three places.
    EXPECT_EQ(ReportLine(row),
              "{\"source\":\"/in/\xef\xbf\xbd.wav\",\"source_base64\":\"L2luL/8ud2F2\","
              "\"destination\":\"/out/x.mp3\",\"status\":\"converted\",\"problem\":null,"
              "\"reason\":null,\"seconds\":1.235,\"bytes_in\":10,\"bytes_out\":5}");
}

TEST(RunReport, MergingKeepsEachSourceOnceWithItsLatestRow) {
    test::TestFolder folder;
    auto line = [](const std::string& source, const char* status) {
        ReportRow row;
        row.source = source;
        row.destination = "/out" + source;  // each its own: two converted rows on one would fail the merge
        row.status = status;
        return ReportLine(row) + "\n";
    };
    const std::string first = folder.WriteFile("a.jsonl", line("/a", "failed") + line("/b", "converted"));
    // The bare newline between the rows is an empty line, which the merge must pass over. The row
    // of /a here comes later than the failed one in the first file and replaces it.
    const std::string second = folder.WriteFile("b.jsonl", line("/c", "converted") + "\n" + line("/a", "converted"));
    const std::string merged = folder / "merged.jsonl";
    std::FILE* out = std::fopen(merged.c_str(), "w");
    std::string error;
    ASSERT_TRUE(MergeReports({first, second}, out, error)) << error;
    // Closed before the file is read back, since rows still in the stdio buffer would be missing
    // from the text.
    std::fclose(out);
    std::ifstream in(merged);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, line("/a", "converted") + line("/b", "converted") + line("/c", "converted"));

    // A good row comes first, so the message also shows that lines are counted from one.
    const std::string broken = folder.WriteFile("broken.jsonl", line("/a", "failed") + "{\"source\":\n");
    EXPECT_FALSE(MergeReports({broken}, stdout, error));
    EXPECT_EQ(error, "'" + broken + "' line 2 is not a row of a report.");
}

// The part of the source below its base is what gets added to the output folder:
// /m/Artist/One/01.wav from /m/ leaves Artist/One/01.wav and so /out/Artist/One/01.mp3. With no
// usable base only the file name is left.
TEST(DestinationRule, AKeptTreeStartsBelowTheFolderThatBroughtTheSourceIn) {
    struct Case {
        bool toThisFolder;
        bool keepTree;
        const char* source;
        const char* base;
        const char* destination;
    } const cases[] = {
        {true, true, "/m/Artist/One/01.wav", "/m/", "/out/Artist/One/01.mp3"},
        {true, true, "/m/Artist/One/01.wav", "/m/Artist/One/", "/out/01.mp3"},
        {true, true, "/m/Artist/One/01.wav", "", "/out/01.mp3"},               // marked alone
        {true, true, "/elsewhere/01.wav", "/m/", "/out/01.mp3"},               // not below it
        {true, false, "/m/Artist/One/01.wav", "/m/", "/out/01.mp3"},           // flat
        {false, true, "/m/Artist/One/01.wav", "/m/", "/m/Artist/One/01.mp3"},  // beside the source
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + std::string(" from ") + c.base);
        DestinationRule rule;
        rule.toThisFolder = c.toThisFolder;
        rule.keepTree = c.keepTree;
        rule.folder = "/out";
        // The format whose extension is .mp3, as the expected destinations show.
        rule.outputFormat = 1;
        EXPECT_EQ(rule.DestinationFor(c.source, c.base), c.destination);
    }
}

}  // namespace
}  // namespace kestrov
