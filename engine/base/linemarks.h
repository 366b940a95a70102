#pragma once
// Where the line ends and the blanks of a block of text are, one bit per byte, worked out in
// one pass over the block. A loader that splits millions of short lines into their fields asks
// for the next line end or blank after a place and finds it in a word of bits, rather than
// searching the bytes again line by line (a search whose end comes at a different place in
// every line, and so is mispredicted once a line).
//
// Line ends are CR and LF, as in lines.h. Not synchronised; the marks are reused from block to
// block.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/base/hugealloc.h"

namespace vebix {

class LineMarks {
public:
    // Marks the line ends and blanks of block, which the marks then describe (they hold no
    // pointer into it). Returns false when the block holds a NUL byte.
    bool mark(std::string_view block);

    // The first line end at or after i (at most the block's size), or the block's size when
    // there is none; likewise for blanks. i must not be past the block's size.
    std::size_t nextEnd(std::size_t i) const { return next(ends_.data(), i); }
    std::size_t nextBlank(std::size_t i) const { return next(blanks_.data(), i); }

private:
    // Both maps hold a mark at the block's size, which ends every search.
    static std::size_t next(const std::uint64_t* map, std::size_t i) {
        std::size_t word = i >> 6;
        std::uint64_t bits = map[word] & (~std::uint64_t{0} << (i & 63));
        while (bits == 0) bits = map[++word];
        return (word << 6) + static_cast<std::size_t>(std::countr_zero(bits));
    }

    HugeVector<std::uint64_t> ends_;
    HugeVector<std::uint64_t> blanks_;
};

}  // namespace vebix
