#include "Pelorix/modules/views/RibbonRowBlender.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace pelorix::views {

namespace {

using Cell = CoverageRaster::Cell;

// A 64-column stretch with at least this many touched cells is blended whole, eight at a time:
// below it, looking at the touched cells alone costs less.
constexpr int denseCells = 16;

// Repeats `pixel` over [from, to), four pixels to a store: between a ribbon's edges most of each
// row is one colour, and the plain loop stores one pixel at a time.
inline void repeatPixel(QRgb* from, QRgb* to, QRgb pixel) {
    using Four = QRgb __attribute__((vector_size(16)));
    const Four four = {pixel, pixel, pixel, pixel};
    for (; to - from >= 4; from += 4) std::memcpy(from, &four, sizeof four);
    for (; from != to; ++from) *from = pixel;
}

#if defined(__x86_64__)

// The running sums of eight cells, on from `carry`, which then holds the last of them: within
// each half, then the low half's last into the high half.
__attribute__((target("avx2"), always_inline)) inline __m256i runningSum(__m256i cells, __m256i& carry) {
    cells = _mm256_add_epi32(cells, _mm256_slli_si256(cells, 4));
    cells = _mm256_add_epi32(cells, _mm256_slli_si256(cells, 8));
    const __m256i lowLast = _mm256_permutevar8x32_epi32(cells, _mm256_set1_epi32(3));
    cells = _mm256_add_epi32(cells, _mm256_blend_epi32(_mm256_setzero_si256(), lowLast, 0xf0));
    cells = _mm256_add_epi32(cells, carry);
    carry = _mm256_permutevar8x32_epi32(cells, _mm256_set1_epi32(7));
    return cells;
}

// CoverageRaster::coverageOf for eight sums.
__attribute__((target("avx2"), always_inline)) inline __m256i coverageOf(__m256i sums) {
    return _mm256_srli_epi32(_mm256_min_epi32(_mm256_abs_epi32(sums), _mm256_set1_epi32(CoverageRaster::pixelArea)), 8);
}

// RibbonRowBlender::times for eight pixels.
__attribute__((target("avx2"), always_inline)) inline __m256i times(__m256i pixels, __m256i coverages) {
    const __m256i redBlue = _mm256_set1_epi32(0x00ff00ff);
    const __m256i rb = _mm256_mullo_epi32(_mm256_and_si256(pixels, redBlue), coverages);
    const __m256i ag = _mm256_mullo_epi32(_mm256_and_si256(_mm256_srli_epi32(pixels, 8), redBlue), coverages);
    return _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(rb, 8), redBlue),
                           _mm256_and_si256(ag, _mm256_set1_epi32(static_cast<int>(0xff00ff00u))));
}

// Cells [from, to) of a row, `to - from` a multiple of 8, summed on from `fillSum` and
// `contourSum` and blended as RibbonRowBlender::blend blends one cell: the interior colour times
// the fill's coverage, then the contour's colour times its coverage over what that leaves. A
// coverage of 256 multiplies by one and a contour coverage of 0 adds nothing, so no pixel needs
// the shortcuts the single-cell path takes. Returns the last pixel.
__attribute__((target("avx2"))) QRgb blendEights(Cell* fillCells, Cell* contourCells, int from, int to, Cell& fillSum,
                                                 Cell& contourSum, QRgb interior, QRgb core, QRgb* line) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i whole = _mm256_set1_epi32(256);
    const __m256i interiorPixels = _mm256_set1_epi32(static_cast<int>(interior));
    const __m256i corePixels = _mm256_set1_epi32(static_cast<int>(core));
    __m256i fillCarry = _mm256_set1_epi32(fillSum);
    __m256i contourCarry = _mm256_set1_epi32(contourSum);
    for (int x = from; x < to; x += 8) {
        auto* fillAt = reinterpret_cast<__m256i*>(fillCells + x);
        auto* contourAt = reinterpret_cast<__m256i*>(contourCells + x);
        const __m256i fillSums = runningSum(_mm256_loadu_si256(fillAt), fillCarry);
        const __m256i contourSums = runningSum(_mm256_loadu_si256(contourAt), contourCarry);
        _mm256_storeu_si256(fillAt, zero);
        _mm256_storeu_si256(contourAt, zero);
        const __m256i filled = times(interiorPixels, coverageOf(fillSums));
        const __m256i stroke = times(corePixels, coverageOf(contourSums));
        const __m256i under = _mm256_sub_epi32(whole, _mm256_srli_epi32(stroke, 24));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(line + x), _mm256_add_epi32(stroke, times(filled, under)));
    }
    fillSum = _mm256_cvtsi256_si32(fillCarry);
    contourSum = _mm256_cvtsi256_si32(contourCarry);
    return line[to - 1];
}

#else

QRgb blendEights(Cell*, Cell*, int, int, Cell&, Cell&, QRgb, QRgb, QRgb*) {
    return 0;  // never called: no processor here has the vectors
}

#endif

bool hasVectors() {
#if defined(__x86_64__)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace

RibbonRowBlender::RibbonRowBlender(QRgb core, Vectors vectors)
    : core_(core), vectors_(vectors == Vectors::whereDense && hasVectors()) {
    for (int c = 0; c <= fullCoverage; ++c) {
        strokes_[c] = times(core, c);
        underStrokes_[c] = 256 - static_cast<int>(qAlpha(strokes_[c]));
    }
}

void RibbonRowBlender::blend(CoverageRaster& fill, CoverageRaster& contour, int row, QRgb interior, QRgb* line) const {
    const int width = fill.width();
    Cell* fillCells = fill.rowCells(row);
    Cell* contourCells = contour.rowCells(row);
    std::uint64_t* fillTouched = fill.rowTouched(row);
    std::uint64_t* contourTouched = contour.rowTouched(row);
    Cell fillSum = 0;
    Cell contourSum = 0;
    auto next = [&](int x) {
        fillSum += std::exchange(fillCells[x], 0);
        contourSum += std::exchange(contourCells[x], 0);
        const int f = CoverageRaster::coverageOf(fillSum);
        const int c = CoverageRaster::coverageOf(contourSum);
        // Most of a ribbon is fully inside its fill and away from its contour.
        QRgb pixel = f == fullCoverage ? interior : times(interior, f);
        // Source over: the contour on the fill.
        if (c != 0) pixel = strokes_[c] + times(pixel, underStrokes_[c]);
        line[x] = pixel;
        return pixel;
    };
    QRgb pixel = 0;
    int done = 0;  // pixels of the row written
    std::uint64_t carried = 0;  // the previous word's last bit
    const int words = fill.touchedWords();
    for (int word = 0; word < words; ++word) {
        const std::uint64_t named = std::exchange(fillTouched[word], 0) | std::exchange(contourTouched[word], 0);
        // A named cell and the one after it, within the row. The row's last word may start at
        // or one past its end (its cells are the two spare ones), and then holds no column.
        const int inRow = width - word * 64;
        const std::uint64_t columns = inRow >= 64  ? ~std::uint64_t{0}
                                      : inRow <= 0 ? 0
                                                   : (std::uint64_t{1} << inRow) - 1;
        std::uint64_t bits = (named | (named << 1) | carried) & columns;
        carried = named >> 63;
        if (vectors_ && std::popcount(bits) >= denseCells) {
            // The whole stretch: its untouched cells are 0 and leave the sums as they were.
            const int start = word * 64;
            const int end = std::min(start + 64, width);
            repeatPixel(line + done, line + start, pixel);
            const int eights = start + ((end - start) & ~7);
            if (eights > start) {
                pixel = blendEights(fillCells, contourCells, start, eights, fillSum, contourSum, interior, core_, line);
            }
            for (int x = eights; x < end; ++x) pixel = next(x);
            done = end;
            continue;
        }
        while (bits != 0) {
            const int x = word * 64 + std::countr_zero(bits);
            bits &= bits - 1;
            if (x != done) repeatPixel(line + done, line + x, pixel);
            pixel = next(x);
            done = x + 1;
        }
    }
    repeatPixel(line + done, line + width, pixel);
    fillCells[width] = fillCells[width + 1] = 0;
    contourCells[width] = contourCells[width + 1] = 0;
}

}  // namespace pelorix::views
