/*
 * Works out in plain arithmetic the pixels that a run of drawing steps leaves, for a given size
 * and seed. A step draws its random numbers, builds the vertices and their bounds, fills and
 * outlines the polygon on the canvas, then copies a rectangle of the canvas to the screen. Canvas,
 * screen and generator state carry over between steps, so a result depends on all the steps before
 * it.
 */
#include "reference_saver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace reference {

namespace {

// ceil(a / b) and the half-down rounding of the line rule, in integers (b > 0).
long long ceil_div(long long a, long long b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }
// Computes ceil(p / q - 1/2), so halves go down: 1/2 gives 0, 3/4 gives 1 and -1/2 gives -1.
long long round_half_down(long long p, long long q) { return ceil_div(2 * p - q, 2 * q); }

int trunc16(double v) { return static_cast<int16_t>(v); }

}  // namespace

uint16_t Random::below(uint16_t n) {
  state = state * 1103515245u + 12345u;
  // Scaling keeps the result in 0 to n - 1: upper bits of 32768 with n = 100 give 50. With n = 0
  // the result is 0, yet the state has still advanced.
  return static_cast<uint16_t>(((state >> 16) * static_cast<uint32_t>(n)) >> 16);
}

Saver::Saver(int width, int height, uint32_t seed)
    : width_(width),
      height_(height),
      canvas_(static_cast<size_t>(width) * height, 0),
      screen_(static_cast<size_t>(width) * height, 0) {
  random_.state = seed;
}

const Figure& Saver::step() {
  Figure& f = figure_;
  f.clears = random_.below(100) >= 98;
  // Each draw advances the same state, so the order of the draws from here to the star test must
  // stay as it is.
  const uint32_t red = random_.below(255), green = random_.below(255), blue = random_.below(255);
  f.xrgb = red << 16 | green << 8 | blue;
  const int cx = random_.below(static_cast<uint16_t>(width_));
  const int cy = random_.below(static_cast<uint16_t>(height_));
  const int r = random_.below(static_cast<uint16_t>(height_ / 2));
  const int n = random_.below(40);
  const bool cosine_star = random_.below(3) == 2;
  f.xs.assign(static_cast<size_t>(n), 0);
  f.ys.assign(static_cast<size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    double theta = (i * 6.28) / std::cos(static_cast<double>(n));
    f.xs[i] = trunc16(cx + r * std::sin(theta));
    f.ys[i] = trunc16(cosine_star ? cy + r * std::cos(theta) : cy + r * std::atan(std::sin(2 * theta)));
    if (i == 0) {
      f.left = f.right = f.xs[0];
      f.top = f.bottom = f.ys[0];
    }
    f.left = std::min(f.left, f.xs[i]);
    f.right = std::max(f.right, f.xs[i]);
    f.top = std::min(f.top, f.ys[i]);
    f.bottom = std::max(f.bottom, f.ys[i]);
  }

  // Clearing comes before the polygon, or it would wipe out the new figure.
  if (f.clears) std::fill(canvas_.begin(), canvas_.end(), 0u);
  polygon(f);
  // The rectangle as the figure holds it: its right column and bottom row are left out.
  if (f.clears) copy(0, 0, width_, height_);
  else copy(f.left, f.top, f.right, f.bottom);
  return f;
}

void Saver::put(int x, int y, uint32_t colour) {
  if (x >= 0 && y >= 0 && x < width_ && y < height_) canvas_[static_cast<size_t>(y) * width_ + x] = colour;
}

// Steps along the longer axis and leaves out the end point, which the next edge of a closed
// polygon draws. From (0,0) to (4,2) it sets (0,0), (1,0), (2,1) and (3,1). Equal end points draw
// nothing, so there is no division by zero.
void Saver::line(int x0, int y0, int x1, int y1) {
  const int dx = x1 - x0, dy = y1 - y0;
  const int length = std::max(std::abs(dx), std::abs(dy));
  for (int k = 0; k < length; ++k) {
    if (std::abs(dx) >= std::abs(dy))
      put(x0 + (dx > 0 ? k : -k), y0 + static_cast<int>(round_half_down(static_cast<long long>(k) * dy, std::abs(dx))),
          0);
    else
      put(x0 + static_cast<int>(round_half_down(static_cast<long long>(k) * dx, std::abs(dy))), y0 + (dy > 0 ? k : -k),
          0);
  }
}

void Saver::polygon(const Figure& f) {
  const int n = static_cast<int>(f.xs.size());
  if (n < 2) return;
  const int top = *std::min_element(f.ys.begin(), f.ys.end());
  const int bottom = *std::max_element(f.ys.begin(), f.ys.end());
  std::vector<long long> crossings;
  for (int y = std::max(top, 0); y <= std::min(bottom, height_ - 1); ++y) {
    crossings.clear();
    for (int i = 0; i < n; ++i) {
      int ax = f.xs[i], ay = f.ys[i], bx = f.xs[(i + 1) % n], by = f.ys[(i + 1) % n];
      if (ay == by) continue;
      if (ay > by) {
        std::swap(ax, bx);
        std::swap(ay, by);
      }
      // An edge counts from its top row up to, but not including, its bottom row. A vertex shared
      // by two edges is thus not counted twice where the outline passes through it, and the
      // crossings pair up.
      if (y < ay || y >= by) continue;
      crossings.push_back(ax + ceil_div(static_cast<long long>(bx - ax) * (y - ay), by - ay));
    }
    std::sort(crossings.begin(), crossings.end());
    for (size_t k = 0; k + 1 < crossings.size(); k += 2)
      for (long long x = std::max(crossings[k], 0LL); x < std::min<long long>(crossings[k + 1], width_); ++x)
        put(static_cast<int>(x), y, f.xrgb);
  }
  // The outline goes on after the fill so that its black pixels stay on top.
  for (int i = 0; i < n; ++i) line(f.xs[i], f.ys[i], f.xs[(i + 1) % n], f.ys[(i + 1) % n]);
}

void Saver::copy(int left, int top, int right, int bottom) {
  for (int y = std::max(top, 0); y < std::min(bottom, height_); ++y)
    for (int x = std::max(left, 0); x < std::min(right, width_); ++x)
      screen_[static_cast<size_t>(y) * width_ + x] = canvas_[static_cast<size_t>(y) * width_ + x];
}

}  // namespace reference
