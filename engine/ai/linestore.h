#pragma once
// The mind's line list: append-only, position is identity. A view of a line stays valid until
// clear() (also when the store is moved).
//
// Where the bytes live: a mind read from a file keeps its lines as views into that file's text
// (the span), mapped in place when it is a plain file; lines learned later are copied into an
// arena of large shared blocks. So a mind of millions of lines costs little more than one
// small entry per line, and its text stays the system's cached copy of the file.
//
// Reading one line through operator[] brings in its page. A pass over many lines goes through
// a Reader instead, which copies blocks of the file into one buffer: on a big mind that is
// cheaper than bringing in the pages one by one, and holds no more than the buffer.
//
// Not synchronised: appending while another thread reads is not allowed; any number of threads
// may read (each with its own Reader).

#include <cstddef>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/base/arena.h"
#include "engine/base/hugealloc.h"
#include "engine/base/mappedfile.h"

namespace vebix {

class LineStore {
public:
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::string_view operator[](std::size_t i) const {
        const std::uint64_t e = entries_[i];
        const std::size_t length = e >> kOffsetBits;
        if (length != kOther) return {span_.data() + (e & kOffsetMask), length};
        return others_[e & kOffsetMask];
    }
    std::string_view back() const { return (*this)[size() - 1]; }

    // The lines in order, as string views.
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;
        Iterator() = default;
        Iterator(const LineStore* store, std::size_t i) : store_(store), i_(i) {}
        std::string_view operator*() const { return (*store_)[i_]; }
        std::string_view operator[](difference_type k) const {
            return (*store_)[static_cast<std::size_t>(static_cast<difference_type>(i_) + k)];
        }
        Iterator& operator++() { return ++i_, *this; }
        Iterator operator++(int) { return {store_, i_++}; }
        Iterator& operator--() { return --i_, *this; }
        Iterator operator--(int) { return {store_, i_--}; }
        Iterator& operator+=(difference_type k) {
            i_ = static_cast<std::size_t>(static_cast<difference_type>(i_) + k);
            return *this;
        }
        Iterator& operator-=(difference_type k) { return *this += -k; }
        friend Iterator operator+(Iterator a, difference_type k) { return a += k; }
        friend Iterator operator+(difference_type k, Iterator a) { return a += k; }
        friend Iterator operator-(Iterator a, difference_type k) { return a -= k; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return static_cast<difference_type>(a.i_) - static_cast<difference_type>(b.i_);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.i_ == b.i_; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.i_ <=> b.i_; }

    private:
        const LineStore* store_ = nullptr;
        std::size_t i_ = 0;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

    // Appends a copy of line.
    void push_back(std::string_view line) { pushView(arena_.store(line)); }
    // Appends a line of size bytes kept by the store and returns where they go: the caller
    // writes them before anything reads the line. A line learned from a long text is made in
    // place rather than copied once more.
    char* pushNew(std::size_t size) {
        char* bytes = arena_.allocate(size);
        pushView({bytes, size});
        return bytes;
    }
    // Appends a view of bytes owned by the caller, who keeps them alive and unchanged for as
    // long as this store holds them.
    void pushExternal(std::string_view line) {
        if (spanLines_ == entries_.size() && !span_.empty() && line.data() >= spanNext_ &&
            line.data() + line.size() <= span_.data() + span_.size()) {
            ++spanLines_;
            spanNext_ = line.data() + line.size();
        }
        pushView(line);
    }
    // Takes ownership of a block of bytes (a whole file read at once); lines appended with
    // pushExternal may then view it. It lives until clear(). The first block or mapped file
    // adopted into an empty store becomes its span (see spanText).
    void adopt(std::unique_ptr<char[]> block, std::size_t size);
    // Takes ownership of a mapped file; lines appended with pushExternal may then view its
    // bytes. It stays mapped until clear().
    void adopt(std::unique_ptr<MappedFile> file);
    void reserve(std::size_t lines) { entries_.reserve(lines); }
    void clear();
    // Changes on every clear(): lines at the same position before and after a clear are not
    // the same lines. Whatever is derived from lines remembers it to know when to start over.
    std::uint64_t epoch() const { return epoch_; }

    // The text a mind was loaded from, when it was adopted: the first spanLines() lines are
    // views into spanText(), in order (each starting at or after the end of the one before).
    // Empty, and 0, when the lines were not loaded that way.
    std::string_view spanText() const { return span_; }
    std::size_t spanLines() const { return spanLines_; }
    // Whether the file the span is mapped from has been cut shorter since (another program):
    // its lost bytes read as zeros, so the span's lines are no longer what was loaded.
    bool spanCut() const { return spanFile_ && spanFile_->cut(); }
    // Copies bytes [offset, offset + size) of the span to out without bringing in its pages.
    // False on a read error (see MappedFile::read).
    bool readSpan(std::size_t offset, std::size_t size, char* out) const;
    // Brings a mapped span's pages into memory for good, after which Readers read the span in
    // place instead of copying it: for a process that answers many lines (a window), where
    // each reply's passes over the mind would otherwise copy it again. Safe while Readers run.
    void keepInMemory() const;

    // Reads lines for a pass over many of them. fill() makes a run of lines readable at once,
    // copying span lines in blocks; line() gives a line (filling on a miss). Views stay valid
    // until the next fill() or line() call that misses. A line longer than longest reads as an
    // empty line and is never copied: a pass that passes such lines over holds no more than
    // its block, whatever the mind holds.
    class Reader {
    public:
        explicit Reader(const LineStore& store, std::size_t blockBytes = kDefaultBlock,
                        std::size_t longest = static_cast<std::size_t>(-1));
        // Makes lines from first on readable without a further copy, as many as fit in one
        // block but at least one and none at or after last; returns the end of them.
        std::size_t fill(std::size_t first, std::size_t last);
        std::string_view line(std::size_t i);
        // The bytes of the lines the last fill() covered, from the start of the first to the
        // end of the last, and the offset in the span where they start. Empty when the last
        // fill covered lines outside the span.
        std::string_view block() const { return {data_, bytes_}; }
        std::size_t blockOffset() const { return offset_; }

        static constexpr std::size_t kDefaultBlock = std::size_t{256} << 10;

    private:
        bool tooLong(std::size_t i) const { return store_.length(i) > longest_; }

        const LineStore& store_;
        std::size_t blockBytes_;
        std::size_t longest_;
        // Taken from the allocator, which keeps it for the next Reader (see memorypolicy.h),
        // and never cleared: it only ever holds what was just read into it.
        std::unique_ptr<char[]> buffer_;
        std::size_t capacity_ = 0;
        const char* data_ = nullptr;  // the block's bytes: in buffer_, or in the span itself
        std::size_t offset_ = 0;      // span offset of data_[0]
        std::size_t bytes_ = 0;
    };

private:
    // A line is eight bytes: a line that lies in the span (nearly every line of a loaded mind)
    // is its offset there and its length; any other line is kOther and its number in others_.
    static constexpr unsigned kOffsetBits = 40;
    static constexpr std::uint64_t kOffsetMask = (std::uint64_t{1} << kOffsetBits) - 1;
    static constexpr std::size_t kOther = (std::size_t{1} << (64 - kOffsetBits)) - 1;

    void pushView(std::string_view line) {
        const auto at = reinterpret_cast<std::uintptr_t>(line.data());
        const auto from = reinterpret_cast<std::uintptr_t>(span_.data());
        const std::uint64_t offset = at - from;
        if (!span_.empty() && at >= from && offset <= kOffsetMask && line.size() < kOther &&
            line.size() <= span_.size() - offset) {
            entries_.push_back(offset | (std::uint64_t{line.size()} << kOffsetBits));
        } else {
            entries_.push_back(others_.size() | (std::uint64_t{kOther} << kOffsetBits));
            others_.push_back(line);
        }
    }
    std::size_t length(std::size_t i) const {
        const std::uint64_t e = entries_[i];
        const std::size_t length = e >> kOffsetBits;
        return length != kOther ? length : others_[e & kOffsetMask].size();
    }
    // For a line of the span.
    std::size_t spanOffset(std::size_t i) const {
        const std::uint64_t e = entries_[i];
        if ((e >> kOffsetBits) != kOther) return e & kOffsetMask;
        return static_cast<std::size_t>(others_[e & kOffsetMask].data() - span_.data());
    }

    HugeVector<std::uint64_t> entries_;
    std::vector<std::string_view> others_;
    Arena arena_;
    std::vector<std::unique_ptr<MappedFile>> mapped_;
    std::string_view span_;
    const MappedFile* spanFile_ = nullptr;  // when the span is mapped
    std::size_t spanLines_ = 0;
    const char* spanNext_ = nullptr;  // where the next span line may start
    std::uint64_t epoch_ = 0;
};

}  // namespace vebix
