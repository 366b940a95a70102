// The lines a keeper has not saved, kept in a file of their own as they are learned: when the
// file is there and what it holds, and what the next start does with a file whose keeper is
// gone, whatever became of the mind meanwhile.
#include "app/mind/unsavedlines.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <string>
#include <vector>

#include "apptestsupport.h"
#include "app/mind/mindkeeper.h"
#include "app/mind/vebixai.h"

namespace vebix {
namespace {

using testing::readBytes;
using testing::writeBytes;
using Outcome = UnsavedLinesFound::Outcome;

const std::string kSmallMind = "1.2 1.2 \"Small\"\r\n\r\nk 1 a hello there\r\nk 2 <ai> hi\r\n";
const std::string kLine = "Ann 5 Ann a line worth keeping";
const std::string kReply = "Ann 5 <ai> and its reply";

class UnsavedLinesTest : public testing::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        mind_ = spath("mind.mdd");
        lot_ = unsavedLinesPaths(mind_).front();
        rescue_ = spath("mind.rescued.mdd");
    }
    bool exists(const std::string& file) const {
        return QFileInfo::exists(QString::fromStdString(file));
    }
    std::string read(const std::string& file) const {
        return readBytes(QString::fromStdString(file));
    }
    // One exchange learned by a keeper that keeps its unsaved lines.
    static void exchange(MindKeeper& keeper, const std::string& reply = "and its reply") {
        keeper.setExchangeCount(keeper.exchangeCount() + 1);
        keeper.bot()->addLine("Ann", "5", "Ann", "a line worth keeping");
        EXPECT_TRUE(keeper.keepNewLines());
        keeper.bot()->addAiLine("Ann", "5", reply);
        EXPECT_TRUE(keeper.keepNewLines()) << keeper.unsavedLinesFailure();
    }
    // A keeper of the mind that learns one exchange and ends without saving it, as a process
    // that crashes does (nothing of the keeper's runs at its end but closing its files).
    void exchangeAndEnd() {
        MindKeeper keeper;
        keeper.setKeepUnsavedLines(true);
        keeper.loadMind(mind_);
        exchange(keeper);
    }

    std::string mind_;
    std::string lot_;
    std::string rescue_;
};

// The file follows what closing would save: nothing while nobody spoke, every line not saved
// once somebody did, nothing again once they are saved or let go.
TEST_F(UnsavedLinesTest, TheFileHoldsWhatClosingWouldSaveAndGoesWithIt) {
    writeBytes(path("mind.mdd"), kSmallMind);
    struct Case {
        const char* what;
        std::function<void(MindKeeper&)> end;
        bool saved;  // the mind's file holds the lines afterwards
    };
    const Case cases[] = {
        {"saved now", [](MindKeeper& k) { k.saveNow(); }, true},
        {"closed", [](MindKeeper& k) { k.closeBot(); }, true},
        {"discarded", [](MindKeeper& k) { k.discardMind(); }, false},
        {"another mind loaded", [this](MindKeeper& k) { k.loadMind(spath("other.mdd")); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(path("mind.mdd"), kSmallMind);
        MindKeeper keeper;
        keeper.setKeepUnsavedLines(true);
        keeper.loadMind(mind_);
        // An opening line nobody answered is not saved on closing, nor kept.
        keeper.bot()->addAiLine("Ann", "3", "an opening");
        EXPECT_TRUE(keeper.keepNewLines());
        EXPECT_FALSE(exists(lot_));

        exchange(keeper);
        const std::string kept = read(lot_);
        EXPECT_TRUE(kept.ends_with("Ann 3 <ai> an opening\r\n" + kLine + "\r\n" + kReply + "\r\n"))
            << kept;
        // The mind's header, as a save writes it, for a rescue file made of the lot.
        EXPECT_NE(kept.find("\xEF\xBB\xBF"
                            "1.2 1.2 \"Small\"\r\n\r\n"),
                  std::string::npos);

        c.end(keeper);
        EXPECT_FALSE(exists(lot_));
        EXPECT_EQ(read(mind_).find(kLine) != std::string::npos, c.saved);
        if (keeper.bot() && keeper.mindPath() == mind_) {
            // Saved: the next lines start a new lot, without those already saved.
            exchange(keeper);
            EXPECT_EQ(read(lot_).find("an opening"), std::string::npos);
            keeper.discardMind();
            EXPECT_FALSE(exists(lot_));
        }
    }
    // A keeper told nothing keeps nothing.
    MindKeeper keeper;
    keeper.loadMind(mind_);
    exchange(keeper);
    for (const std::string& place : unsavedLinesPaths(mind_)) EXPECT_FALSE(exists(place));
}

// A lot whose keeper is gone is appended to the mind when the mind is as the lot found it, and
// goes to a rescue file when anything else wrote to it meanwhile, so that no line comes twice
// or out of order; a mind that holds the lot already (saved, then the keeper ended before it
// removed the lot) gets nothing.
TEST_F(UnsavedLinesTest, ALotLeftBehindGoesWhereItBelongs) {
    const std::string lines = kLine + "\r\n" + kReply + "\r\n";
    struct Case {
        const char* what;
        bool existing;                    // the mind was on disk when the lot began
        std::function<void()> meanwhile;  // what happens after the keeper ends
        Outcome outcome;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"the mind as it was", true, [] {}, Outcome::TakenBack,
         [&] { EXPECT_EQ(read(mind_), kSmallMind + lines); }},
        {"a line cut short at the lot's end", true,
         [&] {
             QFile lot(QString::fromStdString(lot_));
             ASSERT_TRUE(lot.open(QIODevice::Append));
             lot.write("Ann 6 Ann cut sh");
         },
         Outcome::TakenBack, [&] { EXPECT_EQ(read(mind_), kSmallMind + lines); }},
        {"other lines added to the mind", true,
         [&] { writeBytes(path("mind.mdd"), kSmallMind + "k 3 b other\r\n"); }, Outcome::Rescued,
         [&] { EXPECT_EQ(read(mind_), kSmallMind + "k 3 b other\r\n"); }},
        {"the mind replaced", true,
         [&] {
             writeBytes(path("new.mdd"), kSmallMind);
             ASSERT_TRUE(QFile::remove(path("mind.mdd")));
             ASSERT_TRUE(QFile::rename(path("new.mdd"), path("mind.mdd")));
         },
         Outcome::Rescued, [&] { EXPECT_EQ(read(mind_), kSmallMind); }},
        {"the mind removed", true, [&] { ASSERT_TRUE(QFile::remove(path("mind.mdd"))); },
         Outcome::Rescued, [&] { EXPECT_FALSE(exists(mind_)); }},
        {"saved before the keeper ended", true,
         [&] {
             // The lot as a keeper leaves it when it ends between its save and removing it.
             writeBytes(path("mind.mdd"), kSmallMind + lines);
         },
         Outcome::AlreadySaved, [&] { EXPECT_EQ(read(mind_), kSmallMind + lines); }},
        {"a new mind, never saved", false, [] {}, Outcome::TakenBack,
         [&] {
             VebixAi back;
             back.loadFile(mind_);
             EXPECT_EQ(back.botName(), "Vebix");
             ASSERT_GE(back.lines().size(), 3u);
             EXPECT_EQ(back.lines()[back.lines().size() - 2], kLine);
             EXPECT_EQ(back.lines().back(), kReply);
         }},
        {"a new mind saved before the keeper ended", false,
         [&] {
             // A new mind's first save writes it whole: the lot's header and lines.
             const std::string lot = read(lot_);
             writeBytes(path("mind.mdd"), lot.substr(lot.find('\n') + 1));
         },
         Outcome::AlreadySaved, [] {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path("mind.mdd"));
        QFile::remove(QString::fromStdString(rescue_));
        if (c.existing) writeBytes(path("mind.mdd"), kSmallMind);
        exchangeAndEnd();
        ASSERT_TRUE(exists(lot_));
        c.meanwhile();

        const std::vector<UnsavedLinesFound> found = takeBackUnsavedLines(mind_, {rescue_});
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].outcome, c.outcome) << found[0].reason;
        // A new mind's lot holds the lines it started from too.
        if (c.existing) {
            EXPECT_EQ(found[0].lines, 2u);
        } else {
            EXPECT_GT(found[0].lines, 2u);
        }
        EXPECT_FALSE(exists(lot_));
        EXPECT_EQ(exists(rescue_), c.outcome == Outcome::Rescued);
        if (c.outcome == Outcome::Rescued) {
            EXPECT_EQ(found[0].where, rescue_);
            EXPECT_FALSE(found[0].reason.empty());
            // A mind of its own: the header and the two lines.
            VebixAi rescued;
            rescued.loadFile(rescue_);
            EXPECT_EQ(rescued.botName(), "Small");
            ASSERT_EQ(rescued.lines().size(), 2u);
            EXPECT_EQ(rescued.lines()[0], kLine);
        }
        c.check();
        // Dealt with once: a second start finds nothing.
        EXPECT_TRUE(takeBackUnsavedLines(mind_, {rescue_}).empty());
    }
}

// A live keeper's lot is its own: another start leaves it alone. A second keeper of the same
// mind keeps its lot in the data folder; once both are gone the first lot goes back into the
// mind, and the second, which followed the mind as it was before the first went in, goes to a
// rescue file.
TEST_F(UnsavedLinesTest, ALiveKeepersLotIsLeftAloneAndASecondKeeperKeepsItsOwn) {
    writeBytes(path("mind.mdd"), kSmallMind);
    {
        MindKeeper first;
        first.setKeepUnsavedLines(true);
        first.loadMind(mind_);
        exchange(first);
        MindKeeper second;
        second.setKeepUnsavedLines(true);
        second.loadMind(mind_, {.openHeldMind = true});
        exchange(second, "another reply");
        const std::vector<std::string> places = unsavedLinesPaths(mind_);
        ASSERT_EQ(places.size(), 2u);
        EXPECT_TRUE(exists(places[0]));
        EXPECT_TRUE(exists(places[1]));
        EXPECT_TRUE(takeBackUnsavedLines(mind_, {rescue_}).empty());
        EXPECT_EQ(read(mind_), kSmallMind);
    }
    const std::vector<UnsavedLinesFound> found = takeBackUnsavedLines(mind_, {rescue_});
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].outcome, Outcome::TakenBack);
    EXPECT_EQ(found[1].outcome, Outcome::Rescued);
    EXPECT_EQ(read(mind_), kSmallMind + kLine + "\r\n" + kReply + "\r\n");
    EXPECT_NE(read(rescue_).find("Ann 5 <ai> another reply\r\n"), std::string::npos);
    for (const std::string& place : unsavedLinesPaths(mind_)) EXPECT_FALSE(exists(place));
}

// Lines that cannot be written are told, and tried again with the next ones, so that the file
// never misses a line between two it holds and never holds part of one.
TEST_F(UnsavedLinesTest, AFailedWriteIsToldAndTriedAgainWhole) {
    writeBytes(path("mind.mdd"), kSmallMind);
    MindKeeper keeper;
    keeper.setKeepUnsavedLines(true);
    keeper.loadMind(mind_);
    keeper.setExchangeCount(1);
    keeper.bot()->addLine("Ann", "5", "Ann", "first");
    ASSERT_TRUE(keeper.keepNewLines());
    const std::string before = read(lot_);
    keeper.bot()->addLine("Ann", "6", "Ann", std::string(4000, 'x'));
    {
        testing::DiskNearlyFull full(before.size() + 100);
        EXPECT_FALSE(keeper.keepNewLines());
    }
    EXPECT_NE(keeper.unsavedLinesFailure().find(lot_), std::string::npos)
        << keeper.unsavedLinesFailure();
    EXPECT_EQ(read(lot_), before);
    keeper.bot()->addLine("Ann", "7", "Ann", "third");
    EXPECT_TRUE(keeper.keepNewLines());
    EXPECT_EQ(keeper.unsavedLinesFailure(), "");
    EXPECT_EQ(read(lot_),
              before + "Ann 6 Ann " + std::string(4000, 'x') + "\r\nAnn 7 Ann third\r\n");
}

}  // namespace
}  // namespace vebix
