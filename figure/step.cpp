#include "step.h"

#include "canvas.h"
#include "generator.h"
#include "module.h"
#include "random.h"

// Nine draws a step: the clear test, then the eight of the figure.
extern "C" EXPORT void CNEWTON(void) {
  if (DrawClearTest()) CLEARSCREEN();

  GenerateFigure();
  FillFigure(g_figure.vertices, g_figure.vertexCount, g_figure.red, g_figure.green, g_figure.blue);

  // bounds holds the largest coordinates themselves, and the platform leaves a
  // rectangle's right and bottom edges out: the figure's last column and row are
  // not invalidated here.
  InvalidateRect(g_hwndSaver, &g_figure.bounds, FALSE);
  UpdateWindow(g_hwndSaver);
}
