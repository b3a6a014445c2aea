// The figure generator: eight draws and the screen size make the next figure in g_figure.
#pragma once

#include <cstdint>

#include "windows.h"

struct Figure {
  int16_t vertexCount;  // 0..39
  int16_t red;          // 0..254 each
  int16_t green;
  int16_t blue;
  POINT vertices[41];  // only the first vertexCount entries belong to this figure
  RECT bounds;         // right and bottom are the largest coordinates themselves
};

extern Figure g_figure;

enum FigureKind { FigureEight, CosineStar, SineStar };

// Reads g_screenWidth and g_screenHeight, draws eight times and rewrites g_figure.
void GenerateFigure(void);

// The kind the shape selector (the eighth draw) picks: 1 FigureEight, 2 CosineStar,
// 3 SineStar, anything else FigureEight.
FigureKind FigureKindOfSelector(int16_t selector);

// Writes vertices 0..count-1 of the kind's curve around (cx, cy) into g_figure and,
// when count is at least 1, their bounds. vertexCount is not touched.
void ComputeVertices(FigureKind kind, int16_t cx, int16_t cy, int16_t radius, int16_t count);
