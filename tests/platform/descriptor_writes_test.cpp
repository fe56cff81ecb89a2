// Writing beside a stream by its file's descriptor: which streams have one, where its writes go,
// and the stream going on after them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/fs/file.h"
#include "temp_dir.h"

namespace {

using plat_test::TempDir;

// Only a binary stream on a plain file is written beside: a text-mode stream turns LF into CR LF,
// a string writer and a pipe have no file to write into.
TEST(DescriptorWrites, OnlyABinaryStreamOnAPlainFileHasADescriptor) {
    TempDir dir;
    struct Case {
        const char* what;
        const char* mode;
        bool has;
    };
    const Case cases[] = {{"binary", "wb", true}, {"binary update", "w+b", true}, {"text mode", "w", false}};
    for (const Case& c : cases) {
        FILE* f = plat::FOpen(dir.In("a.txt").c_str(), c.mode);
        ASSERT_NE(nullptr, f) << c.what;
        std::fputs("held", f);
        const int fd = plat::PlainFileDescriptor(f);
        EXPECT_EQ(c.has, fd >= 0) << c.what;
        // What the stream held is in the file before the descriptor writes after it.
        if (fd >= 0) {
            EXPECT_EQ("held", dir.Read("a.txt")) << c.what;
        }
        std::fclose(f);
    }
    std::string text;
    FILE* w = plat::OpenStringWriter(&text);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(-1, plat::PlainFileDescriptor(w));
    std::fclose(w);
    int ends[2];
    ASSERT_EQ(0, pipe(ends));
    FILE* p = fdopen(ends[1], "wb");
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(-1, plat::PlainFileDescriptor(p));
    std::fclose(p);
    close(ends[0]);
    EXPECT_EQ(-1, plat::PlainFileDescriptor(nullptr));
}

TEST(DescriptorWrites, AFileOpenForAppendingHasNoWritePlace) {
    TempDir dir;
    dir.Write("a.bin", "12345");
    FILE* f = plat::FOpen(dir.In("a.bin").c_str(), "r+b");
    ASSERT_NE(nullptr, f);
    ASSERT_EQ(0, std::fseek(f, 3, SEEK_SET));
    std::uint64_t place = 99;
    EXPECT_TRUE(plat::DescriptorWritePlace(plat::PlainFileDescriptor(f), &place));
    EXPECT_EQ(3u, place);
    std::fclose(f);
    f = plat::FOpen(dir.In("a.bin").c_str(), "ab");
    ASSERT_NE(nullptr, f);
    EXPECT_FALSE(plat::DescriptorWritePlace(plat::PlainFileDescriptor(f), &place));
    std::fclose(f);
    EXPECT_FALSE(plat::DescriptorWritePlace(-1, &place));
}

// More runs than one system call takes, empty ones among them, then bytes passed over: the file
// holds the runs in their order and its own bytes where they were passed over, and the stream
// writes on after them.
TEST(DescriptorWrites, RunsAndSkipsLandInOrderAndTheStreamGoesOnAfterThem) {
    TempDir dir;
    const std::string before(20000, '.');
    dir.Write("a.bin", before);
    FILE* f = plat::FOpen(dir.In("a.bin").c_str(), "r+b");
    ASSERT_NE(nullptr, f);
    std::fputs("ab", f);
    const int fd = plat::PlainFileDescriptor(f);
    ASSERT_GE(fd, 0);
    std::vector<std::string> texts;
    for (int i = 0; i < 2500; ++i) texts.push_back(i % 7 == 0 ? "" : std::to_string(i) + ",");
    std::vector<plat::ByteRun> runs;
    std::string expected = "ab";
    for (const std::string& t : texts) {
        runs.push_back(plat::ByteRun{t.data(), t.size()});
        expected += t;
    }
    ASSERT_LT(expected.size() + 5, before.size());
    ASSERT_TRUE(plat::WriteRuns(fd, runs.data(), runs.size()));
    ASSERT_TRUE(plat::SkipBytes(fd, 4));
    expected += "....";
    ASSERT_TRUE(plat::SeekStreamToDescriptor(f, fd));
    std::fputs("z", f);
    expected += "z";
    std::fclose(f);
    EXPECT_EQ(expected + before.substr(expected.size()), dir.Read("a.bin"));
    const plat::ByteRun one{"x", 1};
    EXPECT_FALSE(plat::WriteRuns(-1, &one, 1));
}

}  // namespace
