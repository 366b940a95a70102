#pragma once
// What a mind file holds, counted in one pass over its bytes, and (on request) every line the
// engine would skip or read differently from what it looks like. Behind `vebix info`.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vebix::cli {

struct MindProblem;

struct MindReportOptions {
    bool check = false;  // look for problems
    int words = 10;      // how many frequent words to keep (0: words are not counted at all)
    int speakers = 5;    // how many of the most frequent speakers to keep
    // Words shorter than this (in code points) are not counted.
    int minWordLength = 3;
    // With check: each problem as it is found, in line order, instead of in report.problems.
    std::function<void(const MindProblem&)> onProblem;
};

// One line the engine would skip or misread, or a fault of the header (a fault); or something
// worth knowing that loses nothing (a note: a time that goes back, invalid UTF-8, a header line
// that is not key=value).
struct MindProblem {
    std::uint64_t line = 0;  // 1-based line number in the file, as CR, LF and CR LF end lines
    std::string reason;
    bool fault = true;
};

using Counted = std::pair<std::string, std::uint64_t>;

struct MindReport {
    bool isMind = false;  // a header line the engine accepts was found
    std::string notMind;  // why not, when !isMind
    std::string botName;
    std::string version;               // the header's version field ("1.2")
    std::uint64_t headerKeyLines = 0;  // key=value lines of a version 1.2 header
    std::uint64_t lines = 0;           // mind lines (what the engine keeps), the bot's included
    std::uint64_t botLines = 0;        // of them, spoken by the bot itself ("<ai>")
    std::uint64_t conversations = 0;   // distinct keys, ASCII letter case ignored
    std::uint64_t speakers = 0;        // distinct speakers other than "<ai>", case kept
    std::vector<Counted> topSpeakers;  // the most frequent of them, most first
    std::optional<std::uint32_t> firstTime;  // the earliest readable time
    std::optional<std::uint32_t> lastTime;   // the latest readable time
    std::vector<Counted> topWords;           // most first; ties in byte order
    std::vector<MindProblem> problems;  // in line order; only with options.check and no onProblem
    std::size_t faultCount = 0;         // of the problems found, faults
    std::size_t noteCount = 0;          // and notes

    std::size_t faults() const { return faultCount; }
};

// Reads a mind file's bytes. Never throws; a text that is not a mind gives isMind false.
// Lines are read as the engine loads them: a byte-order mark at a line's start is dropped,
// a NUL byte ends the line, empty lines among the mind lines are not lines.
MindReport readMindReport(std::string_view bytes, const MindReportOptions& options);

// readMindReport on the file at path, opened as a mind is loaded (mindwrite.h) and read a block
// at a time: only the counts are kept, whatever the size of the file. A line longer than a
// mebibyte is counted and checked by its first mebibyte (and for a NUL byte, whole). Throws
// Error when the file cannot be opened or read, or is not a regular file.
MindReport reportMindFile(const std::string& path, const MindReportOptions& options);

// The same for the bytes read from fd to its end (standard input: a pipe, a terminal, a file),
// named name in errors; bytes is set to how many were read. Nothing is left out: there is no
// lock file beside a stream to say an append was cut off.
MindReport reportMindStream(int fd, const std::string& name, const MindReportOptions& options,
                            std::uint64_t& bytes);

}  // namespace vebix::cli
