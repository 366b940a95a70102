#include "engine/base/linemarks.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vebix {
namespace {

struct Marks {
    std::uint64_t ends = 0;
    std::uint64_t blanks = 0;
    bool nul = false;
};

// The marks of 64 bytes from p.
Marks markWord(const char* p) {
    Marks m;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i zero = _mm_setzero_si128();
    __m128i nuls = zero;
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const auto ends = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
        const auto blanks = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blank)));
        nuls = _mm_or_si128(nuls, _mm_cmpeq_epi8(v, zero));
        m.ends |= std::uint64_t{ends} << (16 * k);
        m.blanks |= std::uint64_t{blanks} << (16 * k);
    }
    m.nul = _mm_movemask_epi8(nuls) != 0;
#else
    for (int k = 0; k < 64; ++k) {
        const char c = p[k];
        if (c == '\r' || c == '\n') m.ends |= std::uint64_t{1} << k;
        if (c == ' ') m.blanks |= std::uint64_t{1} << k;
        m.nul |= c == '\0';
    }
#endif
    return m;
}

}  // namespace

bool LineMarks::mark(std::string_view block) {
    const std::size_t size = block.size();
    // One word more than the bytes need, for the mark at the block's size.
    const std::size_t words = size / 64 + 1;
    if (ends_.size() < words) {
        ends_.resize(words);
        blanks_.resize(words);
    }
    bool nul = false;
    const std::size_t whole = size / 64;
    for (std::size_t w = 0; w < whole; ++w) {
        const Marks m = markWord(block.data() + 64 * w);
        ends_[w] = m.ends;
        blanks_[w] = m.blanks;
        nul |= m.nul;
    }
    // The last bytes, in a copy padded with bytes that are none of those looked for.
    char tail[64];
    std::memset(tail, 'x', sizeof tail);
    const std::size_t rest = size - 64 * whole;
    if (rest > 0) std::memcpy(tail, block.data() + 64 * whole, rest);
    const Marks m = markWord(tail);
    const std::uint64_t stop = std::uint64_t{1} << rest;
    ends_[whole] = m.ends | stop;
    blanks_[whole] = m.blanks | stop;
    return !(nul || m.nul);
}

}  // namespace vebix
