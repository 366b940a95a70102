#include "app/mind/unsavedlines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include "app/mind/filelock.h"
#include "app/mind/mindfileformat.h"
#include "app/mind/mindwrite.h"
#include "app/mind/vebixai.h"
#include "app/platform/filewrite.h"
#include "app/platform/safefile.h"
#include "engine/base/error.h"

namespace vebix {
namespace {

// The file's first line: "vebix-unsaved 1 EXISTS DEVICE INODE LENGTH HEADER", the mind file
// the lines follow (EXISTS 0: a mind never saved), and the bytes of the mind's header after it.
constexpr std::string_view kRecordStart = "vebix-unsaved 1 ";
constexpr std::size_t kRecordMax = 128;

// Bytes a save may put before the first appended line: the line end a last line lacked and
// the empty line a version 1.2 header lacked.
constexpr std::size_t kMostAppendPrefix = 4;

struct Lot {
    MindFileState followed;
    std::string header;
    std::string lines;  // whole lines, each ended by CR LF
    std::size_t count = 0;
};

std::string recordText(const MindFileState& state, std::size_t headerBytes) {
    return std::string(kRecordStart) + (state.exists ? "1 " : "0 ") + std::to_string(state.device) +
           " " + std::to_string(state.inode) + " " + std::to_string(state.size) + " " +
           std::to_string(headerBytes) + "\n";
}

// A lot as the file holds it; nullopt for a file cut off before its record and header were
// whole (nothing in it can be a line then). A line cut off at the end is left out.
std::optional<Lot> parseLot(std::string_view bytes) {
    const std::size_t newline = bytes.find('\n');
    if (!bytes.starts_with(kRecordStart) || newline == std::string_view::npos ||
        newline > kRecordMax)
        return std::nullopt;
    std::string_view record = bytes.substr(kRecordStart.size(), newline - kRecordStart.size());
    std::uint64_t values[5] = {};
    for (std::uint64_t& value : values) {
        const auto [next, ec] =
            std::from_chars(record.data(), record.data() + record.size(), value);
        if (ec != std::errc() || next == record.data()) return std::nullopt;
        record.remove_prefix(static_cast<std::size_t>(next - record.data()));
        if (record.starts_with(' ')) record.remove_prefix(1);
    }
    if (!record.empty() || values[0] > 1) return std::nullopt;
    bytes.remove_prefix(newline + 1);
    if (values[4] > bytes.size()) return std::nullopt;
    Lot lot;
    lot.followed = {values[0] == 1, values[1], values[2], values[3]};
    lot.header = std::string(bytes.substr(0, values[4]));
    bytes.remove_prefix(values[4]);
    const std::size_t lastEnd = bytes.rfind(mindfile::kLineEnd);
    if (lastEnd == std::string_view::npos) return lot;
    lot.lines = std::string(bytes.substr(0, lastEnd + mindfile::kLineEnd.size()));
    for (std::size_t at = 0; (at = lot.lines.find(mindfile::kLineEnd, at)) != std::string::npos;
         at += mindfile::kLineEnd.size())
        ++lot.count;
    return lot;
}

// Up to size bytes of the open file fd from offset; fewer at its end.
std::string readAt(int fd, std::uint64_t offset, std::size_t size, const std::string& failure) {
    std::string bytes(size, '\0');
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n =
            ::pread(fd, bytes.data() + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw systemError(failure, errno);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// Whether the mind file, now as now says, holds the lot already: a save of its lines finished
// and its keeper ended before it could remove the lot.
bool mindHolds(const std::string& mindPath, const MindFileState& now, const Lot& lot) {
    if (!now.exists) return false;
    const std::string failure = "cannot read '" + mindPath + "'";
    std::optional<OpenedFile> mind = openRegularFile(mindPath, Place::Own, Access::Read, failure);
    if (!mind) return false;
    if (!lot.followed.exists) {
        // A new mind's first save writes it whole: the header and every line.
        const std::string whole = lot.header + lot.lines;
        return readAt(mind->fd.get(), 0, whole.size(), failure) == whole;
    }
    if (!now.sameFileAs(lot.followed) || now.size < lot.followed.size + lot.lines.size())
        return false;
    const std::string tail =
        readAt(mind->fd.get(), lot.followed.size, lot.lines.size() + kMostAppendPrefix, failure);
    // A mind line never starts with a line end: what comes before the first is the prefix.
    std::size_t start = 0;
    while (start < kMostAppendPrefix && start < tail.size() &&
           (tail[start] == '\r' || tail[start] == '\n'))
        ++start;
    return std::string_view(tail).substr(start).starts_with(lot.lines);
}

// Why a lot cannot be appended to the mind now as now says.
std::string changeReason(const MindFileState& now, const Lot& lot) {
    if (!lot.followed.exists) return "another program made the mind file meanwhile";
    if (!now.exists) return "the mind file was removed meanwhile";
    if (!now.sameFileAs(lot.followed)) return "the mind file was replaced meanwhile";
    return now.size < lot.followed.size ? "the mind file was cut shorter meanwhile"
                                        : "other lines were added to the mind meanwhile";
}

UnsavedLinesFound putBack(const std::string& mindPath, const Lot& lot,
                          const std::vector<std::string>& rescuePaths) {
    UnsavedLinesFound found;
    found.lines = lot.count;
    {
        // Under the mind's write lock, with whatever a writer killed midway left put right.
        MindWrite writing(mindPath);
        const MindFileState now = writing.current();
        const bool unchanged = lot.followed.exists
                                   ? now.sameFileAs(lot.followed) && now.size == lot.followed.size
                                   : !now.exists;
        if (unchanged) {
            if (lot.followed.exists) {
                writing.append(lot.lines);
                found.outcome = UnsavedLinesFound::Outcome::TakenBack;
                return found;
            }
            if (writing.create([&lot](const ByteSink& sink) {
                    sink(lot.header);
                    sink(lot.lines);
                })) {
                found.outcome = UnsavedLinesFound::Outcome::TakenBack;
                return found;
            }
        }
        if (mindHolds(mindPath, writing.current(), lot)) {
            found.outcome = UnsavedLinesFound::Outcome::AlreadySaved;
            return found;
        }
        found.reason = changeReason(writing.current(), lot);
    }
    // Written after the mind's other lines they would come in the wrong order, or twice: they
    // go to a mind file of their own, as a rescue does.
    std::string failure;
    for (const std::string& rescue : rescuePaths) {
        try {
            QDir().mkpath(QFileInfo(toQPath(rescue)).absolutePath());
            const std::string message = "Unable to save mind file '" + rescue + "'";
            if (createFileWhole(
                    rescue, Place::Own,
                    [&lot](const ByteSink& sink) {
                        sink(lot.header);
                        sink(lot.lines);
                    },
                    message)) {
                found.outcome = UnsavedLinesFound::Outcome::Rescued;
                found.where = rescue;
                return found;
            }
            failure = systemError(message, EEXIST).what();
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    throw Error(failure.empty() ? "no rescue file to write to" : failure);
}

}  // namespace

std::vector<std::string> unsavedLinesPaths(const std::string& mindPath) {
    const std::string file = resolvedOwnPath(mindPath);
    const std::size_t slash = file.rfind('/');
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? "" : file.substr(0, slash + 1);
    // In the data folder, named by the whole path, so that two minds of one name do not meet.
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(file), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return {folder + "." + name + ".unsaved", fromQPath(data + QStringLiteral("/vebix/unsaved/")) +
                                                  name + "-" + hash.toStdString() + ".unsaved"};
}

void UnsavedLinesFile::begin(const VebixAi& mind, std::size_t from) {
    end();
    active_ = true;
    mindPath_ = mind.fileName();
    from_ = from;
    written_ = from;
}

bool UnsavedLinesFile::create(const VebixAi& mind) {
    std::string start;
    mind.writeHeader([&start](std::string_view bytes) { start += bytes; });
    start.insert(0, recordText(mind.fileState(), start.size()));
    const std::vector<std::string> places = unsavedLinesPaths(mindPath_);
    int error = 0;
    std::string tried;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const std::string& path = places[i];
        if (i > 0) QDir().mkpath(QFileInfo(toQPath(path)).absolutePath());
        // Never over another file: one left behind waits for the next start, and a live
        // keeper's is its own.
        FdHandle fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        int failed = fd ? 0 : errno;
        if (fd && !lockRange(fd.get(), 0, 0, F_WRLCK, LockWait::No)) failed = errno;
        if (fd && failed == 0) failed = writeAllAt(systemFileOps(), fd.get(), start, 0);
        if (failed == 0) {
            path_ = path;
            fd_ = std::move(fd);
            length_ = start.size();
            return true;
        }
        if (fd) ::unlink(path.c_str());
        if (error == 0) {
            error = failed;
            tried = path;
        }
    }
    failure_ = systemError("cannot keep the lines not saved in '" + tried + "'", error).what();
    return false;
}

bool UnsavedLinesFile::add(const VebixAi& mind) {
    const std::size_t count = mind.lines().size();
    if (!active_ || count <= written_) return true;
    if (!fd_ && !create(mind)) return false;
    std::string block;
    for (std::size_t i = written_; i < count; ++i) {
        block += mind.lines()[i];
        block += mindfile::kLineEnd;
    }
    const int error = writeAllAt(systemFileOps(), fd_.get(), block, static_cast<off_t>(length_));
    if (error != 0) {
        failure_ = systemError("cannot keep the lines not saved in '" + path_ + "'", error).what();
        // Cut back to the lines it held, so that the next try does not run on from a line cut
        // short; where even that fails, the next try starts a new file with every line.
        if (::ftruncate(fd_.get(), static_cast<off_t>(length_)) != 0) {
            ::unlink(path_.c_str());
            fd_ = FdHandle();
            path_.clear();
            written_ = from_;
        }
        return false;
    }
    length_ += block.size();
    written_ = count;
    failure_.clear();
    return true;
}

void UnsavedLinesFile::end() {
    // Only while the name is still this file's: a start that took the lot over may have
    // removed it already.
    if (fd_ && nameStandsFor(fd_.get(), path_)) ::unlink(path_.c_str());
    fd_ = FdHandle();
    path_.clear();
    failure_.clear();
    active_ = false;
    length_ = 0;
}

std::vector<UnsavedLinesFound> takeBackUnsavedLines(const std::string& mindPath,
                                                    const std::vector<std::string>& rescuePaths) {
    std::vector<UnsavedLinesFound> found;
    for (const std::string& path : unsavedLinesPaths(mindPath)) {
        FdHandle fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat st {};
        if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Locked: its keeper lives. Gone from its name once locked: another start took it.
        if (!lockRange(fd.get(), 0, 0, F_WRLCK, LockWait::No) || !nameStandsFor(fd.get(), path))
            continue;
        UnsavedLinesFound one;
        try {
            const std::optional<Lot> lot = parseLot(readAt(
                fd.get(), 0, static_cast<std::size_t>(st.st_size), "cannot read '" + path + "'"));
            if (!lot || lot->count == 0) {
                // Nothing was learned after it was made, or it was cut off while being made.
                ::unlink(path.c_str());
                continue;
            }
            one.lines = lot->count;
            one = putBack(mindPath, *lot, rescuePaths);
        } catch (const std::exception& e) {
            one.outcome = UnsavedLinesFound::Outcome::Kept;
            one.where = path;
            one.reason = e.what();
        }
        if (one.outcome != UnsavedLinesFound::Outcome::Kept) ::unlink(path.c_str());
        found.push_back(std::move(one));
    }
    return found;
}

}  // namespace vebix
