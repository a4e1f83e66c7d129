/*
 * Until the ring is full, push appends and oldest_ stays 0; after that it overwrites the slot at
 * oldest_, then moves oldest_ on.
 */
#include "platform/terminal/scrollback_history.h"

#include <algorithm>

void ScrollbackHistory::push(const Cell* row) {
    if (capacity_ == 0) {
        return;
    }
    if (count_ < capacity_) {
        cells_.insert(cells_.end(), row, row + rowCells);
        ++count_;
        return;
    }
    std::copy_n(row, rowCells, cells_.begin() + static_cast<ptrdiff_t>(oldest_ * rowCells));
    oldest_ = (oldest_ + 1) % capacity_;
}

const Cell* ScrollbackHistory::row(size_t index) const {
    // With capacity 3 and oldest_ 2, index 1 reads slot 0.
    return &cells_[((oldest_ + index) % capacity_) * rowCells];
}

void ScrollbackHistory::clear() {
    cells_.clear();
    cells_.shrink_to_fit();
    oldest_ = 0;
    count_ = 0;
}
