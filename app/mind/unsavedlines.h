#pragma once
// The lines a conversation has taught a mind that its file does not hold yet, kept in a file of
// their own as they are learned, so that they outlive a process that ends without saving them:
// a crash (SIGSEGV, SIGABRT, an exception nobody caught), SIGKILL, a power-off of the program.
// Nothing is done at the end itself, where a crashed process can be trusted with nothing: each
// lot of new lines goes to the file with one write(2) as it is learned, and from then on it is
// the kernel's, whatever becomes of the process.
//
// The file is ".<name>.unsaved" beside the mind's file (where a link the user named points),
// or, when that folder takes no new file (or a live keeper has that name already), in the data
// folder's vebix/unsaved. It holds what the mind's file was when the lines started (device,
// inode, length), the mind's header as a save writes it, and the lines, each ended by CR LF.
// Its keeper holds a lock on it for as long as it lives; the system lets go of that lock when
// the process ends, however it ends, so a file whose lock is free was left behind.
//
// The file is removed once its lines are dealt with: saved to the mind, written to a rescue
// file, or let go by choice. An orderly end that leaves lines unsaved (an exception unwinding
// past the keeper) leaves the file too.
//
// Not synced: the lines outlive the process, not a power cut (the autosave's saves do).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/filehandle.h"

namespace vebix {

class VebixAi;

// The two places of the file for the mind at mindPath: beside it, then in the data folder.
std::vector<std::string> unsavedLinesPaths(const std::string& mindPath);

class UnsavedLinesFile {
public:
    UnsavedLinesFile() = default;
    // Closes the file and leaves it where it is: its lines were not dealt with.
    ~UnsavedLinesFile() = default;
    UnsavedLinesFile(const UnsavedLinesFile&) = delete;
    UnsavedLinesFile& operator=(const UnsavedLinesFile&) = delete;

    // Starts a new lot for mind, whose file holds its lines up to from (the file as
    // mind.fileState() says). What the lot before held is dealt with: its file is removed.
    // Nothing is written until there is a line to write.
    void begin(const VebixAi& mind, std::size_t from);
    // Writes the lines mind learned that are not written yet; the file is made with the first.
    // False when they cannot be written (failure() says why); they are tried again at the next
    // call, so that the file never misses a line between two it holds.
    bool add(const VebixAi& mind);
    // The lot is dealt with: its file is removed, and nothing more is kept until begin().
    void end();

    // The file, while there is one.
    const std::string& path() const { return path_; }
    // Why the last add() could not write, or empty.
    const std::string& failure() const { return failure_; }

private:
    bool create(const VebixAi& mind);

    bool active_ = false;
    std::string mindPath_;
    std::size_t from_ = 0;     // the first line of the lot
    std::size_t written_ = 0;  // the lines of the mind the file holds (from_ on)
    std::string path_;
    FdHandle fd_;
    std::uint64_t length_ = 0;  // the bytes of the file that hold whole lines
    std::string failure_;
};

// What a start found of a lot of lines another keeper of the mind left behind.
struct UnsavedLinesFound {
    enum class Outcome {
        TakenBack,     // appended to the mind (or, for a mind never saved, written as it)
        AlreadySaved,  // the mind holds them: the keeper ended after saving, before clearing
        Rescued,       // the mind changed since: written to the rescue file `where`
        Kept,          // could not be dealt with (`reason`): still in the file `where`
    };
    Outcome outcome = Outcome::Kept;
    std::size_t lines = 0;
    std::string where;
    std::string reason;
};

// Looks in both places for lots of lines left behind for the mind at mindPath (files whose
// keeper is gone; a live keeper's file is left alone) and puts each where it belongs: appended
// to the mind when its file is still the one they followed, at the length they followed
// (written whole when the mind was never saved and still is not); otherwise, unless the mind
// holds them already, to the first of rescuePaths that can be made (a new file: the mind's
// header and the lines). The file is removed once its lines are in one of those. Files with no
// whole line are removed and not reported. Errors of the mind's write lock are reported as
// Kept, never thrown.
std::vector<UnsavedLinesFound> takeBackUnsavedLines(const std::string& mindPath,
                                                    const std::vector<std::string>& rescuePaths);

}  // namespace vebix
