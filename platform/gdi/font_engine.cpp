// The font engine: fontconfig finds the file, FreeType realizes and renders it.
//
//   realize(LOGFONT)
//     family_for_face      "Helv", "MS Sans Serif", "System" -> "sans-serif", ...
//     find_file            fontconfig match, else the packaged DejaVu Sans
//     FreeTypeFont         one FT_Face at one pixel size; glyphs rendered on first use
//     BoxFont              when no file loads at all: hollow boxes, so text keeps extents
//
// FreeType and fontconfig are opened when the first font is realized, not at
// start: a saver that shows no text never maps them, nor what they bring in
// (expat, brotli, zlib), about half a megabyte of its resident set.
#include "gdi/font_engine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <strings.h>
#include <tuple>

#include "gdi/helpers.h"
#include "host/shared_library.h"
#include "kernel/trace.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace gdi::fonts {

int RealizedFont::text_width(const char* text, int count) {
  if (!text || count <= 0) return 0;
  int width = 0;
  for (int i = 0; i < count; ++i) width += advance(static_cast<uint8_t>(text[i]));
  return width;
}

namespace {

constexpr const char* kFallbackRegular = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kFallbackBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// A logical font of height 0 asks for the device's default size: the cell of
// the original's VGA system font.
constexpr int kDefaultCellHeight = 16;

// Full hinting to the pixel grid with 1-bit output: at dialog sizes this gives
// the hard, even stems of the original's raster fonts instead of grey blur.
constexpr FT_Int32 kLoadFlags = FT_LOAD_TARGET_MONO;
constexpr FT_Render_Mode kRenderMode = FT_RENDER_MODE_MONO;

int round_div(long numerator, long denominator) {
  if (denominator == 0) return 0;
  return static_cast<int>(std::lround(static_cast<double>(numerator) / static_cast<double>(denominator)));
}

// ---- The two libraries, opened on first use --------------------------------------------
struct FreeType {
  decltype(&::FT_Init_FreeType) FT_Init_FreeType = nullptr;
  decltype(&::FT_New_Face) FT_New_Face = nullptr;
  decltype(&::FT_Done_Face) FT_Done_Face = nullptr;
  decltype(&::FT_Set_Pixel_Sizes) FT_Set_Pixel_Sizes = nullptr;
  decltype(&::FT_Get_Sfnt_Table) FT_Get_Sfnt_Table = nullptr;
  decltype(&::FT_Get_Char_Index) FT_Get_Char_Index = nullptr;
  decltype(&::FT_Load_Glyph) FT_Load_Glyph = nullptr;
  decltype(&::FT_GlyphSlot_Oblique) FT_GlyphSlot_Oblique = nullptr;
  decltype(&::FT_GlyphSlot_Embolden) FT_GlyphSlot_Embolden = nullptr;
  decltype(&::FT_Render_Glyph) FT_Render_Glyph = nullptr;
};

struct Fontconfig {
  decltype(&::FcInit) FcInit = nullptr;
  decltype(&::FcPatternCreate) FcPatternCreate = nullptr;
  decltype(&::FcPatternDestroy) FcPatternDestroy = nullptr;
  decltype(&::FcPatternAddString) FcPatternAddString = nullptr;
  decltype(&::FcPatternAddInteger) FcPatternAddInteger = nullptr;
  decltype(&::FcPatternAddBool) FcPatternAddBool = nullptr;
  decltype(&::FcConfigSubstitute) FcConfigSubstitute = nullptr;
  decltype(&::FcDefaultSubstitute) FcDefaultSubstitute = nullptr;
  decltype(&::FcFontMatch) FcFontMatch = nullptr;
  decltype(&::FcPatternGetString) FcPatternGetString = nullptr;
  decltype(&::FcPatternGetInteger) FcPatternGetInteger = nullptr;
};

#define MORVELANT_FIND(name) library.find(#name, api.name)

// Null when the library or one of its functions is missing (said once, whatever
// the build: the dialog's text depends on it).
const FreeType* freetype() {
  static const FreeType* loaded = []() -> const FreeType* {
    static host::SharedLibrary& library = *new host::SharedLibrary("libfreetype.so.6");
    static FreeType api;
    if (library.loaded() && MORVELANT_FIND(FT_Init_FreeType) && MORVELANT_FIND(FT_New_Face) &&
        MORVELANT_FIND(FT_Done_Face) && MORVELANT_FIND(FT_Set_Pixel_Sizes) && MORVELANT_FIND(FT_Get_Sfnt_Table) &&
        MORVELANT_FIND(FT_Get_Char_Index) && MORVELANT_FIND(FT_Load_Glyph) && MORVELANT_FIND(FT_GlyphSlot_Oblique) &&
        MORVELANT_FIND(FT_GlyphSlot_Embolden) && MORVELANT_FIND(FT_Render_Glyph))
      return &api;
    kernel::notice("gdi", "FreeType could not be opened (%s); text is drawn as boxes", library.error().c_str());
    return nullptr;
  }();
  return loaded;
}

const Fontconfig* fontconfig() {
  static const Fontconfig* loaded = []() -> const Fontconfig* {
    static host::SharedLibrary& library = *new host::SharedLibrary("libfontconfig.so.1");
    static Fontconfig api;
    if (library.loaded() && MORVELANT_FIND(FcInit) && MORVELANT_FIND(FcPatternCreate) &&
        MORVELANT_FIND(FcPatternDestroy) && MORVELANT_FIND(FcPatternAddString) && MORVELANT_FIND(FcPatternAddInteger) &&
        MORVELANT_FIND(FcPatternAddBool) && MORVELANT_FIND(FcConfigSubstitute) && MORVELANT_FIND(FcDefaultSubstitute) &&
        MORVELANT_FIND(FcFontMatch) && MORVELANT_FIND(FcPatternGetString) && MORVELANT_FIND(FcPatternGetInteger))
      return &api;
    kernel::notice("gdi", "fontconfig could not be opened (%s); fonts come from %s", library.error().c_str(),
                   kFallbackRegular);
    return nullptr;
  }();
  return loaded;
}

#undef MORVELANT_FIND

// The library and every realized font live until the process ends; they are
// never torn down, so no static destructor can run in the wrong order.
FT_Library library() {
  static FT_Library lib = [] {
    FT_Library made = nullptr;
    const FreeType* ft = freetype();
    if (!ft || ft->FT_Init_FreeType(&made) != 0) {
      kernel::warn("gdi", "FreeType could not start; text is drawn as boxes");
      made = nullptr;
    }
    return made;
  }();
  return lib;
}

struct FontFile {
  std::string path;
  int index = 0;
  bool bold = false;    // the file itself is bold
  bool italic = false;  // the file itself slants
};

// Fontconfig loses a block while it parses its configuration files, once per
// process; the leak checker is told to look away while it loads them.
bool fontconfig_ready() {
  const Fontconfig* fc = fontconfig();
  if (!fc) return false;
#if defined(__SANITIZE_ADDRESS__)
  __lsan_disable();
#endif
  bool ready = fc->FcInit() == FcTrue;
#if defined(__SANITIZE_ADDRESS__)
  __lsan_enable();
#endif
  return ready;
}

std::optional<FontFile> fontconfig_match(const std::string& family, bool bold, bool italic) {
  static bool ready = fontconfig_ready();
  if (!ready) return std::nullopt;
  const Fontconfig& fc = *fontconfig();
  FcPattern* pattern = fc.FcPatternCreate();
  if (!pattern) return std::nullopt;
  fc.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  fc.FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  fc.FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  fc.FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  fc.FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  fc.FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = fc.FcFontMatch(nullptr, pattern, &result);
  fc.FcPatternDestroy(pattern);
  if (!match) return std::nullopt;
  std::optional<FontFile> found;
  FcChar8* file = nullptr;
  if (fc.FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
    FontFile f;
    f.path = reinterpret_cast<const char*>(file);
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    if (fc.FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) f.index = index;
    if (fc.FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch) f.bold = weight >= FC_WEIGHT_DEMIBOLD;
    if (fc.FcPatternGetInteger(match, FC_SLANT, 0, &slant) == FcResultMatch) f.italic = slant != FC_SLANT_ROMAN;
    found = f;
  }
  fc.FcPatternDestroy(match);
  return found;
}

const FontFile* find_file(const std::string& family, bool bold, bool italic) {
  static auto& cache = *new std::map<std::tuple<std::string, bool, bool>, std::optional<FontFile>>;
  auto key = std::make_tuple(family, bold, italic);
  auto it = cache.find(key);
  if (it == cache.end()) {
    std::optional<FontFile> file = fontconfig_match(family, bold, italic);
    if (!file) {
      file = FontFile{bold ? kFallbackBold : kFallbackRegular, 0, bold, false};
    }
    it = cache.emplace(key, file).first;
  }
  return it->second ? &*it->second : nullptr;
}

struct Request {
  int height = 0;  // the LOGFONT's lfHeight
  int width = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  int weight = FW_NORMAL;
  BYTE family_bits = FF_SWISS;
};

// TEXTMETRIC's pitch bit is set for a variable-pitch font; 0x02 vector, 0x04 TrueType.
constexpr BYTE kVariablePitch = 0x01;
constexpr BYTE kVector = 0x02;
constexpr BYTE kTrueType = 0x04;

class BoxFont final : public RealizedFont {
 public:
  explicit BoxFont(const Request& request) {
    int cell = request.height > 0 ? request.height : request.height < 0 ? -request.height * 5 / 4 : kDefaultCellHeight;
    cell = std::clamp(cell, 2, 512);
    metrics_.height = cell;
    metrics_.ascent = cell * 4 / 5;
    metrics_.descent = cell - metrics_.ascent;
    metrics_.internal_leading = cell / 5;
    metrics_.ave_char_width = std::max(1, cell / 2);
    metrics_.max_char_width = metrics_.ave_char_width;
    metrics_.weight = request.weight;
    metrics_.italic = request.italic;
    metrics_.underline = request.underline;
    metrics_.strikeout = request.strikeout;
    metrics_.underline_offset = 1;
    metrics_.line_thickness = std::max(1, cell / 12);
    metrics_.strikeout_offset = metrics_.ascent / 3;
    metrics_.pitch_and_family = request.family_bits;
    box_.advance = metrics_.ave_char_width;
    box_.width = std::max(1, box_.advance - 1);
    box_.height = std::max(1, metrics_.ascent - metrics_.internal_leading);
    box_.top = box_.height;
    box_.coverage.assign(static_cast<size_t>(box_.width) * box_.height, 0);
    for (int y = 0; y < box_.height; ++y)
      for (int x = 0; x < box_.width; ++x)
        if (x == 0 || y == 0 || x == box_.width - 1 || y == box_.height - 1)
          box_.coverage[static_cast<size_t>(y) * box_.width + x] = 255;
    space_.advance = box_.advance;
  }
  const Metrics& metrics() const override { return metrics_; }
  const Glyph& glyph(uint8_t ch) override { return ch == ' ' ? space_ : box_; }
  const std::string& file() const override { return file_; }
  int pixel_size() const override { return metrics_.height - metrics_.internal_leading; }

 private:
  Metrics metrics_;
  Glyph box_;
  Glyph space_;
  std::string file_;
};

class FreeTypeFont final : public RealizedFont {
 public:
  static std::unique_ptr<FreeTypeFont> open(const FontFile& file, const Request& request) {
    FT_Library lib = library();
    if (!lib) return nullptr;
    FT_Face face = nullptr;
    if (freetype()->FT_New_Face(lib, file.path.c_str(), file.index, &face) != 0 || !face) return nullptr;
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
      freetype()->FT_Done_Face(face);
      return nullptr;
    }
    std::unique_ptr<FreeTypeFont> font(new FreeTypeFont(face, file));
    if (!font->set_size(request)) return nullptr;
    return font;
  }

  ~FreeTypeFont() override {
    if (face_) freetype()->FT_Done_Face(face_);
  }

  const Metrics& metrics() const override { return metrics_; }
  const std::string& file() const override { return path_; }
  int pixel_size() const override { return ppem_; }

  const Glyph& glyph(uint8_t ch) override {
    std::unique_ptr<Glyph>& slot = glyphs_[ch];
    if (!slot) slot = std::make_unique<Glyph>(render(ch));
    return *slot;
  }

 private:
  FreeTypeFont(FT_Face face, const FontFile& file)
      : face_(face), path_(file.path), file_bold_(file.bold), file_italic_(file.italic) {}

  bool set_size(const Request& request) {
    const TT_OS2* os2 = static_cast<const TT_OS2*>(freetype()->FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    const long upem = face_->units_per_EM;
    long win_ascent = face_->ascender, win_descent = -face_->descender;
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
      win_ascent = os2->usWinAscent;
      win_descent = os2->usWinDescent;
    }
    if (win_ascent + win_descent <= 0) win_ascent = upem;

    // A negative height is the character height (the em square), a positive one
    // the whole cell, as the original's font mapper reads lfHeight.
    int ppem;
    if (request.height < 0) {
      ppem = -request.height;
    } else {
      int cell = request.height > 0 ? request.height : kDefaultCellHeight;
      ppem = round_div(static_cast<long>(cell) * upem, win_ascent + win_descent);
    }
    ppem = std::clamp(ppem, 1, 1024);
    ppem_ = ppem;
    if (freetype()->FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(ppem)) != 0) return false;

    synthetic_bold_ = request.bold && !file_bold_;
    synthetic_italic_ = request.italic && !file_italic_;
    metrics_.ascent = round_div(win_ascent * ppem, upem);
    metrics_.descent = round_div(win_descent * ppem, upem);
    metrics_.height = metrics_.ascent + metrics_.descent;
    metrics_.internal_leading = std::max(0, metrics_.height - ppem);
    long line_gap = face_->height - (face_->ascender - face_->descender);
    long hhea_total = face_->ascender - face_->descender + std::max(0L, line_gap);
    metrics_.external_leading = std::max(0, round_div((hhea_total - win_ascent - win_descent) * ppem, upem));
    metrics_.weight = request.bold ? std::max(request.weight, static_cast<int>(FW_BOLD)) : request.weight;
    metrics_.italic = request.italic;
    metrics_.underline = request.underline;
    metrics_.strikeout = request.strikeout;
    int thickness = round_div(static_cast<long>(face_->underline_thickness) * ppem, upem);
    metrics_.line_thickness = std::max(1, thickness);
    metrics_.underline_offset = std::max(1, round_div(-static_cast<long>(face_->underline_position) * ppem, upem));
    long strike = os2 && os2->version != 0xFFFF ? os2->yStrikeoutPosition : win_ascent / 3;
    metrics_.strikeout_offset = std::max(1, round_div(strike * ppem, upem));
    metrics_.pitch_and_family = static_cast<BYTE>((FT_IS_FIXED_WIDTH(face_) ? 0 : kVariablePitch) | kVector |
                                                  kTrueType | (request.family_bits & 0xF0));

    // The average width the way the dialog manager wants it: the mean advance of
    // the 52 letters, rounded. (xAvgCharWidth of a font with thousands of glyphs
    // says little about Latin text.)
    int letters = 0;
    for (int c = 'a'; c <= 'z'; ++c) letters += glyph(static_cast<uint8_t>(c)).advance;
    for (int c = 'A'; c <= 'Z'; ++c) letters += glyph(static_cast<uint8_t>(c)).advance;
    int natural_average = std::max(1, (letters + 26) / 52);

    if (request.width > 0 && request.width != natural_average) {
      // lfWidth asks for an average character width: stretch the font sideways.
      int x_ppem = std::clamp(round_div(static_cast<long>(ppem) * request.width, natural_average), 1, 2048);
      if (freetype()->FT_Set_Pixel_Sizes(face_, static_cast<FT_UInt>(x_ppem), static_cast<FT_UInt>(ppem)) != 0)
        return false;
      for (auto& g : glyphs_) g.reset();
      letters = 0;
      for (int c = 'a'; c <= 'z'; ++c) letters += glyph(static_cast<uint8_t>(c)).advance;
      for (int c = 'A'; c <= 'Z'; ++c) letters += glyph(static_cast<uint8_t>(c)).advance;
      natural_average = std::max(1, (letters + 26) / 52);
    }
    metrics_.ave_char_width = natural_average;
    int widest = 0;
    for (int c = 0x20; c <= 0xFF; ++c) widest = std::max(widest, glyph(static_cast<uint8_t>(c)).advance);
    metrics_.max_char_width = widest;
    return true;
  }

  Glyph render(uint8_t ch) {
    Glyph out;
    // Latin-1: the byte is the code point.
    FT_UInt index = freetype()->FT_Get_Char_Index(face_, ch);
    if (freetype()->FT_Load_Glyph(face_, index, kLoadFlags) != 0) return out;
    FT_GlyphSlot slot = face_->glyph;
    if (synthetic_italic_) freetype()->FT_GlyphSlot_Oblique(slot);
    if (synthetic_bold_) freetype()->FT_GlyphSlot_Embolden(slot);
    out.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && freetype()->FT_Render_Glyph(slot, kRenderMode) != 0) return out;
    const FT_Bitmap& bitmap = slot->bitmap;
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.width = static_cast<int>(bitmap.width);
    out.height = static_cast<int>(bitmap.rows);
    if (out.width <= 0 || out.height <= 0 || !bitmap.buffer) {
      out.width = out.height = 0;
      return out;
    }
    out.coverage.assign(static_cast<size_t>(out.width) * out.height, 0);
    for (int y = 0; y < out.height; ++y) {
      const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
      uint8_t* dst = &out.coverage[static_cast<size_t>(y) * out.width];
      for (int x = 0; x < out.width; ++x) {
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
          dst[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        } else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
          int grays = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255;
          dst[x] = static_cast<uint8_t>(row[x] * 255 / grays);
        }
      }
    }
    return out;
  }

  FT_Face face_ = nullptr;
  std::string path_;
  bool file_bold_ = false;
  bool file_italic_ = false;
  bool synthetic_bold_ = false;
  bool synthetic_italic_ = false;
  int ppem_ = 0;
  Metrics metrics_;
  std::array<std::unique_ptr<Glyph>, 256> glyphs_;
};

Request request_for(const LOGFONT& lf) {
  Request r;
  r.height = lf.lfHeight;
  r.width = lf.lfWidth < 0 ? -lf.lfWidth : lf.lfWidth;
  r.weight = lf.lfWeight == 0 ? FW_NORMAL : std::clamp<int>(lf.lfWeight, 1, 1000);
  r.bold = r.weight >= 600;
  r.italic = lf.lfItalic != 0;
  r.underline = lf.lfUnderline != 0;
  r.strikeout = lf.lfStrikeOut != 0;
  return r;
}

std::string face_name(const LOGFONT& lf) {
  // lfFaceName need not be terminated inside its 32 bytes.
  return std::string(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
}

}  // namespace

std::string family_for_face(const char* faceName, BYTE pitchAndFamily) {
  struct Alias {
    const char* face;
    const char* family;
  };
  static const Alias aliases[] = {
      {"Helv", "sans-serif"},      {"MS Sans Serif", "sans-serif"}, {"System", "sans-serif"},
      {"Helvetica", "sans-serif"}, {"Arial", "sans-serif"},         {"Small Fonts", "sans-serif"},
      {"Tms Rmn", "serif"},        {"MS Serif", "serif"},           {"Times New Roman", "serif"},
      {"Courier", "monospace"},    {"Courier New", "monospace"},    {"Fixedsys", "monospace"},
      {"Terminal", "monospace"},
  };
  if (faceName && *faceName) {
    for (const Alias& a : aliases)
      if (strcasecmp(a.face, faceName) == 0) return a.family;
    return faceName;
  }
  switch (pitchAndFamily & 0xF0) {
    case 0x10: return "serif";      // FF_ROMAN
    case 0x30: return "monospace";  // FF_MODERN
    default: break;
  }
  return (pitchAndFamily & 0x03) == 1 ? "monospace" : "sans-serif";  // FIXED_PITCH
}

RealizedFont& realize(const LOGFONT& logFont) {
  static auto& cache =
      *new std::map<std::tuple<std::string, int, int, int, bool, bool, bool>, std::unique_ptr<RealizedFont>>;
  Request request = request_for(logFont);
  // Height 0 asks for the device's default size, which grows with the resolution as the system font does.
  if (request.height == 0) request.height = scale_for_dpi(kDefaultCellHeight);
  std::string family = family_for_face(face_name(logFont).c_str(), logFont.lfPitchAndFamily);
  request.family_bits = family == "serif" ? 0x10 : family == "monospace" ? 0x30 : FF_SWISS;
  auto key = std::make_tuple(family, request.height, request.width, request.weight, request.italic, request.underline,
                             request.strikeout);
  auto it = cache.find(key);
  if (it != cache.end()) return *it->second;

  std::unique_ptr<RealizedFont> font;
  if (const FontFile* file = find_file(family, request.bold, request.italic)) font = FreeTypeFont::open(*file, request);
  if (!font) {
    FontFile fallback{request.bold ? kFallbackBold : kFallbackRegular, 0, request.bold, false};
    font = FreeTypeFont::open(fallback, request);
    if (!font && request.bold) font = FreeTypeFont::open(FontFile{kFallbackRegular, 0, false, false}, request);
  }
  if (!font) {
    static bool warned = false;
    if (!warned) kernel::warn("gdi", "no font file could be loaded; text is drawn as boxes");
    warned = true;
    font = std::make_unique<BoxFont>(request);
  }
  return *cache.emplace(key, std::move(font)).first->second;
}

LOGFONT dialog_logfont(int points, const char* faceName) {
  LOGFONT lf{};
  // Points at 96 dots per inch, as MulDiv(points, 96, 72) rounds, then scaled to
  // the logical resolution: 8 points are 11 pixels at 96 dpi, 14 at 120, 17 at 144
  // and 22 at 192. Rounding the points anew at each resolution (13 pixels at 120)
  // would give a dialog a tenth smaller in inches than at 96 dpi.
  const int at_96 = (points * 96 + 36) / 72;
  lf.lfHeight = static_cast<int16_t>(-scale_for_dpi(at_96));
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = ANSI_CHARSET;
  lf.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
  if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
  return lf;
}

}  // namespace gdi::fonts
