/*
 * Tracks changes to the screen memory as bits, one for each chunk of a row, in a drawn and an
 * unshown set. init sizes the chunks and allocates the rows, so it must run before the other
 * methods.
 */
#include "display/Damage.h"

void Damage::init(size_t memSize, unsigned lineSize) {
    lineSize_ = lineSize == 0 ? 1 : lineSize;
    memSize_ = memSize;
    // A device of less than a byte a pixel has fewer bytes than rows of whole bytes.
    rowCount_ = (memSize + lineSize_ - 1) / lineSize_;
    rows_ = std::make_unique<Row[]>(rowCount_);
    // At least 64 bytes a chunk, and no more chunks to a row than a row's bits.
    chunkShift_ = 6;
    // A row of 7680 bytes would need 120 chunks of 64 bytes, so the shift goes to 7 and 60 chunks
    // of 128 bytes cover it.
    while ((lineSize_ + (size_t{1} << chunkShift_) - 1) >> chunkShift_ > 64)
        ++chunkShift_;
    const size_t chunks = (lineSize_ + (size_t{1} << chunkShift_) - 1) >> chunkShift_;
    // Shifting a 64-bit value by 64 is undefined in C++, so a row of 64 chunks gets its full mask
    // directly.
    wholeRow_ = chunks >= 64 ? ~RowBits{0} : (RowBits{1} << chunks) - 1;
}

// end is exclusive and must lie beyond begin. With rows of 100 bytes, 150 to 320 marks bytes 50 to
// 99 of row 1, all of row 2 and bytes 0 to 19 of row 3.
void Damage::markSpan(size_t begin, size_t end) {
    const size_t firstRow = begin / lineSize_;
    const size_t lastRow = (end - 1) / lineSize_;
    mark(firstRow, begin % lineSize_, lineSize_ - 1);
    for (size_t row = firstRow + 1; row < lastRow; ++row)
        mark(row, 0, lineSize_ - 1);
    mark(lastRow, 0, (end - 1) % lineSize_);
}

void Damage::takeUnshown(std::vector<ScreenSpan>& spans) {
    spans.clear();
    for (size_t row = 0; row < rowCount_; ++row) {
        // Reads and clears in one step, so a bit set meanwhile by another thread is taken now or
        // left for the next call, not lost.
        const RowBits bits = rows_[row].unshown.exchange(0, std::memory_order_relaxed);
        if (bits == 0) continue;
        auto add = [&spans](size_t offset, size_t bytes) {
            // Runs that touch become one span, even across a row's end: 100 bytes at 0 and then 50
            // at 100 give 150 at 0.
            if (!spans.empty() && spans.back().offset + spans.back().bytes == offset) {
                spans.back().bytes += bytes;
            } else {
                spans.push_back({offset, bytes});
            }
        };
        forEachRun(row, bits, add);
    }
}

void Damage::clearDrawn() {
    for (size_t row = 0; row < rowCount_; ++row)
        rows_[row].drawn.store(0, std::memory_order_relaxed);
}

void Damage::clearUnshown() {
    for (size_t row = 0; row < rowCount_; ++row)
        rows_[row].unshown.store(0, std::memory_order_relaxed);
}

void Damage::markAllUnshown() {
    for (size_t row = 0; row < rowCount_; ++row)
        rows_[row].unshown.store(wholeRow_, std::memory_order_relaxed);
}
