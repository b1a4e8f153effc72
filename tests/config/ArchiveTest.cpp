#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#include "ByteStream.h"
#include "config/Archive.h"

namespace {

std::string Repeat(char c, std::size_t n) {
    return std::string(n, c);
}

struct StringCase {
    const char* label;
    std::string text;
    std::string prefix; // the expected length prefix; the text follows it
};

class ArchiveStringForms : public testing::TestWithParam<StringCase> {};

TEST_P(ArchiveStringForms, WritesThePrefixAndReadsBack) {
    const StringCase& c = GetParam();
    std::string bytes = StoredBytes([&](CArchive& ar) { ar.WriteString(c.text); });
    EXPECT_EQ(Hex(bytes.substr(0, c.prefix.size())), Hex(c.prefix));
    EXPECT_EQ(bytes.size(), c.prefix.size() + c.text.size());
    EXPECT_EQ(bytes.substr(c.prefix.size()), c.text);

    std::string back;
    EXPECT_TRUE(LoadBytes(bytes, [&](CArchive& ar) { back = ar.ReadString(); }));
    EXPECT_EQ(back, c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, ArchiveStringForms,
    testing::Values(StringCase{"empty", "", std::string(1, '\0')},
                    StringCase{"signature", "SysData Manager - StoreObject", "\x1D"},
                    StringCase{"len254", Repeat('a', 254), "\xFE"},
                    StringCase{"len255", Repeat('b', 255), std::string("\xFF\xFF\x00", 3)},
                    StringCase{"len65533", Repeat('c', 65533), "\xFF\xFD\xFF"},
                    StringCase{"len65534", Repeat('d', 65534),
                               std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
                    StringCase{"notUtf8", "\xFF\xFE\x80 ok \xC0", "\x08"}),
    [](const testing::TestParamInfo<StringCase>& info) { return info.param.label; });

TEST(Archive, IntegersAreLittleEndianWithoutPadding) {
    std::string bytes = StoredBytes([](CArchive& ar) {
        ar.WriteInt32(-2);
        ar.WriteUInt16(0x1234);
        ar.WriteByte(0xAB);
        ar.WriteInt64(1);
        ar.WriteInt64(-1);
        ar.WriteUInt32(0x4356534D);
    });
    EXPECT_EQ(Hex(bytes), "FE FF FF FF 34 12 AB 01 00 00 00 00 00 00 00 "
                          "FF FF FF FF FF FF FF FF 4D 53 56 43");

    LoadBytes(bytes, [](CArchive& ar) {
        EXPECT_EQ(ar.ReadInt32(), -2);
        EXPECT_EQ(ar.ReadUInt16(), 0x1234);
        EXPECT_EQ(ar.ReadByte(), 0xAB);
        EXPECT_EQ(ar.ReadInt64(), 1);
        EXPECT_EQ(ar.ReadInt64(), -1);
        EXPECT_EQ(ar.ReadUInt32(), 0x4356534Du);
    });
}

struct ReadCase {
    const char* label;
    std::string stream;
    std::string expected;
};

class ArchiveReadForms : public testing::TestWithParam<ReadCase> {};

// Every form a reader must accept, followed by a marker int32 that proves
// the string consumed exactly its own bytes.
TEST_P(ArchiveReadForms, ReadsTheStringAndConsumesExactlyIt) {
    const ReadCase& c = GetParam();
    std::string stream = c.stream + CBytes().I32(0x7E57).Data();
    std::string text;
    int32_t marker = 0;
    EXPECT_TRUE(LoadBytes(stream, [&](CArchive& ar) {
        text = ar.ReadString();
        marker = ar.ReadInt32();
    }));
    EXPECT_EQ(text, c.expected);
    EXPECT_EQ(marker, 0x7E57);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ArchiveReadForms,
    testing::Values(
        ReadCase{"wideAbc",
                 CBytes().Raw("\xFF\xFE\xFF\x03").Raw(std::string("a\0b\0c\0", 6)).Data(), "abc"},
        ReadCase{"wideWithWordLength",
                 CBytes().Raw("\xFF\xFE\xFF\xFF").U16(2).U16(0x00E9).U16(0x20AC).Data(),
                 "\xC3\xA9\xE2\x82\xAC"},
        ReadCase{"wideSurrogatePair",
                 CBytes().Raw("\xFF\xFE\xFF\x02").U16(0xD83D).U16(0xDE00).Data(),
                 "\xF0\x9F\x98\x80"},
        ReadCase{"wideLoneSurrogate", CBytes().Raw("\xFF\xFE\xFF\x02").U16(0xDC00).U16('x').Data(),
                 "\xEF\xBF\xBDx"},
        ReadCase{"wideCutAtZero", CBytes().Raw("\xFF\xFE\xFF\x03").U16('a').U16(0).U16('b').Data(),
                 "a"},
        ReadCase{"zeroCutsTheText", CBytes().Byte(4).Raw(std::string("ab\0c", 4)).Data(), "ab"},
        ReadCase{"dwordLength", CBytes().Raw("\xFF\xFF\xFF").U32(3).Raw("xyz").Data(), "xyz"},
        ReadCase{"qwordLength",
                 CBytes().Raw("\xFF\xFF\xFF").U32(0xFFFFFFFF).I64(2).Raw("hi").Data(), "hi"},
        ReadCase{"wordLengthOfShortText", CBytes().Raw("\xFF").U16(2).Raw("ok").Data(), "ok"}),
    [](const testing::TestParamInfo<ReadCase>& info) { return info.param.label; });

struct ErrorCase {
    const char* label;
    std::string stream;
    int cause;
};

class ArchiveReadErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(ArchiveReadErrors, RaiseTheirCause) {
    const ErrorCase& c = GetParam();
    try {
        LoadBytes(c.stream, [](CArchive& ar) {
            ar.ReadString();
            ar.ReadInt32();
        });
        FAIL() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, c.cause) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ArchiveReadErrors,
    testing::Values(
        ErrorCase{"endInsideInt32", CBytes().Str("x").Raw("\x01\x02").Data(),
                  CArchiveException::endOfFile},
        ErrorCase{"emptyFile", "", CArchiveException::endOfFile},
        ErrorCase{"textShorterThanLength", CBytes().Byte(10).Raw("abc").Data(),
                  CArchiveException::endOfFile},
        // A length of almost 4 GiB over a few bytes must end at end of file
        // without reserving the stated size.
        ErrorCase{"hugeLengthShortFile",
                  CBytes().Raw("\xFF\xFF\xFF").U32(0xFFFFFFFE).Raw("abc").Data(),
                  CArchiveException::endOfFile},
        ErrorCase{"hugeWideLength",
                  CBytes().Raw("\xFF\xFE\xFF\xFF\xFF\xFF").U32(0x7FFFFFFF).Raw("ab").Data(),
                  CArchiveException::endOfFile},
        ErrorCase{"qwordHighHalf",
                  CBytes().Raw("\xFF\xFF\xFF").U32(0xFFFFFFFF).U32(1).U32(1).Data(),
                  CArchiveException::generic},
        ErrorCase{"qwordTopBitOfLowHalf",
                  CBytes().Raw("\xFF\xFF\xFF").U32(0xFFFFFFFF).U32(0x80000000).U32(0).Data(),
                  CArchiveException::generic}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.label; });

TEST(Archive, WrongDirectionIsRefused) {
    CMemFile file;
    CArchive loading(file.Fd(), CArchive::load);
    try {
        loading.WriteInt32(1);
        FAIL() << "write on a loading archive";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
    }
    CArchive storing(file.Fd(), CArchive::store);
    try {
        storing.ReadString();
        FAIL() << "read on a storing archive";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
    }
}

TEST(Archive, StoringWritesWholeBuffersUntilClose) {
    CMemFile file;
    CArchive ar(file.Fd(), CArchive::store);
    for (int i = 0; i < 1023; ++i) {
        ar.WriteInt32(i);
    }
    ar.WriteUInt16(0xBEEF);
    EXPECT_EQ(file.Content().size(), 0u) << "4094 bytes stay buffered";
    ar.WriteInt32(7); // crosses the 4096-byte boundary
    EXPECT_EQ(file.Content().size(), CArchive::bufferSize);
    ar.Close();
    std::string bytes = file.Content();
    ASSERT_EQ(bytes.size(), 4098u);

    LoadBytes(bytes, [](CArchive& in) {
        for (int i = 0; i < 1023; ++i) {
            ASSERT_EQ(in.ReadInt32(), i);
        }
        EXPECT_EQ(in.ReadUInt16(), 0xBEEF);
        EXPECT_EQ(in.ReadInt32(), 7) << "a value split across two buffers";
        EXPECT_FALSE(in.BytesRemainInBuffer());
    });
}

TEST(Archive, BytesRemainInBufferAfterAPartialRead) {
    std::string bytes = CBytes().Str("sig").I32(5).Data();
    LoadBytes(bytes, [](CArchive& ar) {
        EXPECT_FALSE(ar.BytesRemainInBuffer()) << "nothing is buffered before the first read";
        ar.ReadString();
        EXPECT_TRUE(ar.BytesRemainInBuffer());
        ar.ReadInt32();
        EXPECT_FALSE(ar.BytesRemainInBuffer());
    });
}

TEST(Archive, StringListsAreCountedAndReplaced) {
    std::vector<std::string> list{"a", "bc"};
    std::string bytes = StoredBytes([&](CArchive& ar) { ar.WriteStringList(list); });
    EXPECT_EQ(Hex(bytes), "02 00 00 00 01 61 02 62 63");

    std::vector<std::string> loaded{"old", "entries", "here"};
    LoadBytes(bytes, [&](CArchive& ar) { ar.ReadStringList(loaded); });
    EXPECT_EQ(loaded, list);

    LoadBytes(CBytes().I32(-5).Data(), [&](CArchive& ar) { ar.ReadStringList(loaded); });
    EXPECT_TRUE(loaded.empty()) << "a negative count reads as an empty list";
}

TEST(Archive, AFailedWriteIsAFileError) {
    int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    CArchive ar(fd, CArchive::store);
    ar.WriteString("fits in the buffer");
    try {
        ar.Close();
        FAIL() << "writing to a full device succeeded";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::fileError);
        EXPECT_EQ(e.m_osError, ENOSPC);
    }
    ::close(fd);
}

} // namespace
