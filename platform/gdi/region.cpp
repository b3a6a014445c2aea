/*
 * Keeps a set of pixels as boxes sorted into bands: boxes of one band share top and bottom, run
 * left to right without touching, and bands follow one another downward. An empty region or a
 * single box lives in the object itself, and only two or more boxes go to the vector. The set
 * operations first settle the cases that need no walk (empty, covering, disjoint, the region
 * itself) and hand the rest to combine, which builds the result in shared scratch storage and
 * stores it through assign. Bounds are kept in step with every change, since the quick tests rely
 * on them.
 */
#include "gdi/region.h"

#include <algorithm>

namespace gdi {

namespace {

// Scratch storage for combining, reused so that combining allocates only while
// regions grow past the largest seen.
struct Scratch {
  std::vector<int32_t> ys;
  std::vector<int32_t> xs;
  std::vector<Box> out;
};

// One set for all regions and without a lock, so two combines must not run at the same time. It is
// never destroyed, which keeps it usable while other statics are torn down.
Scratch& scratch() {
  static Scratch& s = *new Scratch;
  return s;
}

// The boxes of the band of `boxes` that holds row y, as [begin, end); `at`
// moves on through the bands as y grows between calls.
void band_at(const Box* boxes, size_t count, size_t& at, int32_t y, size_t& begin, size_t& end) {
  while (at < count && boxes[at].bottom <= y) ++at;
  // An empty range stands for a row between bands or below the last one.
  begin = end = at;
  if (at == count || boxes[at].top > y) return;
  while (end < count && boxes[end].top == boxes[at].top) ++end;
}

// Whether x lies in one of the band's boxes. The cursor only moves right, so x must not shrink
// between calls for the same band.
bool inside(const Box* band, size_t begin, size_t end, size_t& at, int32_t x) {
  if (at < begin) at = begin;
  while (at < end && band[at].right <= x) ++at;
  return at < end && band[at].left <= x;
}

}  // namespace

Region::Region() = default;

Region::Region(const Box& box) { reset(box); }

Region::Region(const Region& other) = default;

Region& Region::operator=(const Region& other) {
  if (this == &other) return *this;
  count_ = other.count_;
  one_ = other.one_;
  bounds_ = other.bounds_;
  if (count_ > 1) {
    many_.assign(other.many_.begin(), other.many_.end());
  } else {
    // Vector storage is in use only above one box; clearing it keeps its capacity for later.
    many_.clear();
  }
  return *this;
}

// A copy, not a move: the source keeps its region, as it always has.
Region::Region(Region&& other) noexcept : Region(other) {}

Region& Region::operator=(Region&& other) noexcept { return *this = static_cast<const Region&>(other); }

Region::~Region() = default;

bool Region::empty() const { return count_ == 0; }

Box Region::bounds() const { return count_ == 0 ? Box{} : bounds_; }

std::vector<Box> Region::boxes() const { return std::vector<Box>(data(), data() + count_); }

void Region::boxes(std::vector<Box>& out) const { out.assign(data(), data() + count_); }

bool Region::contains(int32_t x, int32_t y) const {
  if (count_ == 0 || x < bounds_.left || x >= bounds_.right || y < bounds_.top || y >= bounds_.bottom) return false;
  const Box* b = data();
  // Bands are sorted by top, so the search can stop at the first box that starts below y.
  for (size_t i = 0; i < count_ && b[i].top <= y; ++i)
    if (y < b[i].bottom && b[i].left <= x && x < b[i].right) return true;
  return false;
}

void Region::clear() {
  count_ = 0;
  many_.clear();
  bounds_ = {};
}

void Region::reset(const Box& box) {
  many_.clear();
  if (box.empty()) {
    count_ = 0;
    bounds_ = {};
    return;
  }
  count_ = 1;
  one_ = box;
  bounds_ = box;
}

// Takes boxes already in band order; nothing here sorts or merges them.
void Region::assign(const std::vector<Box>& boxes) {
  if (boxes.size() <= 1) {
    if (boxes.empty()) clear();
    else reset(boxes.front());
    return;
  }
  many_.assign(boxes.begin(), boxes.end());
  count_ = boxes.size();
  // Band order gives top and bottom from the first and last box, but any band may reach furthest
  // left or right.
  Box b{boxes.front().left, boxes.front().top, boxes.front().right, boxes.back().bottom};
  for (const Box& r : boxes) {
    b.left = std::min(b.left, r.left);
    b.right = std::max(b.right, r.right);
  }
  bounds_ = b;
}

// Band by band, over every row where either region's bands begin or end: the
// spans of the two bands there, merged by the operation, become the result's
// band, which joins the band above when it touches it and has the same spans.
void Region::combine(const Box* other, size_t other_count, Op op) {
  Scratch& s = scratch();
  const Box* mine = data();
  const size_t mine_count = count_;
  s.ys.clear();
  for (size_t i = 0; i < mine_count; ++i) s.ys.insert(s.ys.end(), {mine[i].top, mine[i].bottom});
  for (size_t i = 0; i < other_count; ++i) s.ys.insert(s.ys.end(), {other[i].top, other[i].bottom});
  std::sort(s.ys.begin(), s.ys.end());
  s.ys.erase(std::unique(s.ys.begin(), s.ys.end()), s.ys.end());
  s.out.clear();
  size_t band_a = 0, band_b = 0;
  size_t previous_begin = 0, previous_end = 0;  // the last band put out
  // Between two neighbouring values of ys neither region changes. Taking the box 3,3,6,6 out of
  // 0,0,10,10 gives rows 0-3, 3-6 and 6-10, the middle one with spans 0-3 and 6-10: four boxes in
  // all.
  for (size_t k = 0; k + 1 < s.ys.size(); ++k) {
    const int32_t top = s.ys[k], bottom = s.ys[k + 1];
    size_t a0, a1, b0, b1;
    band_at(mine, mine_count, band_a, top, a0, a1);
    band_at(other, other_count, band_b, top, b0, b1);
    if (a0 == a1 && b0 == b1) continue;
    s.xs.clear();
    for (size_t i = a0; i < a1; ++i) s.xs.insert(s.xs.end(), {mine[i].left, mine[i].right});
    for (size_t i = b0; i < b1; ++i) s.xs.insert(s.xs.end(), {other[i].left, other[i].right});
    std::sort(s.xs.begin(), s.xs.end());
    s.xs.erase(std::unique(s.xs.begin(), s.xs.end()), s.xs.end());
    const size_t begin = s.out.size();
    size_t in_a = a0, in_b = b0;
    for (size_t j = 0; j + 1 < s.xs.size(); ++j) {
      const int32_t x = s.xs[j];
      const bool a = inside(mine, a0, a1, in_a, x), b = inside(other, b0, b1, in_b, x);
      const bool in = op == Op::Union ? (a || b) : op == Op::Intersect ? (a && b) : (a && !b);
      if (!in) continue;
      // Joins pieces that meet, so equal bands have equal boxes and the comparison below can find
      // them. The test against begin keeps the band above out of it.
      if (s.out.size() > begin && s.out.back().right == x) {
        s.out.back().right = s.xs[j + 1];
      } else {
        s.out.push_back({x, top, s.xs[j + 1], bottom});
      }
    }
    const size_t end = s.out.size();
    if (begin == end) continue;
    // The same spans as the band just above, touching it: one band.
    const size_t n = end - begin;
    bool same =
        previous_end > previous_begin && previous_end - previous_begin == n && s.out[previous_begin].bottom == top;
    for (size_t i = 0; same && i < n; ++i)
      same = s.out[previous_begin + i].left == s.out[begin + i].left &&
             s.out[previous_begin + i].right == s.out[begin + i].right;
    if (same) {
      for (size_t i = previous_begin; i < previous_end; ++i) s.out[i].bottom = bottom;
      s.out.resize(begin);
    } else {
      previous_begin = begin;
      previous_end = end;
    }
  }
  // Only now may the region's own boxes be replaced, as mine has pointed at them throughout.
  assign(s.out);
}

void Region::add(const Box& box) {
  if (box.empty()) return;
  // A box that covers the bounds swallows every box there is, so no walk is needed.
  if (count_ == 0 || (box.left <= bounds_.left && box.top <= bounds_.top && box.right >= bounds_.right &&
                      box.bottom >= bounds_.bottom)) {
    reset(box);
    return;
  }
  combine(&box, 1, Op::Union);
}

void Region::add(const Region& other) {
  if (other.count_ == 0) return;
  if (count_ == 0) {
    *this = other;
    return;
  }
  if (&other == this) return;
  combine(other.data(), other.count_, Op::Union);
}

void Region::subtract(const Box& box) {
  if (box.empty() || count_ == 0) return;
  if (box.right <= bounds_.left || box.left >= bounds_.right || box.bottom <= bounds_.top || box.top >= bounds_.bottom)
    return;
  combine(&box, 1, Op::Subtract);
}

void Region::subtract(const Region& other) {
  if (other.count_ == 0 || count_ == 0) return;
  if (&other == this) {
    clear();
    return;
  }
  combine(other.data(), other.count_, Op::Subtract);
}

void Region::intersect(const Box& box) {
  if (box.empty() || count_ == 0) {
    clear();
    return;
  }
  if (count_ == 1) {
    // Boxes that do not meet come out crossed, such as left 20 and right 10, and reset is left to
    // find them empty.
    reset({std::max(one_.left, box.left), std::max(one_.top, box.top), std::min(one_.right, box.right),
           std::min(one_.bottom, box.bottom)});
    return;
  }
  combine(&box, 1, Op::Intersect);
}

void Region::intersect(const Region& other) {
  if (&other == this) return;
  if (other.count_ == 0 || count_ == 0) {
    clear();
    return;
  }
  if (other.count_ == 1) {
    intersect(other.one_);
    return;
  }
  combine(other.data(), other.count_, Op::Intersect);
}

void Region::offset(int32_t dx, int32_t dy) {
  if (count_ == 0) return;
  auto move = [dx, dy](Box& b) { b = {b.left + dx, b.top + dy, b.right + dx, b.bottom + dy}; };
  // Moved whatever the count is: it matters only for a single box, as the vector does only for
  // more.
  move(one_);
  for (Box& b : many_) move(b);
  move(bounds_);
}

}  // namespace gdi
