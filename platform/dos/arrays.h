// Arrays with declared bounds, as BASIC declares them: an index outside lo..hi is error 9.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/dos/errors.h"

namespace platform {

template <class T>
class Array1 {
public:
    Array1() = default;
    Array1(int lo, int hi) { redim(lo, hi); }
    // Re-creates the array with new bounds, every element zero.
    void redim(int lo, int hi) {
        if (hi < lo) raise(err::SubscriptOutOfRange);
        lo_ = lo;
        hi_ = hi;
        cells_.assign(static_cast<std::size_t>(hi - lo + 1), T{});
    }
    T& operator()(int i) { return cells_[offset(i)]; }
    const T& operator()(int i) const { return cells_[offset(i)]; }
    int lo() const { return lo_; }
    int hi() const { return hi_; }
    std::size_t size() const { return cells_.size(); }
    T* data() { return cells_.data(); }
    const T* data() const { return cells_.data(); }

private:
    std::size_t offset(int i) const {
        if (i < lo_ || i > hi_) raise(err::SubscriptOutOfRange);
        return static_cast<std::size_t>(i - lo_);
    }
    int lo_ = 0, hi_ = -1;
    std::vector<T> cells_;
};

// Two-dimensional, first index varying fastest in memory (column-major, as BASIC stores them).
template <class T>
class Array2 {
public:
    Array2() = default;
    Array2(int lo1, int hi1, int lo2, int hi2) { redim(lo1, hi1, lo2, hi2); }
    void redim(int lo1, int hi1, int lo2, int hi2) {
        if (hi1 < lo1 || hi2 < lo2) raise(err::SubscriptOutOfRange);
        lo1_ = lo1;
        hi1_ = hi1;
        lo2_ = lo2;
        hi2_ = hi2;
        cells_.assign(
            static_cast<std::size_t>(hi1 - lo1 + 1) * static_cast<std::size_t>(hi2 - lo2 + 1), T{});
    }
    T& operator()(int i, int j) { return cells_[offset(i, j)]; }
    const T& operator()(int i, int j) const { return cells_[offset(i, j)]; }
    int lo1() const { return lo1_; }
    int hi1() const { return hi1_; }
    int lo2() const { return lo2_; }
    int hi2() const { return hi2_; }
    // The cells of one value of the second index (a column), e.g. one sprite slot.
    T* column(int j) { return &cells_[offset(lo1_, j)]; }
    const T* column(int j) const { return &cells_[offset(lo1_, j)]; }
    std::size_t columnSize() const { return static_cast<std::size_t>(hi1_ - lo1_ + 1); }

private:
    std::size_t offset(int i, int j) const {
        if (i < lo1_ || i > hi1_ || j < lo2_ || j > hi2_) raise(err::SubscriptOutOfRange);
        return static_cast<std::size_t>(j - lo2_) * columnSize() +
               static_cast<std::size_t>(i - lo1_);
    }
    int lo1_ = 0, hi1_ = -1, lo2_ = 0, hi2_ = -1;
    std::vector<T> cells_;
};

}  // namespace platform
