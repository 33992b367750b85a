/*
 * Checks that ReadRegularFile returns the whole content of a regular file within a byte limit and
 * otherwise gives an error with the file and an exact reason.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "engine/core/RegularFile.h"
#include "tests/support/TempDir.h"

using namespace prelude;
using prelude::test::TempDir;

TEST(RegularFile, WhatIsNotASmallRegularFileIsRefusedNamingTheFile) {
    TempDir dir;
    dir.Write("ten.txt", "0123456789");
    std::filesystem::create_directories(dir / "folder");
    // Opening a FIFO for plain reading waits for a writer, and none exists here, so a reader that
    // did so would hang the test.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Row {
        std::string name;
        std::size_t maxBytes;
        std::string reason;  // empty: read
    };
    // The limit is inclusive: ten bytes pass with a limit of 10 and fail with 9.
    const Row rows[] = {
        {"ten.txt", 10, ""},
        {"ten.txt", 9, "larger than the 9 bytes a document may have"},
        {"missing.txt", 10, "No such file or directory"},
        {"folder", 10, "not a regular file"},
        {"fifo", 10, "not a regular file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto bytes = ReadRegularFile(dir / row.name, row.maxBytes);
        if (row.reason.empty()) {
            ASSERT_TRUE(bytes) << bytes.error().Text();
            EXPECT_EQ(*bytes, "0123456789");
        } else {
            ASSERT_FALSE(bytes);
            EXPECT_EQ(bytes.error().file, (dir / row.name).string());
            EXPECT_EQ(bytes.error().reason, row.reason);
        }
    }
}

TEST(RegularFile, AFileUnderProcThatStatesNoSizeIsReadWhole) {
    // Files here report a size of 0 yet yield text, so the reader cannot rely on the stated size.
    auto status = ReadRegularFile("/proc/self/status", 1 << 20);
    ASSERT_TRUE(status) << status.error().Text();
    EXPECT_NE(status->find("Name:"), std::string::npos);
}
