// The indexed scorer against the reference: the same candidates (index, text offset, score, in
// the same order) and the same draws of the generator, on real minds and on odd lines.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "engine/ai/ai.h"
#include "engine/ai/aitesthelper.h"
#include "ai_test_util.h"
#include "engine/base/random.h"
#include "support/tempdir.h"
#include "tools/mindgen.h"

using namespace vebix;
using vebix::testing::fill;

namespace {

struct Query {
    std::string partner;
    std::string key;
    std::string input;
    std::uint32_t time;
};

// Scores every query both ways from the same seed and compares.
void expectSameCandidates(const Ai& ai, const std::vector<Query>& queries, std::uint64_t seed) {
    for (std::size_t q = 0; q < queries.size(); ++q) {
        const Query& query = queries[q];
        rng::seed(seed + q);
        const auto expected = ai.scoreLines(query.partner, query.key, query.input, query.time);
        const std::uint32_t nextAfterReference = rng::next();
        rng::seed(seed + q);
        const auto got = ai.scoreLinesIndexed(query.partner, query.key, query.input, query.time);
        const std::uint32_t nextAfterIndexed = rng::next();
        EXPECT_EQ(nextAfterIndexed, nextAfterReference) << "query " << q << ": " << query.input;
        ASSERT_EQ(got.size(), expected.size()) << "query " << q << ": " << query.input;
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].index, expected[k].index) << "query " << q << " rank " << k;
            EXPECT_EQ(got[k].textOffset, expected[k].textOffset) << "query " << q << " rank " << k;
            EXPECT_EQ(got[k].score, expected[k].score) << "query " << q << " rank " << k;
        }
    }
}

const char* const kCorpus = VEBIX_TEST_DATA_DIR "/corpus/chatterbot_en.txt";

// count lines of the conversation corpus after the first skip; the corpus has enough of them.
std::vector<std::string> corpusLines(std::size_t count, std::size_t skip) {
    std::vector<std::string> out;
    std::ifstream in(kCorpus);
    std::string line;
    std::size_t seen = 0;
    while (out.size() < count && std::getline(in, line)) {
        if (line.empty() || seen++ < skip) continue;
        out.push_back(line);
    }
    EXPECT_EQ(out.size(), count) << kCorpus;
    return out;
}

// Inputs of every kind: corpus lines (short and long), lines of the mind itself, numbers,
// repeated words, punctuation only, empty, invalid UTF-8, a whole paragraph.
std::vector<Query> queriesFor(const Ai& ai, std::uint32_t now, std::size_t corpusInputs = 60) {
    std::vector<Query> queries;
    auto add = [&](std::string input) {
        const std::size_t k = queries.size();
        const std::string partner = k % 3 == 0 ? "Guest!t" : k % 3 == 1 ? "Noah 23" : "Benchbot";
        queries.push_back({partner, k % 2 ? "Noah 23" : "guest!t", std::move(input), now});
    };
    for (const std::string& line : corpusLines(corpusInputs, 1000)) add(line);
    for (std::size_t i = 0; i < ai.lines().size(); i += ai.lines().size() / (corpusInputs / 4) + 1)
        add(std::string(lineText(ai.lines()[i])));
    add("");
    add("?!?");
    add("12 5 12 1984 and 7");
    add("the the the the the the the the the");
    add("hello\xff\xfe wor\xc3ld caf\xc3\xa9 na\xefve");
    add("rober robert rupert robbed there their thier seee sooo");
    add("a an A An");
    std::string paragraph;
    for (const std::string& line : corpusLines(corpusInputs / 3, 100)) paragraph += line + " ";
    add(paragraph);
    return queries;
}

// The lines of a mind the generator makes from the corpus.
std::string generatedLines(std::size_t lines, std::uint64_t seed) {
    mindgen::Options options;
    options.lines = lines;
    options.seed = seed;
    options.plain = true;
    return mindgen::makeMind(mindgen::readCorpusFile(kCorpus), options);
}

std::uint32_t afterNewest(const Ai& ai) {
    auto t = parseTime(parseLine(ai.lines().back(), AiSuffix::Keep).time);
    return t ? *t + 60 : 2000000000;
}

}  // namespace

TEST(IndexedScoring, SameAsReferenceOnThousandLineMind) {
    Ai ai;
    ASSERT_EQ(ai.loadFile(VEBIX_TEST_DATA_DIR "/ai/mind_1000.dat"), 1000u);
    ai.calcFillWords();
    ASSERT_FALSE(ai.fillWords().empty());
    expectSameCandidates(ai, queriesFor(ai, afterNewest(ai)), 11);
}

TEST(IndexedScoring, SameAsReferenceOnTwentyThousandLineMind) {
    const std::string text = generatedLines(20000, 1);
    Ai ai;
    ASSERT_EQ(ai.loadText("mind_20000.dat", text, TextLines::Viewed), 20000u);
    ai.calcFillWords();
    // Early in the mind (recency and decay matter) and a minute after its newest line.
    expectSameCandidates(ai, queriesFor(ai, afterNewest(ai), 16), 21);
    expectSameCandidates(ai, queriesFor(ai, 1704200000, 8), 31);
}

// A mind of more than a couple of megabytes read from its file: its blocks are split on one
// thread while their lines go into the index on another. The first scoring after the load
// makes its tokens afresh, the later ones keep them.
TEST(IndexedScoring, SameAsReferenceOnAMindOfManyBlocksReadFromAFile) {
    const std::string text = generatedLines(50000, 2);
    ASSERT_GT(text.size(), std::size_t{3} << 20);
    vebix::testing::TempDir dir;
    const std::string path = dir.file("mind_50000.dat");
    vebix::testing::writeBytes(path, text);
    Ai ai;
    ASSERT_EQ(ai.loadFile(path), 50000u);
    ai.calcFillWords();
    expectSameCandidates(ai, queriesFor(ai, afterNewest(ai), 6), 41);
}

// The first scoring after a load shares its lines with a second thread, which numbers their
// words in a table of its own: each query here is a mind's first, on a mind loaded afresh,
// with the work shared however few the lines.
TEST(IndexedScoring, SameAsReferenceWhenTwoThreadsShareTheFirstScoring) {
    Ai first;
    ASSERT_EQ(first.loadFile(VEBIX_TEST_DATA_DIR "/ai/mind_1000.dat"), 1000u);
    const std::vector<Query> queries = queriesFor(first, afterNewest(first), 24);
    for (std::size_t q = 0; q < queries.size(); ++q) {
        SCOPED_TRACE(q);
        Ai ai;
        ASSERT_EQ(ai.loadFile(VEBIX_TEST_DATA_DIR "/ai/mind_1000.dat"), 1000u);
        ai.calcFillWords();
        AiTestHelper::setSharedWorkFrom(ai, 0, 0);
        expectSameCandidates(ai, {queries[q]}, 51 + q);
    }
}

TEST(IndexedScoring, SameAsReferenceOnOddLines) {
    std::vector<std::string> lines;
    const std::string longText = [] {
        std::string s;
        for (int i = 0; i < 3000; ++i) s += (i % 7 ? "cats and dogs " : "12 ");
        return s;
    }();
    const std::vector<std::string> odd = {
        "k 1000 A 12 34 5678",                      // numbers only
        "k 1001 A " + longText,                     // very long
        "k 1002 A caf\xc3\xa9 \xff\xfe cats \xc3",  // invalid UTF-8
        "k 1003 <ai> cats and dogs",                // the engine's own line
        "k 1004 <ai>",                              // two blanks only
        "<ai>",                                     // no blank at all
        "k 1005 <ai> ",                             // empty text
        "k notatime A cats",                        // unreadable time
        "k 1006 A cats #- excluded",                // exclude mark
        "K 1007 A Cats and dogs",                   // same conversation, other case
        "k 900 A cats went back in time",           // earlier than its predecessor
        "k 1500 Nemo!x cats purr",                  // other bots
        "k 1501 pavex1 cats purr",
        "k 1502 gbit1 cats purr",
        "Noah_23 1503 Noah_23 the cat sat on the mat with a hat",
        "k 1504 A the the the the the the the the cat",
        "k 1505 A rober robert rupert robbed there their thier",
        "k 1506 A a an A An the",
        "k 1507 A \xef\xbb\xbf cats",
    };
    for (int round = 0; round < 3; ++round)
        for (const std::string& l : odd) lines.push_back(l);
    Ai ai;
    fill(ai, lines);
    AiTestHelper::setFillWords(ai, {"the", "cat", "and"});
    std::vector<Query> queries;
    const std::vector<std::string> inputs = {"cats",
                                             "the cat sat",
                                             "12 and 34",
                                             "rober robert rupert robbed",
                                             "thier there their",
                                             "an a",
                                             longText.substr(0, 5000),
                                             "caf\xc3\xa9 \xff cats",
                                             "",
                                             "the the the cat cat",
                                             "cats and dogs and cats and dogs and 12 12 13"};
    for (const std::string& in : inputs) {
        queries.push_back({"A", "k", in, 1600});
        queries.push_back({"Noah 23", "Noah 23", in, 2000000000});
    }
    expectSameCandidates(ai, queries, 41);
}

// A loader splits each line into its fields from the marks of the block it reads. Lines whose
// fields fall anywhere against those marks (keys of every length up to and past sixteen bytes,
// one past 256, the same key again in other letter case, after a byte-order mark, behind every
// kind of line end, times that do not read, two blanks only) give the indexed scorer what the
// reference reads in their bytes.
TEST(IndexedScoring, SameAsReferenceOnLinesReadFromAFile) {
    rng::seed(61);
    const std::vector<std::string> speakers = {"<ai>", "<ai><ai>", "Sam", "x<ai>", "Nemo!q"};
    const std::vector<std::string> texts = {"cats and dogs", "the cat sat on the mat", "12 cats 12",
                                            "dogs #- not offered", ""};
    const std::vector<std::string> ends = {"\r\n", "\n", "\r", "\n\n"};
    std::vector<std::string> keys;
    for (std::size_t length = 1; length <= 40; ++length) {
        std::string key;
        for (std::size_t k = 0; k < length; ++k) key.push_back("aBcD_9"[(k + length) % 6]);
        keys.push_back(key);
    }
    keys.push_back(std::string(300, 'K'));
    std::string file;
    std::uint32_t time = 1000;
    for (int run = 0; run < 400; ++run) {
        // Runs of one conversation, coming back to earlier ones, in any letter case.
        std::string key = keys[rng::next() % keys.size()];
        if (rng::next() % 2)
            for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const std::size_t lines = 1 + rng::next() % 5;
        for (std::size_t k = 0; k < lines; ++k) {
            if (rng::next() % 23 == 0) file += "\xEF\xBB\xBF";
            time += static_cast<std::uint32_t>(rng::next() % 400);
            const std::uint64_t kind = rng::next() % 20;
            const std::string when = kind == 0   ? "later"
                                     : kind == 1 ? std::to_string(time - 5000)
                                                 : std::to_string(time);
            file += key + " " + when + " " + speakers[rng::next() % speakers.size()];
            if (kind != 2) file += " " + texts[rng::next() % texts.size()];
            file += ends[rng::next() % ends.size()];
        }
    }
    vebix::testing::TempDir dir;
    const std::string path = dir.file("odd.dat");
    vebix::testing::writeBytes(path, file);
    Ai ai;
    ASSERT_GT(ai.loadFile(path), 1000u);
    AiTestHelper::setFillWords(ai, {"the", "cat"});
    std::vector<Query> queries;
    for (const std::string input : {"cats", "the cat sat", "12 dogs", "mat"}) {
        queries.push_back({"Sam", keys[3], input, time - 2000});
        queries.push_back({"Sam", keys[20], input, time + 60});
    }
    expectSameCandidates(ai, queries, 71);
}

TEST(IndexedScoring, FollowsLearningAndReloading) {
    Ai ai;
    ASSERT_EQ(ai.loadFile(VEBIX_TEST_DATA_DIR "/ai/mind_1000.dat"), 1000u);
    ai.calcFillWords();
    const std::uint32_t now = afterNewest(ai);
    const std::vector<Query> queries = {{"Sam", "Sam", "do you like movies about space", now},
                                        {"Sam", "Sam", "what is your favourite song 2", now}};
    expectSameCandidates(ai, queries, 51);
    // New lines are scored as soon as they are learned, ...
    for (int i = 0; i < 30; ++i) {
        ai.addLine("Sam", std::to_string(now + i), "Sam",
                   "I like movies about space " + std::to_string(i));
        ai.addAiLine("Sam", std::to_string(now + i), "So do I, space is great");
    }
    expectSameCandidates(ai, queries, 52);
    // ... and after the lines were replaced, the old ones are forgotten.
    fill(ai, {"x 1 A nothing to see", "x 2 B space movies are fun", "x 3 C movies"});
    expectSameCandidates(ai, queries, 53);
}

// A line longer than kLongestLine is passed over by both scorers, read from a file (in a block
// of its own or streamed past the loader's block) or learned; a line of exactly that length is
// scored. Replies never offer a passed-over line nor build one from it: only the long lines
// hold "zebras".
TEST(IndexedScoring, LinesPastTheLongestArePassedOver) {
    // "k TIME A WORD and dogs ..." padded with blanks to length bytes.
    auto paddedLine = [](const std::string& time, const std::string& word, std::size_t length) {
        std::string line = "k " + time + " A " + word + " and dogs";
        while (line.size() + 12 <= length) line += " " + word + " dogs";
        line.resize(length, ' ');
        return line;
    };
    const std::vector<std::pair<std::string, std::size_t>> cases = {
        {"just past the longest", kLongestLine + 1},
        {"past the loader's block", (std::size_t{1} << 20) * 2 + 5},
    };
    vebix::testing::TempDir dir;
    for (const auto& [name, length] : cases) {
        SCOPED_TRACE(name);
        std::string text;
        for (int i = 0; i < 20; ++i) text += "k " + std::to_string(1000 + i) + " B birds sing\n";
        text += paddedLine("1100", "lions", kLongestLine) + "\n" +
                paddedLine("1101", "zebras", length) + "\nk 1102 B birds fly\n";
        vebix::testing::writeBytes(dir.file("long.dat"), text);
        Ai ai;
        ASSERT_EQ(ai.loadFile(dir.file("long.dat")), 23u);
        ASSERT_EQ(ai.lines()[20].size(), kLongestLine);
        ASSERT_EQ(ai.lines()[21].size(), length);
        // Learned too: a line of the mind's own memory, not of the file.
        ai.addLine("k", "1103", "A", ai.lines()[21].substr(9));
        ASSERT_EQ(ai.lines()[23].size(), length);
        const std::vector<Query> queries = {{"A", "k", "zebras and lions", 1200},
                                            {"B", "k", "birds and zebras", 1200}};
        expectSameCandidates(ai, queries, 61);
        rng::seed(62);
        bool lionsScored = false;
        for (const Ai::Sim& s : ai.scoreLinesIndexed("A", "k", "zebras and lions", 1200)) {
            EXPECT_NE(s.index, 21u);
            EXPECT_NE(s.index, 23u);
            lionsScored = lionsScored || s.index == 20;
        }
        EXPECT_TRUE(lionsScored);
        int withLions = 0;
        for (int k = 0; k < 12; ++k) {
            rng::seed(70 + static_cast<std::uint64_t>(k));
            const std::string r = ai.reply("A", "k", "zebras and lions", 1200);
            EXPECT_EQ(r.find("zebras"), std::string::npos);
            // Spliced from lines of 64 KiB that share phrases, a reply still stops growing.
            EXPECT_LE(r.size(), 4 * kLongestLine);
            withLions += r.find("lions") != std::string::npos;
        }
        EXPECT_GT(withLions, 0);
    }
}

// An input is read up to kLongestLine bytes, cut before a character that would not fit whole:
// what lies past the cut earns nothing.
TEST(IndexedScoring, InputsAreReadUpToTheLongest) {
    Ai ai;
    fill(ai, {"k 1 A zebra crossing", "k 2 A cats purr", "k 3 A caf\xc3\xa9 au lait"});
    std::string input(kLongestLine - 1, 'z');
    input[100] = ' ';
    input += "\xc3\xa9 cats purr";  // the é straddles the cut
    const std::string cut = input.substr(0, kLongestLine - 1);
    for (const auto& scorer : {&Ai::scoreLines, &Ai::scoreLinesIndexed}) {
        rng::seed(81);
        const auto got = (ai.*scorer)("A", "k", input, 100);
        rng::seed(81);
        const auto expected = (ai.*scorer)("A", "k", cut, 100);
        ASSERT_EQ(got.size(), expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].index, expected[i].index);
            EXPECT_EQ(got[i].score, expected[i].score);
        }
    }
}
