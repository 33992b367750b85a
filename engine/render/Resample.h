#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/RenderTexture.h"

namespace prelude {

// A buffer lent, for the life of the object, from a stock kept per thread: the passes run every
// frame a stage changes, and once their sizes have been seen they allocate nothing.
template <class T>
class Scratch {
public:
    Scratch() {
        auto& s = Stock();
        if (!s.empty()) {
            items_ = std::move(s.back());
            s.pop_back();
        }
    }
    ~Scratch() { Stock().push_back(std::move(items_)); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    void resize(std::size_t n) { items_.resize(n); }
    std::size_t size() const { return items_.size(); }
    T* data() { return items_.data(); }
    const T* data() const { return items_.data(); }
    T& operator[](std::size_t i) { return items_[i]; }
    const T& operator[](std::size_t i) const { return items_[i]; }

private:
    static std::vector<std::vector<T>>& Stock() {
        thread_local std::vector<std::vector<T>> stock;
        return stock;
    }
    std::vector<T> items_;
};

// The loops of the render-texture passes read and write whole rows of RGBA floats (width × 4),
// whatever the texture's format: a float texture's rows are used in place, an 8-bit or half one's
// are converted once each, so a pass is written once.
class RowReader {
public:
    explicit RowReader(const RenderTexture& texture);
    // Valid until a few more rows have been asked for (rows are asked in order, a few at a time).
    const float* Row(int y);

private:
    static constexpr int kSlots = 8;
    const RenderTexture& texture_;
    Scratch<float> rows_;
    int held_[kSlots];
};

void WriteRow(RenderTexture& texture, int y, const float* row);

// Rows written whole, in order: a float texture's rows are filled in place, an 8-bit or half
// one's go through a row of floats converted when committed.
class RowWriter {
public:
    explicit RowWriter(RenderTexture& texture);
    // Width × 4 floats to fill; a float texture's row may be read first (it holds the texture's).
    float* Begin(int y);
    void Commit(int y);

private:
    RenderTexture& texture_;
    Scratch<float> row_;
};

// The texture at another size, row by row, bilinear (pixel centres map onto pixel centres, edges
// clamp): the smooth enlargement the up-sampling passes use.
class BilinearRows {
public:
    BilinearRows(const RenderTexture& source, int width, int height);
    const float* Row(int y);
    // Whether the width is exactly twice the source's, and then row y before it is enlarged
    // across: the source's two rows around it blended (as wide as the source).
    bool doubled() const { return doubled_; }
    const float* Mixed(int y);

private:
    void Double(const float* mixed);  // across, at exactly twice the width

    RowReader reader_;
    int sourceWidth_, sourceHeight_, height_;
    bool doubled_;
    Scratch<int> x0_, x1_;  // the taps of each output pixel, but when doubling
    Scratch<float> wx_;
    Scratch<float> mixed_, out_;
};

// The texture at half its size (or any smaller one), row by row: each pixel the mean of the 4 × 4
// source pixels around the point it maps to, so the chain of halvings blurs as it shrinks.
class BoxDownRows {
public:
    BoxDownRows(const RenderTexture& source, int width, int height);
    const float* Row(int y);

private:
    const float* Halved(int y);  // at exactly half the size, rounded down

    RowReader reader_;
    int sourceWidth_, sourceHeight_, height_;
    bool halved_;
    Scratch<int> columns_;  // the first of the four source columns of each output pixel, but when halving
    Scratch<float> sum_, out_;
    // Halving: the sum of source rows 2y + 1 and 2y + 2 of the last output row y, which is the
    // upper pair of the next one.
    Scratch<float> pair_;
    int pairRow_ = -2;
};

}  // namespace prelude
