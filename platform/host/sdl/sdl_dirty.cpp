/*
 * Keeps one bit for each tile of the window, set by add() and turned into rectangles by take(),
 * which clears them again. take_bands() moves GDI's marks into the same bits by way of add().
 * Until reset() has given a size, everything is clipped away.
 */
#include "sdl_dirty.h"

#include <algorithm>
#include <bit>

namespace host::sdl {

void SdlDirty::reset(int width, int height) {
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  // Rounded up, so a partial tile at the edge has its bit: 100 pixels make 4 columns, and 65
  // columns make 2 words.
  columns_ = (width_ + kTileWidth - 1) / kTileWidth;
  rows_ = (height_ + kTileHeight - 1) / kTileHeight;
  words_ = (columns_ + 63) / 64;
  bits_.assign(size_t(words_) * size_t(rows_), 0);
  empty_ = true;
}

void SdlDirty::add(const Rect& r) {
  const int left = std::max(r.x, 0), top = std::max(r.y, 0);
  const int right = std::min(r.x + r.w, width_), bottom = std::min(r.y + r.h, height_);
  if (right <= left || bottom <= top) return;
  const int c0 = left / kTileWidth, c1 = (right - 1) / kTileWidth;
  for (int row = top / kTileHeight; row <= (bottom - 1) / kTileHeight; ++row) {
    uint64_t* words = &bits_[size_t(row) * size_t(words_)];
    for (int w = c0 / 64; w <= c1 / 64; ++w) {
      // Bits a to b of this word: columns 60 to 70 are bits 60 to 63 of word 0 and 0 to 6 of word
      // 1. b == 63 stands apart because a shift by 64 is undefined.
      const int a = std::max(c0, w * 64) - w * 64, b = std::min(c1, w * 64 + 63) - w * 64;
      words[w] |= (b == 63 ? ~uint64_t{0} : (uint64_t{1} << (b + 1)) - 1) & (~uint64_t{0} << a);
    }
  }
  empty_ = false;
}

void SdlDirty::take_bands(std::vector<uint64_t>& rows, int band_shift, const Rect& r) {
  const int left = std::max(r.x, 0), top = std::max(r.y, 0);
  // A row's word has 64 bands, so `last` stays at 63 or below and the mask's shifts stay valid.
  const int right = std::min({r.x + r.w, width_, 64 << band_shift}), bottom = std::min(r.y + r.h, int(rows.size()));
  if (right <= left || bottom <= top) return;
  const int first = left >> band_shift, last = (right - 1) >> band_shift;
  // As many ones as there are bands, moved up to the first: bands 2 to 4 give 7 << 2.
  const uint64_t mask = (~uint64_t{0} >> (63 - (last - first))) << first;
  // A tile row at a time: the bands of its rows together, each run of them one
  // rectangle of whole tiles.
  for (int y0 = top; y0 < bottom;) {
    const int y1 = std::min(bottom, (y0 / kTileHeight + 1) * kTileHeight);
    uint64_t bands = 0;
    for (int y = y0; y < y1; ++y) {
      bands |= rows[size_t(y)] & mask;
      rows[size_t(y)] &= ~mask;
    }
    while (bands) {
      const int a = std::countr_zero(bands);
      const int e = a + std::countr_one(bands >> a);
      const int64_t x0 = int64_t{a} << band_shift, x1 = std::min<int64_t>(int64_t{e} << band_shift, width_);
      add({int(x0), y0, int(x1 - x0), y1 - y0});
      // Clears the run just added; e is 64 when it reached the top bit.
      bands = e >= 64 ? 0 : bands & (~uint64_t{0} << e);
    }
    y0 = y1;
  }
}

void SdlDirty::take(std::vector<Rect>& out) {
  out.clear();
  if (empty_) return;
  // Runs of changed tiles along each tile row; a run the row above had in the same
  // columns grows downwards instead of starting a rectangle of its own.
  open_.clear();
  // One turn past the last row, with no runs of its own, hands out the rectangles still open.
  for (int row = 0; row <= rows_; ++row) {
    next_open_.clear();
    if (row < rows_) {
      uint64_t* words = &bits_[size_t(row) * size_t(words_)];
      for (int c = 0; c < columns_;) {
        const uint64_t word = words[c / 64] >> (c % 64);
        if ((word & 1) == 0) {
          c += word == 0 ? 64 - c % 64 : std::countr_zero(word);
          continue;
        }
        int end = c;
        while (end < columns_ && ((words[end / 64] >> (end % 64)) & 1)) ++end;
        Rect run = {c * kTileWidth, row * kTileHeight, std::min(end * kTileWidth, width_) - c * kTileWidth,
                    std::min((row + 1) * kTileHeight, height_) - row * kTileHeight};
        next_open_.push_back(run);
        c = end;
      }
      std::fill_n(words, words_, uint64_t{0});
    }
    // A run of the row above with its twin here grows; one without is done.
    size_t j = 0;
    // Both lists run from left to right, so j never goes back. The twin takes over the top and
    // height of the run above and may grow again in the next row.
    for (const Rect& above : open_) {
      while (j < next_open_.size() && next_open_[j].x < above.x) ++j;
      if (j < next_open_.size() && next_open_[j].x == above.x && next_open_[j].w == above.w) {
        next_open_[j].y = above.y;
        next_open_[j].h += above.h;
      } else {
        out.push_back(above);
      }
    }
    std::swap(open_, next_open_);
  }
  empty_ = true;
}

}  // namespace host::sdl
