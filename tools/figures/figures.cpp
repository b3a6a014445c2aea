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
#include <string>
#include <string_view>
#include <vector>

#include "generator.h"
#include "module.h"
#include "options.h"
#include "random.h"
#include "seed.h"
#include "step.h"

namespace {

const options::Program kProgram = {
    "morvelant-figures",
    "--seed N --size WxH --steps K",
    "Prints the figures the saver's drawing steps would make, one JSON object a line.",
    options::project_version(),
};

int Usage(const char* problem) { return options::usage_error(kProgram, problem); }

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
  enum { kSeed = 256, kSize, kSteps };
  const std::vector<options::Option> known = {
      {"seed", 0, options::Takes::Value, "N", "the random state to start from", kSeed},
      {"size", 0, options::Takes::Value, "WxH", "the screen the figures are made for", kSize},
      {"steps", 0, options::Takes::Value, "K", "how many drawing steps", kSteps},
  };
  options::Result parsed = options::parse(kProgram, known, argc, argv);
  if (parsed.exit_status >= 0) return parsed.exit_status;
  if (!parsed.operands.empty()) return Usage(("unexpected argument '" + parsed.operands[0] + "'").c_str());
  const char* seedText = nullptr;
  const char* sizeText = nullptr;
  const char* stepsText = nullptr;
  for (const options::Given& given : parsed.given) {
    const char** slot = given.id == kSeed ? &seedText : given.id == kSize ? &sizeText : &stepsText;
    if (*slot != nullptr) return Usage("argument given twice");
    *slot = given.value.c_str();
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
