#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Screen.h"

// Where the draw picture may differ from the background, and where the screen may differ from
// the draw picture, row by row in chunks of a few pixels. Every drawing primitive marks the
// bytes it writes, so that a frame can restore and show only those instead of the whole
// picture. The marks are atomic: the threads that draw share the picture without a lock, and
// a mark lost to a race would leave a stale pixel for good rather than for one frame.
class Damage {
  public:
    // One bit per chunk of a row; a row of up to 64 chunks.
    using RowBits = uint64_t;

    // A picture of memSize bytes in rows of lineSize bytes.
    void init(size_t memSize, unsigned lineSize);

    // A primitive wrote bytes [begin, end) of the draw picture (offsets into it, clipped here
    // to the picture).
    void markDrawn(int64_t begin, int64_t end) {
        if (begin < 0) begin = 0;
        if (end > static_cast<int64_t>(memSize_)) end = static_cast<int64_t>(memSize_);
        if (begin >= end) return;
        const size_t firstRow = static_cast<size_t>(begin) / lineSize_;
        const size_t lastRow = static_cast<size_t>(end - 1) / lineSize_;
        if (firstRow == lastRow) {
            mark(firstRow, static_cast<size_t>(begin) % lineSize_,
                 static_cast<size_t>(end - 1) % lineSize_);
        } else {
            markSpan(static_cast<size_t>(begin), static_cast<size_t>(end));
        }
    }

    // Bytes first..last (both included) of one row of the picture, known to lie inside it.
    void markRow(size_t row, size_t first, size_t last) { mark(row, first, last); }

    // The chunks a restore must copy from the background: those drawn since the draw picture
    // last equalled it. Taking them clears them and hands them on to the screen's side.
    template <typename CopyRun>
    void takeDrawn(CopyRun&& copy) {
        for (size_t row = 0; row < rowCount_; ++row) {
            const RowBits bits = rows_[row].drawn.exchange(0, std::memory_order_relaxed);
            if (bits == 0) continue;
            rows_[row].unshown.fetch_or(bits, std::memory_order_relaxed);
            forEachRun(row, bits, copy);
        }
    }

    // The byte spans the screen must be sent: every chunk changed since it was last shown, in
    // picture order, neighbours joined. Taking them clears them.
    void takeUnshown(std::vector<ScreenSpan>& spans);

    // Forgets every mark of one side: its two pictures were just made equal whole.
    void clearDrawn();
    void clearUnshown();
    // Every chunk may differ on the screen's side.
    void markAllUnshown();
    size_t chunkBytes() const { return size_t{1} << chunkShift_; }

  private:
    struct Row {
        std::atomic<RowBits> drawn{0};
        std::atomic<RowBits> unshown{0};
    };

    // Bytes first..last (both included) of one row.
    void mark(size_t row, size_t first, size_t last) {
        const unsigned c0 = static_cast<unsigned>(first >> chunkShift_);
        const unsigned c1 = static_cast<unsigned>(last >> chunkShift_);
        const RowBits upTo = c1 >= 63 ? ~RowBits{0} : (RowBits{2} << c1) - 1;
        const RowBits bits = upTo & ~((RowBits{1} << c0) - 1);
        Row& r = rows_[row];
        if ((r.drawn.load(std::memory_order_relaxed) & bits) != bits)
            r.drawn.fetch_or(bits, std::memory_order_relaxed);
        if ((r.unshown.load(std::memory_order_relaxed) & bits) != bits)
            r.unshown.fetch_or(bits, std::memory_order_relaxed);
    }
    void markSpan(size_t begin, size_t end);

    // copy(offset, bytes) for each run of set chunks of a row.
    template <typename CopyRun>
    void forEachRun(size_t row, RowBits bits, CopyRun& copy) const {
        const size_t rowStart = row * lineSize_;
        while (bits != 0) {
            const unsigned first = static_cast<unsigned>(__builtin_ctzll(bits));
            const RowBits fromFirst = bits >> first;
            const unsigned length =
                ~fromFirst == 0 ? 64 - first : static_cast<unsigned>(__builtin_ctzll(~fromFirst));
            const size_t begin = rowStart + (size_t{first} << chunkShift_);
            size_t end = rowStart + (size_t{first + length} << chunkShift_);
            if (end > rowStart + lineSize_) end = rowStart + lineSize_;
            if (end > memSize_) end = memSize_;
            copy(begin, end - begin);
            if (first + length >= 64) break;
            bits &= ~((RowBits{1} << (first + length)) - 1);
        }
    }

    std::unique_ptr<Row[]> rows_;
    size_t rowCount_ = 0;
    size_t lineSize_ = 1;
    size_t memSize_ = 0;
    unsigned chunkShift_ = 6;  // bytes of a chunk, as a power of two
    RowBits wholeRow_ = 0;     // the bits of every chunk of a row
};
