/*
 * Runs SFile and the two file size functions on real files, links, a FIFO and devices, and checks
 * bytes, return values, error flags and message boxes together. The fixture puts in a message box
 * handler before each test and takes it out afterwards, so each box lands in a list that a test
 * compares as a whole. That list grows through a test, so one that checks it in several phases
 * clears it in between. The tests need a POSIX system, since they use mkfifo and paths under /dev.
 */
#include "support/SFile.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "TestFolder.h"
#include "support/MessageBox.h"

namespace kestrov {
namespace {

using test::TestFolder;

// The defaulted comparison lets whole lists be compared, so a missing, extra or reordered box
// fails a test as surely as a wrong text.
struct Box {
    std::string text;
    std::string caption;
    bool operator==(const Box&) const = default;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Box; without it a
// mismatch would print raw bytes.
void PrintTo(const Box& box, std::ostream* out) {
    *out << box.caption << ": " << box.text;
}

// Records the message boxes instead of printing them.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetMessageBoxHandler([this](const std::string& text, const std::string& caption) {
            boxes_.push_back({text, caption});
        });
    }
    // The handler holds a pointer to the fixture, so it must be gone before the fixture is
    // destroyed, or a later box would be written to a dead list.
    void TearDown() override { SetMessageBoxHandler({}); }

    // A file that cannot be opened gives an empty string, the same as an empty file.
    std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TestFolder dir_;
    std::vector<Box> boxes_;
};

TEST_F(FileTest, WritesAndReadsAtEachSeekMode) {
    const std::string path = dir_ / "out.bin";
    {
        SFile file(path, SFile::kWrite, SFile::kCreateAlways, true);
        ASSERT_TRUE(file.IsOpen());
        // The content grows from "xyz" to "xyzdef", then turns into "abcdef". That third write
        // leaves the position at 3, so the "g" replaces the "d" and the size stays 6.
        EXPECT_TRUE(file.Write("xyz", 3, kSeekStart));
        EXPECT_TRUE(file.Write("def", 3, kSeekEnd));
        EXPECT_TRUE(file.Write("abc", 3, kSeekStart));  // overwrites the start
        EXPECT_TRUE(file.Write("g", 1, 7));             // any other mode: where it stands
        EXPECT_EQ(HandleFileSize(file.Handle()), 6u);
    }
    EXPECT_EQ(Contents(path), "abcgef");

    SFile file(path, SFile::kRead, SFile::kOpenExisting, true);
    ASSERT_TRUE(file.IsOpen());
    char buffer[16] = {};
    // Nothing lies beyond the end, so zero bytes come back, and the empty box list checked below
    // shows that this is no error.
    EXPECT_EQ(file.Read(buffer, 2, kSeekEnd), 0u);
    EXPECT_EQ(file.Read(buffer, 2, kSeekStart), 2u);
    // Carries on at offset 2, where the last read stopped. The buffer began zeroed, so the four
    // characters are also a terminated string.
    EXPECT_EQ(file.Read(buffer + 2, 2, kSeekCurrent), 2u);
    EXPECT_STREQ(buffer, "abcg");
    EXPECT_TRUE(boxes_.empty());

    // Creating again empties the file.
    SFile again(path, SFile::kWrite, SFile::kCreateAlways, true);
    EXPECT_EQ(HandleFileSize(again.Handle()), 0u);
}

TEST_F(FileTest, ShortReadAtEndOfFileIsNoError) {
    const std::string content(1000, 'w');
    const std::string path = dir_.WriteFile("short.fmt", content);
    SFile file(path, SFile::kRead, SFile::kOpenExisting, true);
    std::vector<char> buffer(5096);
    // Starts as 1 so that the 0 checked below proves that Read clears the flag itself.
    std::uint8_t errorFlag = 1;
    EXPECT_EQ(file.Read(buffer.data(), 5096, kSeekStart, &errorFlag), 1000u);
    EXPECT_EQ(errorFlag, 0);
    EXPECT_EQ(std::string(buffer.data(), 1000), content);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(FileTest, OpenFailureShowsBoxOnlyWhenAsked) {
    const std::string missing = dir_ / "missing/out.wav";  // no parent folder, even for root
    struct Case {
        unsigned access;
        SFile::Creation creation;
        bool showErrors;
        std::vector<Box> boxes;
    };
    // The caption follows the access: a request that includes writing gets the write caption, even
    // when it also reads, and only a pure read gets the read caption.
    const Case cases[] = {
        {SFile::kWrite, SFile::kCreateAlways, true, {{"Unable to open '" + missing + "'", "Disk Write Error"}}},
        {SFile::kRead | SFile::kWrite,
         SFile::kOpenExisting,
         true,
         {{"Unable to open '" + missing + "'", "Disk Write Error"}}},
        {SFile::kRead, SFile::kOpenExisting, true, {{"Unable to open '" + missing + "'", "Disk Read Error"}}},
        {SFile::kWrite, SFile::kCreateAlways, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.access);
        boxes_.clear();
        SFile file(missing, c.access, c.creation, c.showErrors);
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(boxes_, c.boxes);
    }
}

TEST_F(FileTest, FolderDoesNotOpenAsFile) {
    // POSIX lets a folder be opened read-only, so a successful open call alone would not give this
    // result.
    SFile file(dir_.Path(), SFile::kRead, SFile::kOpenExisting, true);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(boxes_, (std::vector<Box>{{"Unable to open '" + dir_.Path() + "'", "Disk Read Error"}}));
}

// A FIFO, or a link to a device, put where a file to read was: the open
// returns at once and fails; a link to a regular file still reads.
TEST_F(FileTest, OnlyARegularFileOpensForReading) {
    const std::string fifo = dir_ / "x.wav";
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // plain blocking open would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir_ / "zero.wav");
    const std::string real = dir_.WriteFile("real.wav", "RIFF");
    std::filesystem::create_symlink(real, dir_ / "link.wav");
    for (const std::string name : {"x.wav", "zero.wav"}) {
        SFile file(dir_ / name, SFile::kRead, SFile::kOpenExisting, false);
        EXPECT_FALSE(file.IsOpen()) << name;
    }
    SFile linked(dir_ / "link.wav", SFile::kRead, SFile::kOpenExisting, false);
    char head[4] = {};
    EXPECT_EQ(linked.Read(head, 4, kSeekStart, nullptr), 4u);
    EXPECT_EQ(std::string(head, 4), "RIFF");
    // Writing to a device is still writing (the full-disk test writes to /dev/full).
    SFile zero("/dev/zero", SFile::kWrite, SFile::kOpenExisting, false);
    // The regular file rule holds for reading only; the same device that was refused above through
    // a link opens for writing.
    EXPECT_TRUE(zero.IsOpen());
}

TEST_F(FileTest, TransferErrorsAreReported) {
    const std::string path = dir_.WriteFile("data.bin", "content");
    char buffer[8];
    {
        // The descriptor refuses the transfer it was not opened for.
        SFile writeOnly(path, SFile::kWrite, SFile::kOpenExisting, true);
        // Starts as 0, the opposite of what is expected, so the 1 must come from the failed read.
        std::uint8_t errorFlag = 0;
        EXPECT_EQ(writeOnly.Read(buffer, sizeof buffer, kSeekStart, &errorFlag), 0u);
        EXPECT_EQ(errorFlag, 1);
        SFile readOnly(path, SFile::kRead, SFile::kOpenExisting, true);
        EXPECT_FALSE(readOnly.Write("x", 1, kSeekEnd));
    }
    // Exactly two boxes, in the order of the transfers, also prove that both opens succeeded
    // without one.
    EXPECT_EQ(boxes_,
              (std::vector<Box>{{"Unable to read from '" + path + "'", "Disk Read Error"},
                                {"Unable to write to '" + path + "'", "Disk Write Error"}}));

    boxes_.clear();
    // With boxes turned off the flag is still set, so a quiet caller can tell a failed read from
    // the end of the file.
    SFile quiet(path, SFile::kWrite, SFile::kOpenExisting, false);
    std::uint8_t errorFlag = 0;
    EXPECT_EQ(quiet.Read(buffer, sizeof buffer, kSeekStart, &errorFlag), 0u);
    EXPECT_EQ(errorFlag, 1);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(FileTest, DeviceFullFailsWrite) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    SFile full("/dev/full", SFile::kWrite, SFile::kOpenExisting, true);
    ASSERT_TRUE(full.IsOpen());
    // The device opens normally and refuses each write as if the disk were full, so the error
    // appears only at the transfer.
    EXPECT_FALSE(full.Write("abc", 3, kSeekCurrent));
    EXPECT_EQ(boxes_, (std::vector<Box>{{"Unable to write to '/dev/full'", "Disk Write Error"}}));
}

TEST_F(FileTest, ClosedFileTransfersNothingQuietly) {
    SFile file(dir_ / "missing", SFile::kRead, SFile::kOpenExisting, false);
    char buffer[4];
    std::uint8_t errorFlag = 1;
    EXPECT_EQ(file.Read(buffer, sizeof buffer, kSeekStart, &errorFlag), 0u);
    // A file that never opened reports no transfer error: the flag goes from 1 to 0 and the count
    // is 0, just as at the end of a file. Callers have to ask IsOpen() to tell the two apart.
    EXPECT_EQ(errorFlag, 0);
    EXPECT_FALSE(file.Write("x", 1, kSeekStart));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(FileTest, FileSizes) {
    struct Case {
        std::string path;
        std::uint64_t size;
        std::uint8_t failed;
    };
    // Missing, empty and folder paths all give size 0, so only the flag separates an empty file
    // from a failure.
    const Case cases[] = {
        {dir_ / "missing.wav", 0, 1},
        {dir_.WriteFile("empty.wav"), 0, 0},
        {dir_.WriteFile("three.wav", "abc"), 3, 0},
        {dir_.Path(), 0, 1},  // a folder has no file size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Seeded with the opposite of the expected flag, so a call that leaves it untouched fails
        // in either direction.
        std::uint8_t failed = static_cast<std::uint8_t>(!c.failed);
        EXPECT_EQ(PathFileSize(c.path, &failed), c.size);
        EXPECT_EQ(failed, c.failed);
    }
    std::uint8_t failed = 0;
    EXPECT_EQ(HandleFileSize(-1, &failed), 0u);
    EXPECT_EQ(failed, 1);
}

}  // namespace
}  // namespace kestrov
