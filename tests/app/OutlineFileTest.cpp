#include "app/OutlineFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kVO = COutline::kMagic;

// A 4 x 3 window: the top row misses its corners, the middle row is whole,
// the bottom row has two runs.
const std::vector<uint16_t> kSmall = {kVO, 4, 3, 1, 1, 3, 1, 0, 4, 2, 0, 1, 2, 4};

std::string ParseError(std::vector<uint16_t> table) {
    std::string error;
    EXPECT_FALSE(COutline::Parse(std::move(table), &error).has_value());
    return error;
}

} // namespace

TEST(OutlineFileTest, ParsesRowsIntoSpans) {
    std::string error;
    auto outline = COutline::Parse(kSmall, &error);
    ASSERT_TRUE(outline.has_value()) << error;
    EXPECT_EQ(outline->Width(), 4);
    EXPECT_EQ(outline->Height(), 3);
    EXPECT_EQ(outline->Table(), kSmall);
    const std::vector<std::array<int, 3>> want = {{0, 1, 3}, {1, 0, 4}, {2, 0, 1}, {2, 2, 4}};
    ASSERT_EQ(outline->Spans().size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        const SOutlineSpan& s = outline->Spans()[i];
        EXPECT_EQ((std::array{s.y, s.left, s.right}), want[i]) << i;
    }

    // A row without runs is wholly cut out.
    auto gap = COutline::Parse({kVO, 2, 3, 1, 0, 2, 0, 1, 0, 2}, &error);
    ASSERT_TRUE(gap.has_value()) << error;
    ASSERT_EQ(gap->Spans().size(), 2u);
    EXPECT_EQ(gap->Spans()[1].y, 2);
}

TEST(OutlineFileTest, RefusesTablesThatDoNotDescribeAnOutline) {
    struct SCase {
        const char* what;
        std::vector<uint16_t> table;
        const char* message; // a part of the error
    };
    const SCase cases[] = {
        {"empty", {}, "empty"},
        {"size cut short", {kVO, 4}, "before the window size"},
        {"no mark", {0x0004, 4, 1, 1, 0, 4}, "not an outline"},
        {"zero width", {kVO, 0, 1, 0}, "outside 1..4096"},
        {"zero height", {kVO, 4, 0}, "outside 1..4096"},
        {"too wide", {kVO, 4097, 1, 1, 0, 4097}, "outside 1..4096"},
        {"too high", {kVO, 1, 65535, 1, 0, 1}, "outside 1..4096"},
        {"fewer rows than the height", {kVO, 4, 3, 1, 0, 4, 1, 0, 4}, "ends before row 2"},
        {"more rows than the height", {kVO, 4, 1, 1, 0, 4, 1, 0, 4}, "row count is wrong"},
        {"run count past the end", {kVO, 4, 1, 65535, 0, 4}, "announces 65535 runs"},
        {"half a run", {kVO, 4, 1, 1, 0}, "announces 1 runs"},
        {"run beyond the width", {kVO, 4, 1, 1, 0, 5}, "beyond the width 4"},
        {"reversed run", {kVO, 4, 1, 1, 3, 1}, "empty or reversed"},
        {"empty run", {kVO, 4, 1, 1, 2, 2}, "empty or reversed"},
        {"runs out of order", {kVO, 8, 1, 2, 4, 6, 0, 2}, "not beyond the run before"},
        {"overlapping runs", {kVO, 8, 1, 2, 0, 4, 3, 6}, "not beyond the run before"},
        {"touching runs", {kVO, 8, 1, 2, 0, 4, 4, 6}, "not beyond the run before"},
    };
    for (const auto& c : cases)
        EXPECT_NE(ParseError(c.table).find(c.message), std::string::npos) << c.what;

    // A table larger than any file may be is refused before it is walked.
    std::vector<uint16_t> huge(COutline::kMaxFileBytes / 2 + 1, 0);
    huge[0] = kVO;
    EXPECT_NE(ParseError(std::move(huge)).find("too many values"), std::string::npos);
    // A null error pointer is allowed.
    EXPECT_FALSE(COutline::Parse({}, nullptr).has_value());
}

class OutlineFileLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = fs::temp_directory_path() / ("vigilo-outline-" + std::to_string(getpid()));
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string Write(const std::string& name, const std::string& bytes) {
        const fs::path path = m_folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    fs::path m_folder;
};

TEST_F(OutlineFileLoadTest, ReadsLittleEndianValues) {
    std::string bytes;
    for (uint16_t v : kSmall) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    }
    ASSERT_EQ(bytes.substr(0, 2), "VO");
    std::string error;
    auto outline = COutline::Load(Write("small.dat", bytes), &error);
    ASSERT_TRUE(outline.has_value()) << error;
    EXPECT_EQ(outline->Table(), kSmall);
    EXPECT_EQ(outline->Spans().size(), 4u);
}

TEST_F(OutlineFileLoadTest, RefusesBadFilesWithTheirPath) {
    const std::string sparse = (m_folder / "huge.dat").string();
    std::ofstream(sparse).close();
    fs::resize_file(sparse, COutline::kMaxFileBytes + 2); // sparse: costs no disk
    struct SCase {
        const char* what;
        std::string path;
        const char* message;
    };
    const SCase cases[] = {
        {"missing", (m_folder / "none.dat").string(), "Cannot open"},
        {"a folder", m_folder.string(), "Cannot"},
        {"empty", Write("empty.dat", ""), "empty"},
        {"odd size", Write("odd.dat", std::string("VO\x04\x00\x01", 5)), "odd size (5 bytes)"},
        {"damaged", Write("bad.dat", std::string("VO\x04\x00\x01\x00", 6)), "ends before row 0"},
        {"oversized", sparse, "too large"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(COutline::Load(c.path, &error).has_value()) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find(c.path), std::string::npos) << c.what << ": " << error;
    }
}
