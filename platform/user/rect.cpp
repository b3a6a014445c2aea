// Rectangle helpers (USER). Right and bottom edges are excluded everywhere, so a
// rectangle is empty when right <= left or bottom <= top.
#include "windows.h"

#include <algorithm>

// ---- SetRect (USER.72) --------------------------------------------------------------------------
MORVELANT_API void SetRect(LPRECT rect, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  // A null rectangle is ignored, as in the other helpers that write one.
  if (!rect) return;
  *rect = {left, top, right, bottom};
}

// ---- SetRectEmpty (USER.73) ---------------------------------------------------------------------
MORVELANT_API void SetRectEmpty(LPRECT rect) {
  if (rect) *rect = {0, 0, 0, 0};
}

// ---- CopyRect (USER.74) -------------------------------------------------------------------------
MORVELANT_API void CopyRect(LPRECT destination, LPCRECT source) {
  // If either pointer is null the destination keeps its value.
  if (destination && source) *destination = *source;
}

// ---- IsRectEmpty (USER.75) ----------------------------------------------------------------------
MORVELANT_API BOOL IsRectEmpty(LPCRECT rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

// ---- PtInRect (USER.76) -------------------------------------------------------------------------
MORVELANT_API BOOL PtInRect(LPCRECT rect, POINT point) {
  // {0, 0, 10, 10} contains (9, 9) but not (10, 5). No point lies in an empty rectangle.
  return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}

// ---- IntersectRect (USER.79) --------------------------------------------------------------------
MORVELANT_API BOOL IntersectRect(LPRECT destination, LPCRECT a, LPCRECT b) {
  // With a null argument the destination is left untouched, unlike the empty result below, which
  // zeroes it.
  if (!destination || !a || !b) return FALSE;
  // Built apart from the destination, which may be the same rectangle as `a` or `b`.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  // Rectangles that merely touch do not intersect: 0..10 and 10..20 give left 10 and right 10,
  // which is empty.
  if (IsRectEmpty(&r)) {
    SetRectEmpty(destination);
    return FALSE;
  }
  *destination = r;
  return TRUE;
}

// ---- UnionRect (USER.80) ------------------------------------------------------------------------
MORVELANT_API BOOL UnionRect(LPRECT destination, LPCRECT a, LPCRECT b) {
  if (!destination || !a || !b) return FALSE;
  // Tested before anything is written, as the destination may be one of the sources.
  bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) {
    SetRectEmpty(destination);
    return FALSE;
  }
  // An empty rectangle adds nothing. Taking its edges along would stretch {50, 50, 60, 60} joined
  // with {0, 0, 0, 0} to {0, 0, 60, 60}.
  if (ea) {
    *destination = *b;
  } else if (eb) {
    *destination = *a;
  } else {
    *destination = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                    std::max(a->bottom, b->bottom)};
  }
  return TRUE;
}

// ---- OffsetRect (USER.77) -----------------------------------------------------------------------
MORVELANT_API void OffsetRect(LPRECT rect, int16_t dx, int16_t dy) {
  if (!rect) return;
  // The sum is formed as int and cut back to 16 bits, so it wraps: 32767 moved by 1 becomes
  // -32768.
  rect->left = static_cast<int16_t>(rect->left + dx);
  rect->right = static_cast<int16_t>(rect->right + dx);
  rect->top = static_cast<int16_t>(rect->top + dy);
  rect->bottom = static_cast<int16_t>(rect->bottom + dy);
}

// ---- InflateRect (USER.78) ----------------------------------------------------------------------
MORVELANT_API void InflateRect(LPRECT rect, int16_t dx, int16_t dy) {
  if (!rect) return;
  // Both sides move, so the width changes by twice dx: 0..10 with dx 2 becomes -2..12. A negative
  // dx shrinks, and -6 leaves 6..4, which counts as empty.
  rect->left = static_cast<int16_t>(rect->left - dx);
  rect->right = static_cast<int16_t>(rect->right + dx);
  rect->top = static_cast<int16_t>(rect->top - dy);
  rect->bottom = static_cast<int16_t>(rect->bottom + dy);
}

// ---- EqualRect (USER.244) -----------------------------------------------------------------------
MORVELANT_API BOOL EqualRect(LPCRECT a, LPCRECT b) {
  // Compares edges, not areas: two empty rectangles with different edges are unequal, and so are
  // two null pointers.
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
