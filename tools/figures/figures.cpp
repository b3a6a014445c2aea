// morvelant-figures --seed N --size WxH --steps K
//
// Prints, one JSON object a line, the figures the saver's drawing steps would make from
// the random state N on a W x H screen. Each step makes the nine draws of a real step:
// the clear test out of 100, then the eight draws of GenerateFigure.
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "generator.h"
#include "module.h"
#include "random.h"
#include "seed.h"
#include "step.h"

namespace {

const char kUsage[] = "usage: morvelant-figures --seed N --size WxH --steps K\n";

int Usage(const char* problem) {
  std::fprintf(stderr, "morvelant-figures: %s; %s", problem, kUsage);
  return 2;
}

// Whole decimal numbers only: no sign, no blanks, no base prefix. Values too large for
// 64 bits saturate, so the range checks can still say what is wrong with them.
bool ParseDigits(std::string_view text, uint64_t* value) {
  if (text.empty()) return false;
  uint64_t result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    unsigned digit = static_cast<unsigned>(c - '0');
    result = (result > (UINT64_MAX - digit) / 10) ? UINT64_MAX : result * 10 + digit;
  }
  *value = result;
  return true;
}

// Output is built in one buffer and written in large blocks.
char g_out[1 << 16];
size_t g_outUsed = 0;
bool g_writeFailed = false;

void Flush() {
  if (g_outUsed != 0 && std::fwrite(g_out, 1, g_outUsed, stdout) != g_outUsed) g_writeFailed = true;
  g_outUsed = 0;
}

void Put(std::string_view text) {
  std::memcpy(g_out + g_outUsed, text.data(), text.size());
  g_outUsed += text.size();
}

void PutNumber(int value) {
  auto result = std::to_chars(g_out + g_outUsed, g_out + sizeof g_out, value);
  g_outUsed = static_cast<size_t>(result.ptr - g_out);
}

const char* KindName(FigureKind kind) {
  switch (kind) {
    case FigureEight: return "FigureEight";
    case CosineStar: return "CosineStar";
    case SineStar: return "SineStar";
  }
  return "FigureEight";
}

// A line is at most 39 vertices of 16 characters and some 150 more.
constexpr size_t kLineRoom = 2048;

void DrawingStep() {
  bool clear = DrawClearTest();
  FigureKind kind = FigureKindFromState(g_randomState);
  GenerateFigure();

  if (sizeof g_out - g_outUsed < kLineRoom) Flush();
  Put(clear ? "{\"clear\":true,\"red\":" : "{\"clear\":false,\"red\":");
  PutNumber(g_figure.red);
  Put(",\"green\":");
  PutNumber(g_figure.green);
  Put(",\"blue\":");
  PutNumber(g_figure.blue);
  Put(",\"vertexCount\":");
  PutNumber(g_figure.vertexCount);
  Put(",\"kind\":\"");
  Put(KindName(kind));
  Put("\",\"vertices\":[");
  for (int i = 0; i < g_figure.vertexCount; ++i) {
    Put(i == 0 ? "[" : ",[");
    PutNumber(g_figure.vertices[i].x);
    Put(",");
    PutNumber(g_figure.vertices[i].y);
    Put("]");
  }
  Put("],\"bounds\":[");
  PutNumber(g_figure.bounds.left);
  Put(",");
  PutNumber(g_figure.bounds.top);
  Put(",");
  PutNumber(g_figure.bounds.right);
  Put(",");
  PutNumber(g_figure.bounds.bottom);
  Put("]}\n");
}

}  // namespace

int main(int argc, char** argv) {
  const char* seedText = nullptr;
  const char* sizeText = nullptr;
  const char* stepsText = nullptr;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    const char** slot = nullptr;
    std::string_view name = arg.substr(0, arg.find('='));
    if (name == "--seed") slot = &seedText;
    else if (name == "--size") slot = &sizeText;
    else if (name == "--steps") slot = &stepsText;
    if (slot == nullptr) return Usage("unknown argument");
    if (*slot != nullptr) return Usage("argument given twice");
    if (name.size() < arg.size()) {
      *slot = argv[i] + name.size() + 1;
    } else {
      if (i + 1 >= argc) return Usage("missing value");
      *slot = argv[++i];
    }
  }
  if (seedText == nullptr || sizeText == nullptr || stepsText == nullptr) return Usage("missing argument");

  uint64_t seed = 0;
  uint64_t steps = 0;
  if (!ParseDigits(seedText, &seed) || seed > UINT32_MAX) return Usage("--seed wants a number from 0 to 4294967295");
  if (!ParseDigits(stepsText, &steps)) return Usage("--steps wants a whole number");

  std::string_view size = sizeText;
  size_t cross = size.find_first_of("xX");
  uint64_t width = 0;
  uint64_t height = 0;
  if (cross == std::string_view::npos || !ParseDigits(size.substr(0, cross), &width) ||
      !ParseDigits(size.substr(cross + 1), &height))
    return Usage("--size wants WIDTHxHEIGHT");
  if (width < 1 || width > 32767 || height < 1 || height > 32767) {
    std::fprintf(stderr, "morvelant-figures: size %s refused: width and height must be 1 to 32767\n", sizeText);
    return 2;
  }
  if (width + height / 2 > 32767 || height + height / 2 > 32767) {
    std::fprintf(stderr,
                 "morvelant-figures: size %s refused: width and height plus half the height must stay "
                 "below 32768 for vertices to fit 16 bits\n",
                 sizeText);
    return 2;
  }

  g_screenWidth = static_cast<int16_t>(width);
  g_screenHeight = static_cast<int16_t>(height);
  g_randomState = static_cast<uint32_t>(seed);
  for (uint64_t step = 0; step < steps && !g_writeFailed; ++step) DrawingStep();
  Flush();
  if (g_writeFailed || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "morvelant-figures: cannot write the output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}
