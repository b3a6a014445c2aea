// A second, independent account of what the saver draws: the random source,
// the figures and the pixel rules of our GDI (docs in design/gdi-rules.md),
// written from their rules and sharing no code with figure/, canvas/ or GDI, so
// the saver can be checked against it step by step.
#pragma once

#include <cstdint>
#include <vector>

namespace reference {

// The generator: state × 1103515245 + 12345, the result the upper 16 bits of
// (upper 16 bits of the state) × n.
struct Random {
  uint32_t state = 1;
  uint16_t below(uint16_t n);
};

struct Figure {
  bool clears = false;  // the step's first draw was 98 or 99
  uint32_t xrgb = 0;    // the fill colour as the canvas stores it
  std::vector<int> xs, ys;
  int left = 0, top = 0, right = 0, bottom = 0;  // largest coordinates included
};

// The saver's canvas and screen as the drawing steps leave them.
class Saver {
 public:
  Saver(int width, int height, uint32_t seed);
  // One drawing step: the clear test, the figure, the repaint of its rectangle.
  const Figure& step();
  const std::vector<uint32_t>& canvas() const { return canvas_; }
  const std::vector<uint32_t>& screen() const { return screen_; }
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  void polygon(const Figure& f);
  void line(int x0, int y0, int x1, int y1);
  void put(int x, int y, uint32_t colour);
  // The screen shows the canvas inside [left, right) × [top, bottom).
  void copy(int left, int top, int right, int bottom);

  int width_, height_;
  Random random_;
  Figure figure_;  // bounds survive a figure without vertices
  std::vector<uint32_t> canvas_, screen_;
};

}  // namespace reference
