#include "generator.h"

#include <cmath>

#include "module.h"
#include "random.h"

Figure g_figure = {};

FigureKind FigureKindOfSelector(int16_t selector) {
  switch (selector) {
    case 1: return FigureEight;
    case 2: return CosineStar;
    case 3: return SineStar;
    default: return FigureEight;
  }
}

// Rounds toward zero. Going through 32 bits keeps the conversion defined for every
// centre and radius a 16-bit screen size can give; a coordinate that does not fit
// wraps the way a 16-bit store would.
static int16_t Truncate(double value) { return static_cast<int16_t>(static_cast<int32_t>(value)); }

void ComputeVertices(FigureKind kind, int16_t cx, int16_t cy, int16_t radius, int16_t count) {
  const double centreX = cx;
  const double centreY = cy;
  const double r = radius;
  const double n = count;
  for (int16_t i = 0; i < count; ++i) {
    // Afresh for every vertex, never by adding a step: the rounding differs.
    double theta = (kind == SineStar) ? (i * 6.28) / std::sin(n) : (i * 6.28) / std::cos(n);
    int16_t x = Truncate(centreX + r * std::sin(theta));
    int16_t y = (kind == FigureEight) ? Truncate(centreY + r * std::atan(std::sin(2.0 * theta)))
                                      : Truncate(centreY + r * std::cos(theta));
    g_figure.vertices[i].x = x;
    g_figure.vertices[i].y = y;

    if (i == 0) {
      g_figure.bounds.left = x;
      g_figure.bounds.top = y;
      g_figure.bounds.right = x;
      g_figure.bounds.bottom = y;
    }
    if (x < g_figure.bounds.left) g_figure.bounds.left = x;
    if (y < g_figure.bounds.top) g_figure.bounds.top = y;
    if (y > g_figure.bounds.bottom) g_figure.bounds.bottom = y;
    if (x > g_figure.bounds.right) g_figure.bounds.right = x;
  }
}

void GenerateFigure(void) {
  g_figure.red = RandomBelow(255);
  g_figure.green = RandomBelow(255);
  g_figure.blue = RandomBelow(255);
  int16_t cx = RandomBelow(g_screenWidth);
  int16_t cy = RandomBelow(g_screenHeight);
  int16_t radius = RandomBelow(static_cast<int16_t>(g_screenHeight / 2));
  g_figure.vertexCount = RandomBelow(40);
  int16_t selector = RandomBelow(3);
  ComputeVertices(FigureKindOfSelector(selector), cx, cy, radius, g_figure.vertexCount);
}
