// A region: a union of rectangles, left and top edges in, right and bottom out.
// Update regions and clip regions are these. Backed by pixman's 32-bit regions,
// so sums of 16-bit coordinates and offsets never overflow.
#pragma once

#include <pixman.h>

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

  const pixman_region32_t* raw() const { return &region_; }

 private:
  pixman_region32_t region_;
};

}  // namespace gdi
