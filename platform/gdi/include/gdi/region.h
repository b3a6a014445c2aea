// A region: a union of rectangles, left and top edges in, right and bottom out.
// Update regions and clip regions are these. 32-bit coordinates, so sums of
// 16-bit coordinates and offsets never overflow.
//
// Kept as bands: boxes sorted by top, then left; the boxes of a band share their
// top and bottom and neither overlap nor touch; two bands that touch never have
// the same spans (they would be one). So a region has one set of boxes, however
// it was made. A region of one box holds it in itself: making, copying and
// combining those allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace gdi {

struct Box {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};

class Region {
 public:
  Region();
  explicit Region(const Box& box);
  Region(const Region& other);
  Region& operator=(const Region& other);
  Region(Region&& other) noexcept;
  Region& operator=(Region&& other) noexcept;
  ~Region();

  bool empty() const;
  Box bounds() const;
  std::vector<Box> boxes() const;
  // The same boxes into `out`, reusing its storage.
  void boxes(std::vector<Box>& out) const;
  bool contains(int32_t x, int32_t y) const;

  void clear();
  // Now exactly `box` (or nothing when it is empty).
  void reset(const Box& box);
  void add(const Box& box);
  void add(const Region& other);
  void subtract(const Box& box);
  void subtract(const Region& other);
  void intersect(const Box& box);
  void intersect(const Region& other);
  void offset(int32_t dx, int32_t dy);

  // How many boxes (0: empty, 1: a rectangle).
  size_t count() const { return count_; }

 private:
  const Box* data() const { return count_ == 1 ? &one_ : many_.data(); }
  // Now the banded boxes in `boxes` (their bounds computed here).
  void assign(const std::vector<Box>& boxes);
  enum class Op { Union, Intersect, Subtract };
  void combine(const Box* other, size_t other_count, Op op);

  size_t count_ = 0;
  Box one_;                // the box when count_ == 1
  std::vector<Box> many_;  // the boxes when count_ > 1
  Box bounds_;
};

}  // namespace gdi
