#pragma once

#include <cstddef>
#include <vector>

#include "platform/terminal/screen_frame.h"

// The rows that have scrolled off the top of the data screen, oldest first, with their
// characters and attributes: a ring of at most capacity rows of 80 cells, the oldest row given up
// for each new one once it is full. Its memory grows with the rows kept, up to capacity * 160
// bytes.
class ScrollbackHistory {
public:
    static constexpr size_t rowCells = ScreenFrame::columns;

    explicit ScrollbackHistory(size_t capacity) : capacity_(capacity) {}

    // Keeps a copy of the rowCells cells at row.
    void push(const Cell* row);
    size_t size() const { return count_; }
    size_t capacity() const { return capacity_; }
    // Row index of the rows kept, 0 the oldest.
    const Cell* row(size_t index) const;
    void clear();

private:
    size_t capacity_;
    std::vector<Cell> cells_;
    size_t oldest_ = 0;
    size_t count_ = 0;
};
