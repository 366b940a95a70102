#pragma once
// What the fast scorer keeps about the mind's lines. A line never changes once learned, so what
// is derived from it is worked out once and kept:
//   - for every line (cheap, made for all lines the first time a reply needs them): whether the
//     line takes part in scoring at all (three blanks and a readable time), its time, and its
//     conversation (the lower-case key) as a number;
//   - for a line the first time it is scored on its words: its tokens (normalising mode) as
//     numbers into a word table, each marked when it is the first of its kind in the line.
// Nothing here depends on the fill words, the input or the reference time.
//
// Not synchronised: the owner (Ai) holds its lock for the index while it uses or extends it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ai/keytable.h"
#include "engine/ai/linestore.h"
#include "engine/base/arena.h"
#include "engine/base/hugealloc.h"

namespace vebix {

// The words of a mind's lines as numbers: ids from 1 (0 stands for kBreak), each a type
// (TokenType::Word or TokenType::Number) and a text, numbered as they are first met. Equal
// numbers are equal tokens; the numbers mean something only to the table that gave them.
class WordTable {
public:
    // A token that is neither a Word nor a Number: it can only end a run.
    static constexpr std::uint32_t kBreak = 0;
    // Set on a token that is the first of its type and text in its line.
    static constexpr std::uint32_t kFirstBit = 0x80000000u;
    static constexpr std::uint32_t kIdMask = 0x7FFFFFFFu;

    // A line's tokens as makeTokens() wrote them.
    struct LineTokens {
        const std::uint32_t* ids = nullptr;  // word ids, kBreak, each maybe with kFirstBit
        std::uint32_t count = 0;             // all tokens of the line
        bool longLine = false;               // a long line (scoring::isLongLine)
    };

    // The id of a word, which is added when new.
    std::uint32_t id(std::uint16_t type, std::string_view text);
    std::size_t size() const { return words_.size(); }
    std::uint16_t type(std::uint32_t id) const { return types_[id]; }
    std::string_view text(std::uint32_t id) const { return words_[id]; }
    void clear();

    // Makes the tokens (normalising mode) of a line's text at the end of out: a header (the
    // token count, kFirstBit set for a long line), then the ids. Returns where they start.
    std::uint32_t makeTokens(std::string_view text, HugeVector<std::uint32_t>& out);
    // The tokens makeTokens() wrote at start of out; valid until out changes.
    static LineTokens tokensAt(const HugeVector<std::uint32_t>& out, std::uint32_t start);
    // The tokens of text made into room, which is cleared first: for a line whose tokens are
    // not kept. Valid until room changes.
    LineTokens scratchTokens(std::string_view text, HugeVector<std::uint32_t>& room) {
        room.clear();
        return tokensAt(room, makeTokens(text, room));
    }

private:
    class Sink;

    // Looked up through an open-addressing table of (hash, id) slots: a reply on a big mind
    // looks up thousands of words.
    struct Slot {
        std::uint64_t head = 0;   // the first eight bytes of the text, zeros after its end
        std::uint32_t id = 0;     // 0: empty
        std::uint16_t check = 0;  // more bits of the hash
        std::uint8_t length = 0;  // of the text, 255 for 255 or more
        std::uint8_t type = 0;    // TokenType::Word or Number
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> hashes_{0};  // by word id, for growing the table
    Arena texts_;                           // the words' texts, which words_ views
    std::vector<std::string_view> words_{std::string_view()};
    std::vector<std::uint16_t> types_{0};
};

class ReplyIndex {
public:
    static constexpr std::uint32_t kBreak = WordTable::kBreak;
    static constexpr std::uint32_t kFirstBit = WordTable::kFirstBit;
    static constexpr std::uint32_t kIdMask = WordTable::kIdMask;
    using LineTokens = WordTable::LineTokens;

    // A line's bytes and where its first three blanks are (offsets into it), as a loader that
    // has found them while splitting its block hands it over. A line with fewer than three
    // blanks, or longer than kLongestLine, has blank[2] == kNoBlanks.
    struct MarkedLine {
        std::string_view bytes;
        std::uint32_t blank[3] = {0, 0, kNoBlanks};
    };
    static constexpr std::uint32_t kNoBlanks = 0xFFFFFFFFu;
    // line, with its blanks looked for.
    static MarkedLine markLine(std::string_view line);

    // Brings the per-line facts up to date with lines: the lines appended since the last call,
    // or all of them again when lines was cleared in between.
    void sync(const LineStore& lines);
    // Takes in the next lines of the store last synced (their bytes, read by the caller): a
    // loader hands over the lines of each block it reads while it has their bytes at hand.
    void append(const MarkedLine* lines, std::size_t count);
    // Room for this many lines without growing.
    void reserve(std::size_t lines);

    std::size_t size() const { return time_.size(); }
    bool usable(std::size_t i) const { return (flags_[i] & kUsable) != 0; }
    // Said by "<ai>" (after the suffix strip): such a line never lends its text to a generated
    // reply, nor makes one a repeat (nor does a line marked "#-", which callers look for).
    bool fromAi(std::size_t i) const { return (flags_[i] & kAiStripped) != 0; }
    // The text field of line i (empty when it has fewer than three blanks).
    std::string_view text(std::size_t i, std::string_view line) const;
    std::uint32_t time(std::size_t i) const { return time_[i]; }
    std::uint32_t conversation(std::size_t i) const { return conversation_[i]; }
    std::size_t conversationCount() const { return conversations_.size(); }

    // The tokens of line i, whose text field is text. With keep they are kept, and a later
    // call gives them without making them again; else they are made into scratch room, unless
    // kept before. The pointer stays valid until the next call of tokens() or sync().
    LineTokens tokens(std::size_t i, std::string_view text, bool keep = true);
    bool hasTokens(std::size_t i) const {
        return i < tokenStart_.size() && tokenStart_[i] != kNone;
    }
    // Whether any line's tokens are kept (a scorer or prepareReplies has kept some).
    bool keepsTokens() const { return !tokenStart_.empty(); }
    // Whether a scorer, about to score lines, should keep their tokens: not the first time
    // after the index starts over, from the second on. A mind that answers once (bot mode, a
    // single reply) would only hold memory for them; one that answers again and again has
    // them kept from its second reply (and by prepareReplies) on.
    bool scoringKeepsTokens() { return scorings_++ > 0; }

    // The lines a phrase search found (see Ai::findLineWithPhrase), kept for the next search
    // of the same phrase (ASCII case ignored) with the same exclude: generation often looks
    // for a word and then for the same word as a line writes it. Forgotten when lines are
    // added or the store is cleared. Null when not kept.
    const std::vector<std::uint32_t>* foundLines(std::string_view phrase,
                                                 std::string_view exclude) const;
    void keepFoundLines(std::string_view phrase, std::string_view exclude,
                        std::vector<std::uint32_t> found);

    // The numbers the tokens of tokens() are into.
    const WordTable& words() const { return words_; }

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    void reset();

    std::uint64_t epoch_ = ~std::uint64_t{0};
    // Per line.
    HugeVector<std::uint32_t> time_;
    HugeVector<std::uint32_t> conversation_;
    enum : std::uint8_t {
        kUsable = 1,      // three blanks and a readable time
        kHasText = 2,     // three blanks
        kAiStripped = 4,  // the speaker is "<ai>" after the suffix strip
    };
    HugeVector<std::uint8_t> flags_;
    HugeVector<std::uint8_t> textOffset_;  // 255: look for it again
    // Into pool_, or kNone. Empty until tokens are first kept; from then on one per line.
    HugeVector<std::uint32_t> tokenStart_;
    // Per line with tokens: a header (token count, bit 31 set for a long line), then the ids.
    HugeVector<std::uint32_t> pool_;
    // The tokens of the last line made and not kept, in the same form.
    HugeVector<std::uint32_t> scratch_;
    std::uint64_t scorings_ = 0;  // since the index started over
    // Conversations by key, letter case ignored.
    KeyTable conversations_;
    WordTable words_;
    // The previous line's key and its conversation: lines of one conversation come in runs.
    // A short key is kept as its probe, a longer one as its text.
    std::string lastKey_;
    KeyTable::Probe lastProbe_;
    bool lastKeyShort_ = false;
    // The latest phrase searches, newest last.
    struct Found {
        std::string phrase;  // lower case
        std::string exclude;
        std::vector<std::uint32_t> lines;
    };
    std::vector<Found> found_;
    std::uint32_t lastConversation_ = kNone;
};

}  // namespace vebix
