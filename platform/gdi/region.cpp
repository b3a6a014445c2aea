#include "gdi/region.h"

#include <utility>

namespace gdi {

Region::Region() { pixman_region32_init(&region_); }

Region::Region(const Box& box) {
  if (box.empty()) pixman_region32_init(&region_);
  else
    pixman_region32_init_rect(&region_, box.left, box.top, static_cast<unsigned>(box.right - box.left),
                              static_cast<unsigned>(box.bottom - box.top));
}

Region::Region(const Region& other) {
  pixman_region32_init(&region_);
  pixman_region32_copy(&region_, const_cast<pixman_region32_t*>(&other.region_));
}

Region& Region::operator=(const Region& other) {
  if (this != &other) pixman_region32_copy(&region_, const_cast<pixman_region32_t*>(&other.region_));
  return *this;
}

Region::Region(Region&& other) noexcept : Region(other) {}

Region& Region::operator=(Region&& other) noexcept {
  if (this != &other) pixman_region32_copy(&region_, &other.region_);
  return *this;
}

Region::~Region() { pixman_region32_fini(&region_); }

bool Region::empty() const { return !pixman_region32_not_empty(const_cast<pixman_region32_t*>(&region_)); }

Box Region::bounds() const {
  if (empty()) return {};
  const pixman_box32_t* e = pixman_region32_extents(const_cast<pixman_region32_t*>(&region_));
  return {e->x1, e->y1, e->x2, e->y2};
}

std::vector<Box> Region::boxes() const {
  int n = 0;
  const pixman_box32_t* r = pixman_region32_rectangles(const_cast<pixman_region32_t*>(&region_), &n);
  std::vector<Box> out;
  out.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) out.push_back({r[i].x1, r[i].y1, r[i].x2, r[i].y2});
  return out;
}

void Region::boxes(std::vector<Box>& out) const {
  int n = 0;
  const pixman_box32_t* r = pixman_region32_rectangles(const_cast<pixman_region32_t*>(&region_), &n);
  out.clear();
  for (int i = 0; i < n; ++i) out.push_back({r[i].x1, r[i].y1, r[i].x2, r[i].y2});
}

bool Region::contains(int32_t x, int32_t y) const {
  return pixman_region32_contains_point(const_cast<pixman_region32_t*>(&region_), x, y, nullptr);
}

void Region::clear() {
  pixman_region32_fini(&region_);
  pixman_region32_init(&region_);
}

void Region::reset(const Box& box) {
  pixman_region32_fini(&region_);
  if (box.empty()) pixman_region32_init(&region_);
  else
    pixman_region32_init_rect(&region_, box.left, box.top, static_cast<unsigned>(box.right - box.left),
                              static_cast<unsigned>(box.bottom - box.top));
}

void Region::add(const Box& box) {
  if (box.empty()) return;
  pixman_region32_union_rect(&region_, &region_, box.left, box.top, static_cast<unsigned>(box.right - box.left),
                             static_cast<unsigned>(box.bottom - box.top));
}

void Region::add(const Region& other) {
  pixman_region32_union(&region_, &region_, const_cast<pixman_region32_t*>(&other.region_));
}

void Region::subtract(const Box& box) { subtract(Region(box)); }

void Region::subtract(const Region& other) {
  pixman_region32_subtract(&region_, &region_, const_cast<pixman_region32_t*>(&other.region_));
}

void Region::intersect(const Box& box) {
  if (box.empty()) {
    clear();
    return;
  }
  pixman_region32_intersect_rect(&region_, &region_, box.left, box.top, static_cast<unsigned>(box.right - box.left),
                                 static_cast<unsigned>(box.bottom - box.top));
}

void Region::intersect(const Region& other) {
  pixman_region32_intersect(&region_, &region_, const_cast<pixman_region32_t*>(&other.region_));
}

void Region::offset(int32_t dx, int32_t dy) { pixman_region32_translate(&region_, dx, dy); }

}  // namespace gdi
