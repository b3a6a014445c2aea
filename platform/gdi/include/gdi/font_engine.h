// The font engine behind GDI's text output: a logical font (LOGFONT) is matched
// to a font file through fontconfig, realized at a pixel size with FreeType and
// rendered glyph by glyph into 8-bit coverage, cached per (face, size, glyph).
//
// Text is Latin-1: byte c is code point U+00c. There is no kerning, as in the
// original GDI: a string is as wide as the sum of its characters' advances.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win_gdi.h"

namespace gdi::fonts {

// One rendered character. The bitmap's top-left pixel lies `left` pixels right
// of the pen position and `top` pixels above the baseline.
struct Glyph {
  int advance = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;  // width * height, row by row, 0 (none) to 255 (full)
};

// A font at one pixel size, in the terms of TEXTMETRIC.
struct Metrics {
  int height = 0;  // ascent + descent: the character cell
  int ascent = 0;
  int descent = 0;
  int internal_leading = 0;  // height less the em square
  int external_leading = 0;
  int ave_char_width = 0;
  int max_char_width = 0;
  int weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  int underline_offset = 1;  // pixels below the baseline
  int strikeout_offset = 3;  // pixels above the baseline
  int line_thickness = 1;
  BYTE pitch_and_family = 0;
};

class RealizedFont {
 public:
  virtual ~RealizedFont() = default;
  virtual const Metrics& metrics() const = 0;
  virtual const Glyph& glyph(uint8_t ch) = 0;
  // Which file serves the font ("" for the built-in box font when no font file can be loaded).
  virtual const std::string& file() const = 0;
  virtual int pixel_size() const = 0;

  int advance(uint8_t ch) { return glyph(ch).advance; }
  int text_width(const char* text, int count);
};

// The realized font for a logical font, made on first use and kept for the
// life of the process. Never fails: without any usable font file it gives a
// plain box font, so text still has extents.
RealizedFont& realize(const LOGFONT& logFont);

// The fontconfig family asked for a Windows face name ("Helv" -> "sans-serif").
std::string family_for_face(const char* faceName, BYTE pitchAndFamily);

// The LOGFONT of a dialog font: `points` at 96 dots per inch, as DS_SETFONT gives it.
LOGFONT dialog_logfont(int points, const char* faceName);

}  // namespace gdi::fonts
