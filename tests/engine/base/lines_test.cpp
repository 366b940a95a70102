#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/linemarks.h"
#include "engine/base/lines.h"
#include "engine/base/random.h"

using namespace vebix;

namespace {

std::vector<std::string> split(std::string_view text) {
    std::vector<std::string> out;
    forEachLine(text, [&](std::string_view line) { out.emplace_back(line); });
    return out;
}

}  // namespace

TEST(Lines, EveryLineEndAndEdgeCase) {
    using L = std::vector<std::string>;
    struct Case {
        std::string text;
        L lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r", {"a"}},  // a CR at the very end of the buffer
        {"a\r\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"\n\r", {"", ""}},  // LF CR is two ends, not one
        {"a\r\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {std::string("x\0y\nz", 5), {std::string("x\0y", 3), "z"}},  // NUL is a byte like any
    };
    for (const Case& c : cases) EXPECT_EQ(split(c.text), c.lines) << testing::PrintToString(c.text);
}

TEST(Lines, ViewsPointIntoTheBufferAndManyCrLinesBeforeOneLf) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "line" + std::to_string(i) + "\r";
    text += "last\n";
    LineSplitter lines(text);
    std::string_view line;
    int n = 0;
    while (lines.next(line)) {
        ASSERT_GE(line.data(), text.data());
        ASSERT_LE(line.data() + line.size(), text.data() + text.size());
        EXPECT_EQ(line, n < 1000 ? "line" + std::to_string(n) : std::string("last"));
        ++n;
    }
    EXPECT_EQ(n, 1001);
    EXPECT_FALSE(lines.next(line));
}

// The marks of a block give the same next line end and next blank as a search of its bytes,
// from every place, for blocks of every length around the 64 bytes a word of marks holds, with
// the bytes looked for at the words' edges; and a NUL anywhere is reported. A block marked
// after a longer one says nothing of the longer one's bytes.
TEST(LineMarks, NextEndAndBlankAsASearchFindsThem) {
    rng::seed(5);
    auto expectSame = [](const LineMarks& marks, std::string_view block) {
        for (std::size_t i = 0; i <= block.size(); ++i) {
            const std::size_t end = block.find_first_of("\r\n", i);
            const std::size_t blank = block.find(' ', i);
            ASSERT_EQ(marks.nextEnd(i), end == std::string_view::npos ? block.size() : end)
                << "from " << i << " in " << testing::PrintToString(std::string(block));
            ASSERT_EQ(marks.nextBlank(i), blank == std::string_view::npos ? block.size() : blank)
                << "from " << i << " in " << testing::PrintToString(std::string(block));
        }
    };
    LineMarks marks;
    const std::string alphabet("ab \r\n\xff\x80", 7);
    const std::size_t sizes[] = {0, 1, 15, 16, 17, 63, 64, 65, 127, 128, 129, 200, 1000};
    for (const std::size_t size : sizes) {
        for (int round = 0; round < 8; ++round) {
            std::string block;
            // Mostly letters, with the bytes looked for now rare, now everywhere.
            const std::uint64_t sparse = round % 2 ? 2 : 12;
            for (std::size_t k = 0; k < size; ++k)
                block.push_back(rng::next() % sparse == 0 ? alphabet[rng::next() % 7] : 'x');
            // Round 3: a line end and a blank on each side of every word's edge.
            if (round == 3)
                for (std::size_t edge = 64; edge <= size; edge += 64) {
                    block[edge - 1] = '\n';
                    if (edge < size) block[edge] = ' ';
                }
            SCOPED_TRACE(testing::Message() << "size " << size << " round " << round);
            EXPECT_TRUE(marks.mark(block));
            expectSame(marks, block);
            if (size > 0) {
                std::string withNul = block;
                withNul[rng::next() % size] = '\0';
                EXPECT_FALSE(marks.mark(withNul));
                expectSame(marks, withNul);
            }
        }
    }
    // A short block after a long one full of marks.
    marks.mark(std::string(1000, ' '));
    marks.mark("ab");
    expectSame(marks, "ab");
}
