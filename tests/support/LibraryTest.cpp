/*
 * Checks library lookup and loading against real files: a module whose path comes in as a build
 * macro, the system's C library and an empty probe file made for the occasion. The lookup tests
 * need nothing but a file's presence, so the probe holds no code, while the loading test opens the
 * module, finds its function and calls it. Working folder and environment are changed in inner
 * scopes, so each change is undone before the next place is tried.
 */
#include "support/Library.h"

#include <gtest/gtest.h>

#include "TestFolder.h"
#include "support/Paths.h"

namespace kestrov {
namespace {

using test::ScopedCurrentFolder;
using test::ScopedEnvironment;
using test::TestFolder;

const std::string kModulePath = KESTROV_TEST_MODULE;

TEST(LibraryTest, ProgramFolderHoldsTheRunningProgram) {
    const std::string folder = ProgramFileFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(PathExists(folder + "support_tests"));
    // The build puts the run-time libraries beside the programs.
    EXPECT_EQ(ProgramLibraryFolder(), PathFolder(kModulePath));
}

TEST(LibraryTest, IsLibraryPresentLooksWhereTheLoaderLooksAndInCurrentFolder) {
    // The process id keeps the name apart from that of another test process running at the same
    // time.
    const std::string name = "libkestrov-probe-" + std::to_string(getpid()) + ".so";
    TestFolder dir;
    dir.WriteFile(name);
    EXPECT_FALSE(IsLibraryPresent(name));
    {
        ScopedCurrentFolder inside(dir.Path());
        EXPECT_TRUE(IsLibraryPresent(name));
    }
    {
        // The missing first entry shows that the search goes on to the next one in the list.
        ScopedEnvironment path("LD_LIBRARY_PATH", "/nonexistent:" + dir.Path());
        EXPECT_TRUE(IsLibraryPresent(name));
    }
    EXPECT_TRUE(IsLibraryPresent("libc.so.6"));                // a system library folder
    EXPECT_TRUE(IsLibraryPresent(PathFileName(kModulePath)));  // the program's own folder
    EXPECT_TRUE(IsLibraryPresent(dir / name));
    EXPECT_FALSE(IsLibraryPresent(""));
}

TEST(LibraryTest, LoadsLibraryAndFindsSymbols) {
    for (const std::string& name : {kModulePath, PathFileName(kModulePath)}) {
        SCOPED_TRACE(name);
        SLibrary library(name);
        ASSERT_TRUE(library.IsLoaded());
        auto* answer = reinterpret_cast<int (*)()>(library.Symbol("kestrov_test_answer"));
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer(), 42);
        EXPECT_EQ(library.Symbol("kestrov_no_such_symbol"), nullptr);
    }
    SLibrary missing("libkestrov-missing.so");
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_EQ(missing.Symbol("kestrov_test_answer"), nullptr);
}

}  // namespace
}  // namespace kestrov
