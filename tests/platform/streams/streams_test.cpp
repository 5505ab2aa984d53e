#include <gtest/gtest.h>

#include <random>

#include "platform/streams/buffered_stream.h"
#include "platform/streams/file_streams.h"
#include "platform/streams/memory_stream.h"
#include "tests/support/test_paths.h"

namespace vyrdax {
namespace {

using enum SeekOrigin;

class Streams : public testing::Test {
protected:
    // Writes the file with bytes that differ from place to place.
    std::string Fill(size_t size) {
        std::string content(size, 0);
        for (char& c : content) c = static_cast<char>(random_());
        test::WriteFile(path_, content);
        return content;
    }

    const std::string path_ = test::Root() / "data";
    std::minstd_rand random_;
};

TEST_F(Streams, AllSeekByOneRule) {
    const std::string content = Fill(10);
    FileInputStreamImpl file(path_);
    FileInputStreamImpl inner(path_);
    BufferedFileInputStream buffered(inner);
    MemoryFileStream memory;
    EXPECT_FALSE(file.Seek(0, Start));
    ASSERT_TRUE(file.Open() && buffered.Open() && memory.Open() && memory.Write(AsBytes(content)));

    for (SeekableInputStream* stream :
         std::initializer_list<SeekableInputStream*>{&file, &buffered, &memory}) {
        Bytes four(4);
        EXPECT_FALSE(stream->Open());
        EXPECT_TRUE(stream->Seek(3, SeekOrigin{7}) && stream->Read(four));
        EXPECT_FALSE(stream->Seek(-5, Current) || stream->Seek(11, Start) || stream->Seek(1, End));
        EXPECT_EQ(stream->Tell(), 4U);
        EXPECT_TRUE(stream->Seek(-2, End));
        EXPECT_EQ(stream->Read(four), stream == &memory) << "only in memory is a short read a success";
        EXPECT_EQ(AsText(four).substr(0, 2), content.substr(8));
        EXPECT_EQ(stream->Available(), 0U);
        stream->Close();
        EXPECT_FALSE(stream->Read(four));
        EXPECT_EQ(stream->Tell(), 0U);
    }
    EXPECT_FALSE(buffered.Open());
    EXPECT_EQ(buffered.Available(), 0U);
}

TEST_F(Streams, BufferingNeverChangesWhatIsRead) {
    const std::string content = Fill(64);
    FileInputStreamImpl inner(path_);
    BufferedFileInputStream stream(inner);
    ASSERT_TRUE(stream.Open());
    size_t position = 0;
    for (int step = 0; step < 5000; ++step) {
        if (random_() % 4 == 0) stream.SetBufferSize(random_() % 12);
        const size_t target = random_() % 72;
        if (random_() % 2 == 0 && stream.Seek(static_cast<int64_t>(target), Start)) position = target;

        Bytes buffer(random_() % 40);
        const std::string expected = content.substr(position, buffer.size());
        ASSERT_EQ(stream.Read(buffer), expected.size() == buffer.size()) << step;
        ASSERT_EQ(AsText(buffer).substr(0, expected.size()), expected) << step;
        position += expected.size();
        ASSERT_EQ(stream.Tell(), position) << step;
    }
}

TEST_F(Streams, WritesOverwriteThenAppend) {
    FileInputOutputStream file(path_);
    MemoryFileStream memory;
    EXPECT_FALSE(file.Open());
    ASSERT_TRUE(file.OpenWithTruncate(true) && memory.Open());
    for (SeekableInputOutputStream* stream :
         std::initializer_list<SeekableInputOutputStream*>{&file, &memory}) {
        Bytes head(8);
        Bytes all(13);
        EXPECT_TRUE(stream->Write(AsBytes("0123456789")) && stream->Seek(0, Start) && stream->Read(head));
        EXPECT_TRUE(stream->Write(AsBytes("abcde")) && stream->Seek(-13, End) && stream->Read(all));
        EXPECT_EQ(AsText(all), "01234567abcde");
    }
    EXPECT_GE(file.GetFileTime().value().year, 2020);
    file.Close();
    EXPECT_FALSE(file.GetFileTime());
}

TEST_F(Streams, CopiesAndReportsAFullDisk) {
    const std::string content = Fill(70'000);
    constexpr CopySteps kAllSteps{true, true, true, true};
    FileInputStreamImpl input(path_);
    FileOutputStream output(path_ + ".copy");
    EXPECT_TRUE(CopyStream(&input, &output, kAllSteps));
    EXPECT_EQ(test::ReadFile(path_ + ".copy"), content);

    Fill(10);
    FileOutputStream full("/dev/full");
    EXPECT_FALSE(CopyStream(&input, &full, kAllSteps));
    EXPECT_FALSE(CopyStream(nullptr, &output));
}

TEST_F(Streams, AnOpenFileCannotBeWrittenByAnother) {
    const std::string content = Fill(10);
    StdioFile reader;
    StdioFile other;
    ASSERT_TRUE(reader.Open(path_, false, false));
    EXPECT_FALSE(other.Open(path_, true, true));
    EXPECT_TRUE(other.Open(path_, false, true));
    EXPECT_TRUE(other.IsReadOnly());
    EXPECT_FALSE(other.Write(AsBytes("x")));
    EXPECT_EQ(test::ReadFile(path_), content);

    reader.Close();
    EXPECT_TRUE(other.Open(path_, false, true) && !other.IsReadOnly());
    EXPECT_FALSE(reader.Open(test::Root().string(), false, false));
}

TEST_F(Streams, StdioFileSeeksBeyondFourGibibytes) {
    StdioFile file;
    EXPECT_FALSE(file.Seek(0, Start));
    ASSERT_TRUE(file.Open(path_, true, true));
    EXPECT_EQ(file.SeekSplit(INT32_MIN, 1, Start), 0x1'8000'0000);
    EXPECT_FALSE(file.Seek(-1, Start));
    EXPECT_TRUE(file.Write(AsBytes("x")));
    EXPECT_EQ(file.GetSize(), 0x1'8000'0001);
    EXPECT_EQ(file.GetSizeAndPosition(), 0x8000'0001U);
}

}  // namespace
}  // namespace vyrdax
