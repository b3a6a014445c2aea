// Side by side, in one process, over one figure sequence (a seed's first steps):
// our drawing and present against the stores and copies they cannot beat, and
// against cairo and pixman drawing the same polygons. cairo and pixman are only
// measured here; nothing of the saver links them.
//
//   morvelant-bench-compare [--steps N] [--whole-steps N] [--repeat N] [--seed S]
//                           [--data FILE] [--sizes WxH,WxH,...]
//
// Each figure of the sequence is drawn once per repetition by every case in turn
// (so a noisy spell hits them all alike); the table shows medians in ns per step.
// The floor is the fastest of several ways to store the same spans, each timed
// as a case of its own; the table names the one that won at each size.
#include <cairo.h>
#include <immintrin.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "canvas.h"
#include "scan.h"
#include "generator.h"
#include "headless_saver.h"
#include "host/headless/headless_host.h"
#include "host/program_name.h"
#include "module.h"
#include "random.h"
#include "saverwnd.h"
#include "step.h"
#include "gdi/helpers.h"
#include "user/counts.h"
#include "windows.h"

namespace {

struct Size {
  int w, h;
};

struct Step {
  bool clear = false;
  int16_t count = 0;
  POINT v[41] = {};
  int16_t red = 0, green = 0, blue = 0;
  RECT bounds = {};
};

// The steps CNEWTON would take from `seed` on a w x h screen: the same draws in the same order.
std::vector<Step> make_sequence(Size size, uint32_t seed, int steps) {
  const int16_t saved_w = g_screenWidth, saved_h = g_screenHeight;
  g_screenWidth = static_cast<int16_t>(size.w);
  g_screenHeight = static_cast<int16_t>(size.h);
  g_randomState = seed;
  std::memset(&g_figure, 0, sizeof g_figure);
  std::vector<Step> out(static_cast<size_t>(steps));
  for (Step& s : out) {
    s.clear = RandomBelow(100) > 97;
    GenerateFigure();
    s.count = g_figure.vertexCount;
    std::memcpy(s.v, g_figure.vertices, sizeof s.v);
    s.red = g_figure.red;
    s.green = g_figure.green;
    s.blue = g_figure.blue;
    s.bounds = g_figure.bounds;
  }
  g_screenWidth = saved_w;
  g_screenHeight = saved_h;
  return out;
}

uint32_t xrgb(const Step& s) {
  return (static_cast<uint32_t>(s.red & 0xFF) << 16) | (static_cast<uint32_t>(s.green & 0xFF) << 8) |
         static_cast<uint32_t>(s.blue & 0xFF);
}

// ---- The floor: our exact spans, recorded once, replayed by the fastest store -----

struct Span {
  int32_t y, x0, x1;
  uint32_t color;
};

class Recorder {
 public:
  Recorder(std::vector<Span>& out, Size size) : out_(out), size_(size) {}
  uint32_t color = 0;
  void operator()(int64_t y, int64_t x0, int64_t x1) {
    if (y < 0 || y >= size_.h) return;
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, size_.w);
    if (x0 < x1) out_.push_back({static_cast<int32_t>(y), static_cast<int32_t>(x0), static_cast<int32_t>(x1), color});
  }

 private:
  std::vector<Span>& out_;
  Size size_;
};

// Spans of every figure, fill then outline, and where each figure's spans end
// (and its interior's, in `fill_ends`).
void record_spans(const std::vector<Step>& seq, Size size, std::vector<Span>& spans, std::vector<size_t>& ends,
                  std::vector<size_t>& fill_ends) {
  Recorder rec(spans, size);
  const gdi::Box bounds{0, 0, size.w, size.h};
  for (const Step& s : seq) {
    if (s.count >= 2) {
      gdi::scan::Point p[41];
      for (int i = 0; i < s.count; ++i) p[i] = {s.v[i].x, s.v[i].y};
      rec.color = xrgb(s);
      gdi::scan::polygon_rows(p, static_cast<size_t>(s.count), gdi::FillMode::Alternate, 0, size.h, rec);
      fill_ends.push_back(spans.size());
      rec.color = 0;
      for (int i = 0; i < s.count; ++i) gdi::scan::line_runs(p[i], p[(i + 1) % s.count], bounds, rec);
    } else {
      fill_ends.push_back(spans.size());
    }
    ends.push_back(spans.size());
  }
}

// The ways to store a run of one colour that the floor tries, each replaying
// every span of the sequence; the floor is whichever is fastest at a size.
void store_sse2(uint32_t* p, size_t n, uint32_t color) {
  const __m128i v = _mm_set1_epi32(static_cast<int>(color));
  for (; n >= 4; n -= 4, p += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  for (; n > 0; --n) *p++ = color;
}

void store_wmemset(uint32_t* p, size_t n, uint32_t color) {
  static_assert(sizeof(wchar_t) == sizeof(uint32_t));
  std::wmemset(reinterpret_cast<wchar_t*>(p), static_cast<wchar_t>(color), n);
}

void store_rep_stos(uint32_t* p, size_t n, uint32_t color) {
  asm volatile("rep stosl" : "+D"(p), "+c"(n) : "a"(color) : "memory");
}

void store_fill_n(uint32_t* p, size_t n, uint32_t color) { std::fill_n(p, n, color); }

template <void (*Store)(uint32_t*, size_t, uint32_t)>
void replay(const std::vector<Span>& spans, uint32_t* pixels, size_t width) {
  for (const Span& sp : spans)
    Store(pixels + static_cast<size_t>(sp.y) * width + sp.x0, static_cast<size_t>(sp.x1 - sp.x0), sp.color);
}

__attribute__((target("avx2"))) void replay_avx2(const std::vector<Span>& spans, uint32_t* pixels, size_t width) {
  for (const Span& sp : spans) {
    uint32_t* p = pixels + static_cast<size_t>(sp.y) * width + sp.x0;
    size_t n = static_cast<size_t>(sp.x1 - sp.x0);
    const __m256i v = _mm256_set1_epi32(static_cast<int>(sp.color));
    for (; n >= 8; n -= 8, p += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
    if (n >= 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(v));
      n -= 4;
      p += 4;
    }
    for (; n > 0; --n) *p++ = sp.color;
  }
}

__attribute__((target("avx512f"))) void replay_avx512(const std::vector<Span>& spans, uint32_t* pixels, size_t width) {
  for (const Span& sp : spans) {
    uint32_t* p = pixels + static_cast<size_t>(sp.y) * width + sp.x0;
    size_t n = static_cast<size_t>(sp.x1 - sp.x0);
    const __m512i v = _mm512_set1_epi32(static_cast<int>(sp.color));
    for (; n >= 16; n -= 16, p += 16) _mm512_storeu_si512(p, v);
    if (n) _mm512_mask_storeu_epi32(p, static_cast<__mmask16>((1u << n) - 1), v);
  }
}

// 64-byte stores each of one aligned cache line, masked to the span's pixels in it
// (what the saver's repaint into the window's image uses): no store reaches into
// a line it does not write.
__attribute__((target("avx512f"))) void replay_avx512_lines(const std::vector<Span>& spans, uint32_t* pixels,
                                                            size_t width) {
  for (const Span& sp : spans) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(pixels + static_cast<size_t>(sp.y) * width + sp.x0);
    auto* line = reinterpret_cast<__m512i*>(at & ~uintptr_t{63});
    const size_t first = (at & 63) / 4;
    size_t n = static_cast<size_t>(sp.x1 - sp.x0);
    const __m512i v = _mm512_set1_epi32(static_cast<int>(sp.color));
    if (first + n <= 16) {
      _mm512_mask_store_epi32(line, static_cast<__mmask16>(((1u << n) - 1) << first), v);
      continue;
    }
    if (first) {
      _mm512_mask_store_epi32(line++, static_cast<__mmask16>(0xFFFFu << first), v);
      n -= 16 - first;
    }
    for (; n >= 16; n -= 16) _mm512_store_si512(line++, v);
    if (n) _mm512_mask_store_epi32(line, static_cast<__mmask16>((1u << n) - 1), v);
  }
}

// The same spans by figure, a figure's rows as masks: each span sets its bits in
// the masks of its colour (a figure's spans come in two colours, its interior's
// and then its outline's over it), and each 64-pixel word of a row goes out as
// four masked 64-byte stores, the later colour where its mask is set: every
// pixel once, and no branch on a span's length. The figures' boxes and where
// their spans start and end are recorded with the spans.
struct FigureSpans {
  size_t begin, fill_end, end;  // the interior's spans before fill_end, the outline's from there
  int32_t x0, y0, x1, y1;       // the box its spans lie in
};
std::vector<FigureSpans> g_figure_spans;

void record_figures(const std::vector<Span>& spans, const std::vector<size_t>& ends,
                    const std::vector<size_t>& fill_ends) {
  g_figure_spans.clear();
  size_t begin = 0;
  for (size_t k = 0; k < ends.size(); ++k) {
    const size_t end = ends[k];
    FigureSpans f{begin, fill_ends[k], end, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (size_t i = begin; i < end; ++i) {
      f.x0 = std::min(f.x0, spans[i].x0);
      f.x1 = std::max(f.x1, spans[i].x1);
      f.y0 = std::min(f.y0, spans[i].y);
      f.y1 = std::max(f.y1, spans[i].y + 1);
    }
    if (begin < end) g_figure_spans.push_back(f);
    begin = end;
  }
}

__attribute__((target("avx512f,pclmul"))) void replay_masks(const std::vector<Span>& spans, uint32_t* pixels,
                                                            size_t width) {
  constexpr size_t kWords = size_t{1} << 15;
  alignas(64) static uint64_t first[kWords], later[kWords];
  for (const FigureSpans& f : g_figure_spans) {
    const int32_t base = f.x0 & ~63;
    const size_t words = static_cast<size_t>((f.x1 - 1 - base) / 64 + 1), rows = static_cast<size_t>(f.y1 - f.y0);
    const size_t second = f.fill_end;
    bool two = true;  // one colour for the interior, one for the outline
    for (size_t i = f.begin; i < f.end; ++i) two = two && spans[i].color == spans[i < second ? f.begin : second].color;
    if (!two || (words + 1) * rows > kWords) {  // or too large: span by span
      for (size_t i = f.begin; i < f.end; ++i) {
        const Span& sp = spans[i];
        uint32_t* p = pixels + static_cast<size_t>(sp.y) * width + sp.x0;
        size_t n = static_cast<size_t>(sp.x1 - sp.x0);
        const __m512i v = _mm512_set1_epi32(static_cast<int>(sp.color));
        for (; n >= 16; n -= 16, p += 16) _mm512_storeu_si512(p, v);
        if (n) _mm512_mask_storeu_epi32(p, static_cast<__mmask16>((1u << n) - 1), v);
      }
      continue;
    }
    // The interior's spans of a row never overlap: each flips the bits at its two
    // ends, and the running parity of a row's bits is the interior (a carry-less
    // multiply by all ones a word). The outline's spans may overlap: their bits are set.
    const size_t stride = words + 1;  // room for a flip at the last column's right
    std::memset(first, 0, stride * rows * sizeof(uint64_t));
    std::memset(later, 0, stride * rows * sizeof(uint64_t));
    for (size_t i = f.begin; i < second; ++i) {
      const Span& sp = spans[i];
      uint64_t* row = first + static_cast<size_t>(sp.y - f.y0) * stride;
      const int32_t a = sp.x0 - base, e = sp.x1 - base;
      row[a >> 6] ^= uint64_t{1} << (a & 63);
      row[e >> 6] ^= uint64_t{1} << (e & 63);
    }
    for (size_t i = second; i < f.end; ++i) {
      const Span& sp = spans[i];
      uint64_t* row = later + static_cast<size_t>(sp.y - f.y0) * stride;
      const int32_t a = sp.x0 - base, e = sp.x1 - base;
      const int32_t wa = a >> 6, we = (e - 1) >> 6;
      const uint64_t head = ~uint64_t{0} << (a & 63), tail = ~uint64_t{0} >> (63 - ((e - 1) & 63));
      if (wa == we) {
        row[wa] |= head & tail;
        continue;
      }
      row[wa] |= head;
      for (int32_t w = wa + 1; w < we; ++w) row[w] = ~uint64_t{0};
      row[we] |= tail;
    }
    const __m512i c0 = _mm512_set1_epi32(static_cast<int>(f.begin < second ? spans[f.begin].color : 0));
    const __m512i c1 = _mm512_set1_epi32(static_cast<int>(second < f.end ? spans[second].color : 0));
    const __m128i ones = _mm_set1_epi64x(-1);
    for (size_t r = 0; r < rows; ++r) {
      uint32_t* p = pixels + static_cast<size_t>(f.y0 + static_cast<int32_t>(r)) * width + base;
      const uint64_t* m0 = first + r * stride;
      const uint64_t* m1 = later + r * stride;
      uint64_t carry = 0;
      for (size_t j = 0; j < words; ++j, p += 64) {
        const uint64_t inside =
            static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_clmulepi64_si128(_mm_cvtsi64_si128(m0[j]), ones, 0))) ^ carry;
        carry = static_cast<uint64_t>(static_cast<int64_t>(inside) >> 63);
        const uint64_t over = m1[j], any = inside | over;
        if (!any) continue;
        for (int k = 0; k < 4; ++k)
          _mm512_mask_storeu_epi32(p + 16 * k, static_cast<__mmask16>(any >> (16 * k)),
                                   _mm512_mask_blend_epi32(static_cast<__mmask16>(over >> (16 * k)), c0, c1));
      }
    }
  }
}

struct FloorMethod {
  const char* name;
  void (*replay)(const std::vector<Span>&, uint32_t*, size_t);
  bool (*usable)();  // whether this machine has the instructions it needs
};
bool always() { return true; }
const FloorMethod kFloorMethods[] = {
    {"16-byte SSE2 stores", replay<store_sse2>, always},
    {"wmemset", replay<store_wmemset>, always},
    {"rep stosd", replay<store_rep_stos>, always},
    {"std::fill_n", replay<store_fill_n>, always},
    {"32-byte AVX2 stores", replay_avx2, [] { return __builtin_cpu_supports("avx2") != 0; }},
    {"64-byte AVX-512 stores, masked tail", replay_avx512, [] { return __builtin_cpu_supports("avx512f") != 0; }},
    {"64-byte AVX-512 stores, one aligned line each", replay_avx512_lines,
     [] { return __builtin_cpu_supports("avx512f") != 0; }},
    {"row masks, 64-byte AVX-512 masked stores", replay_masks,
     [] { return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("pclmul") != 0; }},
};

// ---- pixman: the polygons cut into trapezoids (beforehand), then one composite each --------

std::vector<pixman_trapezoid_t> trapezoids(const Step& s) {
  struct E {
    double x0, y0, x1, y1;
    double x_at(double y) const { return x0 + (x1 - x0) * (y - y0) / (y1 - y0); }
  };
  std::vector<E> edges;
  for (int i = 0; i < s.count && s.count >= 3; ++i) {
    POINT a = s.v[i], b = s.v[(i + 1) % s.count];
    if (a.y == b.y) continue;
    if (a.y > b.y) std::swap(a, b);
    edges.push_back({double(a.x), double(a.y), double(b.x), double(b.y)});
  }
  std::vector<double> ys;
  for (const E& e : edges) ys.push_back(e.y0), ys.push_back(e.y1);
  for (size_t i = 0; i < edges.size(); ++i)
    for (size_t j = i + 1; j < edges.size(); ++j) {
      const E &a = edges[i], &b = edges[j];
      const double lo = std::max(a.y0, b.y0), hi = std::min(a.y1, b.y1);
      if (lo >= hi) continue;
      const double dlo = a.x_at(lo) - b.x_at(lo), dhi = a.x_at(hi) - b.x_at(hi);
      if ((dlo < 0) != (dhi < 0) && dlo != 0 && dhi != 0) ys.push_back(lo + (hi - lo) * dlo / (dlo - dhi));
    }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  auto fx = [](double v) { return pixman_double_to_fixed(v); };
  std::vector<pixman_trapezoid_t> out;
  std::vector<std::pair<double, const E*>> row;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    const double top = ys[k], bottom = ys[k + 1], mid = (top + bottom) / 2;
    row.clear();
    for (const E& e : edges)
      if (e.y0 <= mid && mid < e.y1) row.push_back({e.x_at(mid), &e});
    std::sort(row.begin(), row.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i + 1 < row.size(); i += 2) {
      const E &l = *row[i].second, &r = *row[i + 1].second;
      out.push_back({fx(top),
                     fx(bottom),
                     {{fx(l.x0), fx(l.y0)}, {fx(l.x1), fx(l.y1)}},
                     {{fx(r.x0), fx(r.y0)}, {fx(r.x1), fx(r.y1)}}});
    }
  }
  return out;
}

// ---- Timing -------------------------------------------------------------------------

double now_ns() {
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// This thread's CPU time: a whole pass timed by it leaves out the time the
// thread waited for a CPU, which on a busy machine is most of the noise. Too
// dear a call (a system call) for the cases that time each step's part.
double cpu_ns() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  if (n == 0) return 0;
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The saver's window on a fresh headless screen, as WinMain makes it.
host::HeadlessHost* open_saver(Size size) {
  host::HeadlessHost* h = &support::InstallSaverHost(size.w, size.h, 12345);
  user::reset_task_state();
  support::OpenSaverWindow();
  return h;
}

void close_saver() {
  DestroyWindow(g_hwndSaver);
  user::reset_task_state();
}

struct Case {
  const char* name;
  std::function<void()> setup;  // before each timed pass, untimed
  // The pass over the whole sequence; returns the ns it timed itself (wall clock),
  // or 0 to be timed whole (CPU time).
  std::function<double()> run;
  std::vector<double> samples;
};

enum Row { kFillFigure, kPolygon, kCairo, kPixman, kFloor, kPresent, kMemcpy, kWhole, kRows };
const char* kNames[kRows] = {"our FillFigure (DC, pen, brush, Polygon, deselect, delete)",
                             "our Polygon alone on a prepared DC",
                             "cairo fill + 1 px stroke, no anti-aliasing, even-odd (not exact)",
                             "pixman trapezoids, a1 mask, composite (fill only, not exact)",
                             "floor: our exact spans replayed by the fastest store below",
                             "our present (InvalidateRect + UpdateWindow -> BeginPaint -> BitBlt)",
                             "memcpy of the same rectangles (the present's floor)",
                             "our whole CNEWTON on the headless host"};

constexpr int kMethods = static_cast<int>(std::size(kFloorMethods));

struct Result {
  Size size;
  double ns[kRows];         // kFloor: the fastest of `method`
  double method[kMethods];  // each store's replay; 0 where the machine lacks it
  int fastest;
};

Result measure(Size size, uint32_t seed, int steps, int repeat) {
  const std::vector<Step> seq = make_sequence(size, seed, steps);
  const size_t pixels = static_cast<size_t>(size.w) * size.h;
  const double n = static_cast<double>(steps);

  std::vector<Span> spans;
  std::vector<size_t> ends, fill_ends;
  record_spans(seq, size, spans, ends, fill_ends);
  record_figures(spans, ends, fill_ends);
  std::vector<std::vector<pixman_trapezoid_t>> traps;
  for (const Step& s : seq) traps.push_back(trapezoids(s));

  // Plain buffers of the screen's size for the anchors.
  std::vector<uint32_t> a(pixels, 0), b(pixels, 0), screen(pixels, 0);
  open_saver(size);

  // Every way of storing gives exactly what our drawing gives: the sequence drawn
  // once on a black canvas against each store's replay on black.
  CLEARSCREEN();
  for (const Step& s : seq) FillFigure(s.v, s.count, s.red, s.green, s.blue);
  gdi::BitmapPixels drawn;
  if (!gdi::bitmap_pixels(g_canvasBitmap, &drawn) || drawn.width != size.w || drawn.height != size.h) {
    std::fprintf(stderr, "morvelant-bench-compare: cannot read the canvas\n");
    std::exit(1);
  }
  for (const FloorMethod& m : kFloorMethods) {
    if (!m.usable()) continue;
    std::fill(b.begin(), b.end(), 0u);
    m.replay(spans, b.data(), static_cast<size_t>(size.w));
    if (std::memcmp(b.data(), drawn.pixels, pixels * sizeof(uint32_t)) != 0) {
      std::fprintf(stderr, "morvelant-bench-compare: %s replayed at %dx%d differs from what FillFigure drew\n", m.name,
                   size.w, size.h);
      std::exit(1);
    }
  }

  cairo_surface_t* cs = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(a.data()),
                                                            CAIRO_FORMAT_RGB24, size.w, size.h, size.w * 4);
  cairo_t* cr = cairo_create(cs);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  cairo_set_line_width(cr, 1.0);
  pixman_image_t* pdst = pixman_image_create_bits(PIXMAN_x8r8g8b8, size.w, size.h, a.data(), size.w * 4);

  HDC prepared = CreateCompatibleDC(NULL);
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HBRUSH brush = CreateSolidBrush(RGB(149, 39, 195));
  HGDIOBJ old_bitmap = 0, old_pen = 0, old_brush = 0;

  // The canvas's rectangle of a step's repaint: the figure's bounds, the whole screen after a clear.
  auto clip = [&](RECT r) {
    RECT c{std::max<int16_t>(r.left, 0), std::max<int16_t>(r.top, 0),
           std::min<int16_t>(r.right, static_cast<int16_t>(size.w)),
           std::min<int16_t>(r.bottom, static_cast<int16_t>(size.h))};
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
  };
  const RECT whole{0, 0, static_cast<int16_t>(size.w), static_cast<int16_t>(size.h)};

  std::vector<Case> cases(kRows);
  for (int r = 0; r < kRows; ++r) cases[r].name = kNames[r];
  cases[kFillFigure].run = [&] {
    for (const Step& s : seq) FillFigure(s.v, s.count, s.red, s.green, s.blue);
    return 0.0;
  };
  cases[kPolygon].setup = [&] {
    old_bitmap = SelectObject(prepared, g_canvasBitmap);
    old_pen = SelectObject(prepared, pen);
    old_brush = SelectObject(prepared, brush);
  };
  cases[kPolygon].run = [&] {
    for (const Step& s : seq) Polygon(prepared, s.v, s.count);
    SelectObject(prepared, old_pen);
    SelectObject(prepared, old_brush);
    SelectObject(prepared, old_bitmap);
    return 0.0;
  };
  cases[kCairo].run = [&] {
    for (const Step& s : seq) {
      if (s.count < 2) continue;
      // Pixel centres sit at half-integers for cairo.
      cairo_move_to(cr, s.v[0].x + 0.5, s.v[0].y + 0.5);
      for (int i = 1; i < s.count; ++i) cairo_line_to(cr, s.v[i].x + 0.5, s.v[i].y + 0.5);
      cairo_close_path(cr);
      cairo_set_source_rgb(cr, s.red / 255.0, s.green / 255.0, s.blue / 255.0);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_stroke(cr);
    }
    cairo_surface_flush(cs);
    return 0.0;
  };
  cases[kPixman].run = [&] {
    for (size_t i = 0; i < seq.size(); ++i) {
      if (traps[i].empty()) continue;
      const Step& s = seq[i];
      pixman_color_t color{static_cast<uint16_t>((s.red & 0xFF) * 257), static_cast<uint16_t>((s.green & 0xFF) * 257),
                           static_cast<uint16_t>((s.blue & 0xFF) * 257), 0xFFFF};
      pixman_image_t* src = pixman_image_create_solid_fill(&color);
      pixman_composite_trapezoids(PIXMAN_OP_OVER, src, pdst, PIXMAN_a1, 0, 0, 0, 0, static_cast<int>(traps[i].size()),
                                  traps[i].data());
      pixman_image_unref(src);
    }
    return 0.0;
  };
  // The floor's row is the fastest of these, each a case of its own in the rounds.
  cases[kFloor].run = nullptr;
  for (const FloorMethod& m : kFloorMethods) {
    Case c{m.name, nullptr, nullptr, {}};
    if (m.usable())
      c.run = [&, replay = m.replay] {
        replay(spans, b.data(), static_cast<size_t>(size.w));
        return 0.0;
      };
    cases.push_back(std::move(c));
  }
  // The present and its floor each follow the step's drawing, untimed, so the
  // canvas holds what it holds in the saver when the repaint comes.
  const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  cases[kPresent].run = [&] {
    double ns = 0;
    for (const Step& s : seq) {
      if (s.clear) {
        HDC dc = CreateCompatibleDC(NULL);
        HGDIOBJ old = SelectObject(dc, g_canvasBitmap);
        FillRect(dc, &g_screenRect, black);
        SelectObject(dc, old);
        DeleteDC(dc);
      }
      FillFigure(s.v, s.count, s.red, s.green, s.blue);
      const double t0 = now_ns();
      if (s.clear) InvalidateRect(g_hwndSaver, &g_screenRect, FALSE);
      InvalidateRect(g_hwndSaver, &s.bounds, FALSE);
      UpdateWindow(g_hwndSaver);
      ns += now_ns() - t0;
    }
    return ns;
  };
  size_t first = 0;
  cases[kMemcpy].run = [&] {
    double ns = 0;
    first = 0;
    for (size_t i = 0; i < seq.size(); ++i) {
      const Step& s = seq[i];
      if (s.clear) std::fill(a.begin(), a.end(), 0u);
      for (; first < ends[i]; ++first) {
        const Span& sp = spans[first];
        store_wmemset(a.data() + static_cast<size_t>(sp.y) * size.w + sp.x0, static_cast<size_t>(sp.x1 - sp.x0),
                      sp.color);
      }
      const double t0 = now_ns();
      const RECT r = clip(s.clear ? whole : s.bounds);
      const size_t bytes = static_cast<size_t>(r.right - r.left) * 4;
      for (int y = r.top; bytes && y < r.bottom; ++y) {
        const size_t at = static_cast<size_t>(y) * size.w + r.left;
        std::memcpy(screen.data() + at, a.data() + at, bytes);
      }
      ns += now_ns() - t0;
    }
    return ns;
  };
  cases[kWhole].setup = [&] {
    g_randomState = seed;
    std::memset(&g_figure, 0, sizeof g_figure);
    CLEARSCREEN();
    UpdateWindow(g_hwndSaver);
  };
  cases[kWhole].run = [&] {
    for (int i = 0; i < steps; ++i) CNEWTON();
    return 0.0;
  };

  for (int rep = 0; rep < repeat + 1; ++rep) {  // the first pass warms caches and pools, untimed
    for (Case& c : cases) {
      if (!c.run) continue;
      if (c.setup) c.setup();
      const double t0 = cpu_ns();
      const double timed = c.run();
      const double t1 = cpu_ns();
      if (rep > 0) c.samples.push_back((timed > 0 ? timed : t1 - t0) / n);
    }
  }

  Result result{size, {}, {}, -1};
  for (int r = 0; r < kRows; ++r)
    if (r != kFloor) result.ns[r] = median(cases[r].samples);
  for (int m = 0; m < kMethods; ++m) {
    const Case& c = cases[kRows + m];
    if (c.samples.empty()) continue;
    result.method[m] = median(c.samples);
    if (result.fastest < 0 || result.method[m] < result.method[result.fastest]) result.fastest = m;
  }
  result.ns[kFloor] = result.method[result.fastest];

  DeleteDC(prepared);
  DeleteObject(pen);
  DeleteObject(brush);
  pixman_image_unref(pdst);
  cairo_destroy(cr);
  cairo_surface_destroy(cs);
  close_saver();
  return result;
}

double whole_steps(Size size, uint32_t seed, int steps, int repeat) {
  open_saver(size);
  std::vector<double> samples;
  for (int rep = 0; rep < repeat; ++rep) {
    g_randomState = seed;
    std::memset(&g_figure, 0, sizeof g_figure);
    CLEARSCREEN();
    UpdateWindow(g_hwndSaver);
    const double t0 = cpu_ns();
    for (int i = 0; i < steps; ++i) CNEWTON();
    samples.push_back((cpu_ns() - t0) / steps);
  }
  close_saver();
  return median(samples);
}

std::vector<Size> parse_sizes(const char* text) {
  std::vector<Size> out;
  const char* p = text;
  while (*p) {
    char* end = nullptr;
    long w = std::strtol(p, &end, 10);
    if (*end != 'x') break;
    long h = std::strtol(end + 1, &end, 10);
    if (w < 16 || h < 16 || w > 8192 || h > 8192) break;
    out.push_back({static_cast<int>(w), static_cast<int>(h)});
    if (*end != ',') break;
    p = end + 1;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  host::set_program_name("morvelant-bench-compare");
  int steps = 2000, whole = 10000, repeat = 5;
  uint32_t seed = 1;
  const char* data = nullptr;
  std::vector<Size> sizes = {{640, 480}, {1280, 720}, {1920, 1080}, {2560, 1440}, {3840, 2160}};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!value) {
      std::fprintf(stderr, "morvelant-bench-compare: %s needs a value\n", arg.c_str());
      return 2;
    }
    ++i;
    if (arg == "--steps") steps = std::max(1, std::atoi(value));
    else if (arg == "--whole-steps") whole = std::max(0, std::atoi(value));
    else if (arg == "--repeat") repeat = std::max(1, std::atoi(value));
    else if (arg == "--seed") seed = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    else if (arg == "--data") data = value;
    else if (arg == "--sizes") {
      sizes = parse_sizes(value);
      if (sizes.empty()) {
        std::fprintf(stderr, "morvelant-bench-compare: --sizes wants WxH[,WxH...], 16 to 8192 each\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "morvelant-bench-compare: unknown option %s\n", arg.c_str());
      return 2;
    }
  }

  std::vector<Result> results;
  for (Size s : sizes) {
    std::fprintf(stderr, "measuring %dx%d ...\n", s.w, s.h);
    results.push_back(measure(s, seed, steps, repeat));
  }

  std::printf("Seed %u, first %d steps, median of %d, ns per step\n\n", seed, steps, repeat);
  for (const Result& r : results) {
    std::printf("%d x %d\n", r.size.w, r.size.h);
    std::printf("  %-70s %12s %9s %9s\n", "", "ns/step", "/floor", "/cairo");
    for (int row = 0; row < kRows; ++row) {
      const double anchor = row == kPresent || row == kMemcpy ? r.ns[kMemcpy]
                            : row == kWhole                   ? r.ns[kFloor] + r.ns[kMemcpy]
                                                              : r.ns[kFloor];
      std::printf("  %-70s %12.0f %9.2f", kNames[row], r.ns[row], r.ns[row] / anchor);
      if (row < kFloor) std::printf(" %9.2f\n", r.ns[row] / r.ns[kCairo]);
      else std::printf("\n");
      if (row != kFloor) continue;
      for (int m = 0; m < kMethods; ++m) {
        const std::string name = std::string("  ") + kFloorMethods[m].name + (m == r.fastest ? " (fastest)" : "");
        if (r.method[m] > 0) std::printf("  %-70s %12.0f %9.2f\n", name.c_str(), r.method[m], r.method[m] / anchor);
        else std::printf("  %-70s %12s\n", name.c_str(), "n/a");
      }
    }
    std::printf("  (/floor: present rows to memcpy, the whole step to floor + memcpy)\n\n");
  }
  if (whole > 0) {
    const Size s{1920, 1080};
    const double ns = whole_steps(s, seed, whole, repeat);
    std::printf("Whole CNEWTON, %d x %d, seed %u, first %d steps (clears included), median of %d: %.0f ns per step\n",
                s.w, s.h, seed, whole, repeat, ns);
  }

  if (data) {
    FILE* f = std::fopen(data, "w");
    if (!f) {
      std::fprintf(stderr, "morvelant-bench-compare: cannot write %s: %s\n", data, std::strerror(errno));
      return 1;
    }
    std::fprintf(f, "# pixels width height");
    for (int row = 0; row < kRows; ++row) std::fprintf(f, " \"%s\"", kNames[row]);
    for (const FloorMethod& m : kFloorMethods) std::fprintf(f, " \"floor by %s\"", m.name);
    std::fprintf(f, "\n");
    for (const Result& r : results) {
      std::fprintf(f, "%ld %d %d", static_cast<long>(r.size.w) * r.size.h, r.size.w, r.size.h);
      for (int row = 0; row < kRows; ++row) std::fprintf(f, " %.0f", r.ns[row]);
      for (double ns : r.method) std::fprintf(f, ns > 0 ? " %.0f" : " NaN", ns);
      std::fprintf(f, "\n");
    }
    std::fclose(f);
  }
  return 0;
}
