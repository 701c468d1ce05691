// Sources that are no regular file are refused without waiting on them: a
// FIFO with no writer would block an ordinary open for ever.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/RegularFile.h"
#include "tests/support/TestFolder.h"

namespace kestrov {
namespace {

using State = RegularFile::State;

// Each path is opened both through RegularFile and through IsNonRegularFile, and the two must
// agree. A folder counts as kUnopenable, not kNotRegular, so the second function answers false for
// it just as for a missing file.
TEST(RegularFile, OpensOnlyRegularFilesAndNeverWaits) {
    test::TestFolder folder;
    const std::string f = folder.Path() + "/";
    std::ofstream(f + "song.flac") << "fLaC....";
    ASSERT_EQ(::symlink((f + "song.flac").c_str(), (f + "link.flac").c_str()), 0);
    ASSERT_EQ(::mkfifo((f + "fifo.wav").c_str(), 0600), 0);
    // The links to a device and to the FIFO show that the type of the target decides, not that of
    // the link.
    ASSERT_EQ(::symlink("/dev/zero", (f + "zero.flac").c_str()), 0);
    ASSERT_EQ(::symlink((f + "fifo.wav").c_str(), (f + "to-fifo.flac").c_str()), 0);
    ASSERT_EQ(::mkdir((f + "folder.wav").c_str(), 0700), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = f + "sock.ogg";
    // A socket address holds its path in a small fixed array, so the length is checked before the
    // copy. Being strictly smaller leaves room for the terminating zero, which the copy includes.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    // Binding is what creates the socket's entry in the folder.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const struct {
        std::string path;
        State state;
    } cases[] = {
        {f + "song.flac", State::kOpen},         {f + "link.flac", State::kOpen},  // a link to a regular file is one
        {f + "fifo.wav", State::kNotRegular},    {f + "to-fifo.flac", State::kNotRegular},
        {f + "zero.flac", State::kNotRegular},   {"/dev/null", State::kNotRegular},
        {socketPath, State::kNotRegular},        {f + "folder.wav", State::kUnopenable},
        {f + "missing.wav", State::kUnopenable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const RegularFile file(c.path);
        EXPECT_EQ(file.Status(), c.state);
        EXPECT_EQ(IsNonRegularFile(c.path), c.state == State::kNotRegular);
        if (c.state != State::kOpen) {
            EXPECT_EQ(file.Handle(), -1);
            continue;
        }
        // The content "fLaC...." is eight bytes long.
        EXPECT_EQ(file.Size(), 8u);
        char head[4] = {};
        // pread takes its own offset, so the result does not depend on where the handle stands.
        EXPECT_EQ(::pread(file.Handle(), head, sizeof head, 0), 4);
        EXPECT_EQ(std::string(head, 4), "fLaC");
    }
    ::close(sock);
}

}  // namespace
}  // namespace kestrov
