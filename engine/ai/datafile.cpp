#include <cerrno>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/ai/ai.h"
#include "engine/base/mutex.h"
#include "engine/base/error.h"
#include "engine/base/filehandle.h"
#include "engine/base/hugealloc.h"
#include "engine/base/linemarks.h"
#include "engine/base/lines.h"
#include "engine/base/mappedfile.h"

namespace vebix {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view dropBom(std::string_view line) {
    if (line.starts_with(kBom)) line.remove_prefix(kBom.size());
    return line;
}

// Sets flag for the lifetime of the guard (also when an error passes).
class FlagGuard {
public:
    FlagGuard(bool& flag, bool value) : flag_(flag), old_(flag) { flag_ = value; }
    ~FlagGuard() { flag_ = old_; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& flag_;
    bool old_;
};

// The file's first bytes, at most limit of them, in one block that the line list keeps: the
// lines are views into it, so a big mind costs no copy per line. The file may still grow while
// it is read; whatever is there when the end (or the limit) is met is loaded.
std::string_view readWhole(int fd, const std::string& name, LineStore& keeper,
                           std::uint64_t limit) {
    struct stat st {};
    std::size_t capacity = ::fstat(fd, &st) == 0 && st.st_size > 0
                               ? static_cast<std::size_t>(std::min<std::uint64_t>(
                                     static_cast<std::uint64_t>(st.st_size), limit)) +
                                     1
                               : std::size_t{1} << 16;
    auto block = std::make_unique_for_overwrite<char[]>(capacity);
    std::size_t size = 0;
    while (size < limit) {
        if (size == capacity) {
            auto bigger = std::make_unique_for_overwrite<char[]>(capacity * 2);
            std::memcpy(bigger.get(), block.get(), size);
            block = std::move(bigger);
            capacity *= 2;
        }
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(capacity - size, limit - size));
        const ssize_t got = ::read(fd, block.get() + size, want);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            throw systemError("Read error while loading AI file '" + name + "'", errno);
        }
        size += static_cast<std::size_t>(got);
    }
    const std::string_view text(block.get(), size);
    keeper.adopt(std::move(block), size);
    return text;
}

// True when the file holds bytes at offset or beyond (it grew after its size was taken). Leaves
// the file position where it was.
bool hasBytesFrom(int fd, off_t offset) {
    char byte = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, &byte, 1, offset);
        if (got >= 0) return got > 0;
        if (errno != EINTR) return true;  // let the reading path meet and report the error
    }
}

// A regular file is mapped rather than copied into the process: the lines are views into the
// mapping, and a mind of millions of lines holds in memory only an entry per line and the few
// lines a reply reads. The mapping is never written through (saves append with write() or
// replace the file by rename), and it outlives the lines, which the line list drops together
// with it. The mind's writers, one at a time under the mind's write lock, never cut the file:
// appends only add bytes, a failed append cuts the file back no further than the length it
// found before writing, and a whole save renames a new file over the old one, whose pages the
// mapping keeps. Another program cutting it is survived (see MappedFile). Anything that is not
// a plain file of settled size is read into memory.
std::string_view mapWhole(int fd, const std::string& name, LineStore& keeper, bool& mapped,
                          std::uint64_t limit) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        const auto fileSize = static_cast<std::uint64_t>(st.st_size);
        // Only the first limit bytes are wanted: what lies beyond them is left alone.
        const bool prefix = limit < fileSize;
        const auto size = static_cast<std::size_t>(prefix ? limit : fileSize);
        if (auto file = MappedFile::map(fd, size)) {
            // Grown or cut since its size was taken: a file being written; read what is there.
            struct stat now {};
            if (prefix || (!hasBytesFrom(fd, st.st_size) && ::fstat(fd, &now) == 0 &&
                           now.st_size == st.st_size)) {
                const std::string_view text = file->bytes();
                keeper.adopt(std::move(file));
                mapped = true;
                return text;
            }
        }
    }
    return readWhole(fd, name, keeper, limit);
}

// The length of the whole lines at the start of block, with their ends: up to the last line end
// in it. At the end of the file the rest is a line too. A CR at the very end of a block that is
// not the file's end may be the first half of a CR LF, so it is left for the next block.
std::size_t wholeLines(std::string_view block, bool atEnd) {
    if (atEnd) return block.size();
    std::size_t end = block.size();
    while (end > 0 && block[end - 1] != '\n' && block[end - 1] != '\r') --end;
    if (end == block.size() && end > 0 && block[end - 1] == '\r') {
        // Ends in CR: take the lines before it; the CR's line goes with the next block.
        --end;
        while (end > 0 && block[end - 1] != '\n' && block[end - 1] != '\r') --end;
    }
    return end;
}

// Takes the lines of each block a loader has split into the reply index, on a second thread
// while the loader reads and splits the next block. On a big mind the two halves of loading
// cost about the same, and with a second core they are done side by side.
//
// Two batches take turns: the loader fills one (the lines view its own block of bytes) while
// the worker takes the other, and waits for a batch (and so for its block) to be taken before
// it fills it again. The worker takes them in the order they were handed over, so the index
// gets the lines in file order, as when one thread does both.
//
// Unthreaded, hand() takes the batch at once: a small text does not repay a thread, and a
// system that will not start one still loads.
class IndexFeeder {
public:
    IndexFeeder(ReplyIndex& index, bool threaded) : index_(index) {
        if (!threaded) return;
        try {
            worker_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread to be had: the loader takes each batch itself.
        }
    }
    // Ends the worker. After an error the batches not yet taken are dropped: the index then
    // holds a prefix of the lines, as a load that failed half-way leaves it anyway.
    ~IndexFeeder() {
        if (!worker_.joinable()) return;
        {
            MutexLock lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }
    IndexFeeder(const IndexFeeder&) = delete;
    IndexFeeder& operator=(const IndexFeeder&) = delete;

    // Batch b (0 or 1), empty and the loader's to fill: waits until the worker has taken what
    // it held. Throws what the worker met.
    std::vector<ReplyIndex::MarkedLine>& batch(int b) {
        if (worker_.joinable()) {
            MutexLock lock(mutex_);
            while (handed_[b] && !error_) changed_.wait(mutex_);
            if (error_) std::rethrow_exception(error_);
        }
        batches_[b].clear();
        return batches_[b];
    }
    // Batch b is full: the index takes it next.
    void hand(int b) {
        if (!worker_.joinable()) {
            index_.append(batches_[b].data(), batches_[b].size());
            return;
        }
        {
            MutexLock lock(mutex_);
            handed_[b] = true;
        }
        changed_.notify_all();
    }
    // Returns once every batch handed over is in the index (the index is then the loader's to
    // use). Throws what the worker met.
    void drain() {
        if (!worker_.joinable()) return;
        MutexLock lock(mutex_);
        while ((handed_[0] || handed_[1]) && !error_) changed_.wait(mutex_);
        if (error_) std::rethrow_exception(error_);
    }

private:
    void run() {
        for (int b = 0;; b ^= 1) {
            {
                MutexLock lock(mutex_);
                while (!handed_[b] && !stop_) changed_.wait(mutex_);
                if (!handed_[b]) return;
            }
            // The batch is the worker's until it says it has taken it; the mutex orders the
            // loader's writes to it before these reads.
            try {
                index_.append(batches_[b].data(), batches_[b].size());
            } catch (...) {
                MutexLock lock(mutex_);
                error_ = std::current_exception();
            }
            bool failed;
            {
                MutexLock lock(mutex_);
                handed_[b] = false;
                failed = error_ != nullptr;
            }
            changed_.notify_all();
            if (failed) return;
        }
    }

    ReplyIndex& index_;
    std::vector<ReplyIndex::MarkedLine> batches_[2];  // owned as handed_ says
    Mutex mutex_;
    std::condition_variable_any changed_;
    bool handed_[2] VEBIX_GUARDED_BY(mutex_) = {false, false};  // the worker's until taken
    bool stop_ VEBIX_GUARDED_BY(mutex_) = false;
    std::exception_ptr error_ VEBIX_GUARDED_BY(mutex_);
    std::thread worker_;
};

// A line of a mapped file that does not end within the block read for it.
struct LongLine {
    std::string head;        // its first bytes, enough to tell it is too long for replies
    std::size_t length = 0;  // up to its end or its first NUL
    std::size_t next = 0;    // span offset of the line after it
};

// The line at span offset pos, whose first want bytes are in buffer (a block of blockSize
// bytes) and hold no line end but perhaps a CR at their very end. The rest is read on a block
// at a time, held only until its line end is found: a line of any length costs one block.
LongLine readLongLine(const LineStore& store, std::size_t pos, std::size_t want, std::size_t size,
                      char* buffer, std::size_t blockSize, const std::string& name) {
    LongLine line;
    line.head.assign(buffer, std::min(want, kLongestLine + kBom.size() + 1));
    std::size_t nul = std::string_view::npos;  // span offset of the first NUL
    std::size_t at = pos;                      // buffer holds [at, at + n)
    std::size_t n = want;
    std::size_t end = size;  // span offset of the line end
    for (;;) {
        const char* const found = findLineBreak(buffer, buffer + n);
        if (nul == std::string_view::npos)
            if (const void* z = std::memchr(buffer, '\0', static_cast<std::size_t>(found - buffer)))
                nul = at + static_cast<std::size_t>(static_cast<const char*>(z) - buffer);
        if (found != buffer + n) {
            end = at + static_cast<std::size_t>(found - buffer);
            break;
        }
        at += n;
        if (at >= size) break;
        n = std::min(blockSize, size - at);
        if (!store.readSpan(at, n, buffer))
            throw systemError("Read error while loading AI file '" + name + "'", EIO);
    }
    line.length = std::min(end, nul) - pos;
    line.next = std::min(end + 1, size);
    if (line.next < size) {
        // A CR LF ends the line as one line end.
        char two[2] = {0, 0};
        if (!store.readSpan(end, 2, two))
            throw systemError("Read error while loading AI file '" + name + "'", EIO);
        if (two[0] == '\r' && two[1] == '\n') ++line.next;
    }
    return line;
}

}  // namespace

std::size_t Ai::loadFile(const std::string& name) {
    lines_.clear();
    fileName_ = name;
    std::error_code ec;
    if (!std::filesystem::exists(name, ec)) return 0;

    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw systemError("Unable to load AI file '" + name + "'", errno);
    const FdHandle closer(fd);
    return loadFrom(fd, name, kWholeFile);
}

std::size_t Ai::loadFrom(int fd, const std::string& name, std::uint64_t length) {
    lines_.clear();
    fileName_ = name;
    bool mapped = false;
    const std::string_view text = mapWhole(fd, name, lines_, mapped, length);
    const std::size_t size = text.size();
    MutexLock indexLock(indexMutex_);
    index_->sync(lines_);  // starts over: the store was cleared
    index_->reserve(size / 64 + 16);
    lines_.reserve(size / 64 + 16);  // about the lines of a mind; the list grows if need be

    // One pass from start to end, a block at a time. A mapped file is read through its
    // descriptor into a buffer rather than through the mapping, so that no page of the
    // mapping is brought in: the lines are views into the mapping, read later only where a
    // reply needs them. Each line's facts go to the reply index while its bytes are at hand,
    // on a second thread when there are more than a couple of blocks (see IndexFeeder).
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    const bool threaded = size > 2 * kBlock;
    // A mapped file's blocks are read into it: two of them in turn when threaded, the block
    // one batch views staying as it is until the index has taken the batch.
    HugeVector<char> buffer;
    if (mapped) buffer.resize(threaded ? 2 * kBlock : std::min(kBlock, size));
    IndexFeeder feeder(*index_, threaded);  // after buffer: ends before it goes
    LineMarks marks;
    std::size_t pos = 0;  // span offset of the first byte not yet split
    FlagGuard views(keepViews_, true);
    for (int turn = 0; pos < size; turn ^= 1) {
        const std::size_t want = std::min(kBlock, size - pos);
        // The block's lines that became mind lines.
        std::vector<ReplyIndex::MarkedLine>& accepted = feeder.batch(turn);
        char* const room = mapped ? buffer.data() + (threaded ? turn * kBlock : 0) : nullptr;
        const char* block = text.data() + pos;
        if (mapped) {
            if (!lines_.readSpan(pos, want, room))
                throw systemError("Read error while loading AI file '" + name + "'", EIO);
            block = room;
        }
        // Bytes of whole lines (with their ends) at the block's start.
        std::size_t used = wholeLines(std::string_view(block, want), pos + want == size);
        if (used == 0 && mapped) {
            // A line longer than the block, far too long for replies (see kLongestLine): it is
            // kept as a view into the file, and the reply index sees only its start.
            const LongLine longLine = readLongLine(lines_, pos, want, size, room, kBlock, name);
            std::string_view head(longLine.head);
            head = head.substr(0, std::min(head.size(), longLine.length));
            const std::size_t bom = head.starts_with(kBom) ? kBom.size() : 0;
            const std::size_t before = lines_.size();
            acceptLoadedLine(text.substr(pos + bom, longLine.length - bom));
            if (lines_.size() != before) {
                const ReplyIndex::MarkedLine start = ReplyIndex::markLine(head.substr(bom));
                feeder.drain();  // the lines before it go in first
                index_->append(&start, 1);
            }
            pos = longLine.next;
            feeder.hand(turn);  // empty, but the worker takes the turns in order
            continue;
        }
        if (used == 0) {
            // In memory, the line's end is simply looked for.
            const char* const end = findLineBreak(block, text.data() + size);
            used = static_cast<std::size_t>(end - block);
            if (end != text.data() + size)
                used += end[0] == '\r' && end + 1 != text.data() + size && end[1] == '\n' ? 2 : 1;
        }
        // The line at [from, end) of the block, its byte-order mark dropped, goes to the mind.
        auto accept = [&](std::size_t from, std::size_t end) -> bool {
            if (end - from >= kBom.size() && std::string_view(block + from, kBom.size()) == kBom)
                from += kBom.size();
            const std::size_t before = lines_.size();
            acceptLoadedLine(std::string_view(text.data() + pos + from, end - from));
            if (lines_.size() == before) return false;
            accepted.emplace_back().bytes = std::string_view(block + from, end - from);
            return true;
        };
        if (marks.mark(std::string_view(block, used))) {
            // The usual block: its line ends and blanks are marked at once, and each line is
            // split into its fields from the marks.
            for (std::size_t at = 0; at < used;) {
                const std::size_t end = marks.nextEnd(at);
                std::size_t next = end + 1;
                if (end < used && block[end] == '\r' && next < used && block[next] == '\n') ++next;
                if (accept(at, end)) {
                    ReplyIndex::MarkedLine& line = accepted.back();
                    const std::size_t from = static_cast<std::size_t>(line.bytes.data() - block);
                    if (line.bytes.size() <= kLongestLine) {
                        const std::size_t b1 = marks.nextBlank(from);
                        const std::size_t b2 = b1 < end ? marks.nextBlank(b1 + 1) : end;
                        const std::size_t b3 = b2 < end ? marks.nextBlank(b2 + 1) : end;
                        if (b3 < end) {
                            line.blank[0] = static_cast<std::uint32_t>(b1 - from);
                            line.blank[1] = static_cast<std::uint32_t>(b2 - from);
                            line.blank[2] = static_cast<std::uint32_t>(b3 - from);
                        }
                    }
                }
                at = next;
            }
        } else {
            // A block that holds a NUL byte (rare): each line ends at its first NUL.
            LineSplitter split(std::string_view(block, used));
            std::string_view line;
            while (split.next(line)) {
                const auto from = static_cast<std::size_t>(line.data() - block);
                const std::size_t nul = line.find('\0');
                const std::size_t end = from + (nul == std::string_view::npos ? line.size() : nul);
                if (accept(from, end))
                    accepted.back() = ReplyIndex::markLine(accepted.back().bytes);
            }
        }
        feeder.hand(turn);
        pos += used;
    }
    feeder.drain();
    finishLoading();
    return lines_.size();
}

std::size_t Ai::loadText(const std::string& name, std::string_view text, TextLines keep) {
    lines_.clear();
    fileName_ = name;
    FlagGuard views(keepViews_, keep == TextLines::Viewed);
    forEachLine(text, [&](std::string_view line) { acceptLoadedLine(dropBom(line)); });
    finishLoading();
    return lines_.size();
}

}  // namespace vebix
