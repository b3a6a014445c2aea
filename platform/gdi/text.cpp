// GDI text output: TextOut, GetTextExtent, GetTextMetrics, CreateFont.
//
//   TextOut (GDI.33)
//     realize(the DC's LOGFONT)          font_engine.cpp: fontconfig + FreeType, cached glyphs
//     fill_device_rect                   OPAQUE: the text cell in the background colour
//     blend_mask per glyph               the glyph's coverage in the text colour
//
// Text is placed as the original's default alignment places it: (x, y) is the
// top-left corner of the character cell, and the current position is not moved.
#include <algorithm>
#include <cstring>

#include "gdi/font_engine.h"
#include "gdi_private.h"
#include "kernel/trace.h"
#include "windows.h"

namespace gdi {

namespace {

// Falls back from the DC's font to the stock SYSTEM_FONT and then to a built-in LOGFONT, so
// callers get a font to measure and draw with even when the DC's handle names none.
fonts::RealizedFont& realized_font_of(const DC& dc) {
  const LOGFONT* lf = font_from_handle(dc.font);
  if (!lf) lf = font_from_handle(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
  if (!lf) {
    // Static, because lf points at it after this block ends.
    static const LOGFONT fallback = fonts::dialog_logfont(10, "System");
    lf = &fallback;
  }
  return fonts::realize(*lf);
}

// Shared argument check. A null text passes when count is 0, so an empty string is a success that
// draws nothing; a negative count fails even with text.
bool valid_text(const char* caller, LPCSTR text, int16_t count) {
  if (count < 0 || (count > 0 && !text)) {
    kernel::warn("gdi", "%s: no text or a negative count (%d)", caller, count);
    return false;
  }
  return true;
}

}  // namespace

}  // namespace gdi

using namespace gdi;

MORVELANT_API BOOL TextOut(HDC hdc, int16_t x, int16_t y, LPCSTR text, int16_t count) {
  DC* dc = dc_from_handle(hdc, "TextOut");
  if (!dc || !valid_text("TextOut", text, count)) return FALSE;
  fonts::RealizedFont& font = realized_font_of(*dc);
  const fonts::Metrics& m = font.metrics();
  int width = font.text_width(text, count);
  // The cell is filled before the glyphs, since filling it afterwards would paint over them.
  if (dc->bk_mode == BkMode::Opaque && width > 0) fill_device_rect(*dc, x, y, x + width, y + m.height, dc->bk_color);
  // Glyph tops are measured up from the baseline. With y = 20 and an ascent of 12 the baseline is
  // 32, and a glyph whose top is 9 starts at row 23.
  int baseline = y + m.ascent;
  int pen = x;
  for (int i = 0; i < count; ++i) {
    // Where char is signed, the byte 0xE9 would otherwise arrive as -23 instead of 233.
    const fonts::Glyph& g = font.glyph(static_cast<uint8_t>(text[i]));
    // A glyph without pixels draws nothing, but the pen still moves on by its advance below.
    if (g.width > 0 && g.height > 0)
      blend_mask(*dc, pen + g.left, baseline - g.top, g.width, g.height, g.coverage.data(), g.width, dc->text_color);
    pen += g.advance;
  }
  // Both lines span the whole measured width, not each glyph, and go on last in the text colour.
  // The underline offset counts down from the baseline, the strikeout offset up from it.
  if (m.underline && width > 0) {
    int top = baseline + m.underline_offset;
    fill_device_rect(*dc, x, top, x + width, top + m.line_thickness, dc->text_color);
  }
  if (m.strikeout && width > 0) {
    int top = baseline - m.strikeout_offset;
    fill_device_rect(*dc, x, top, x + width, top + m.line_thickness, dc->text_color);
  }
  return TRUE;
}

// Returns the width in the low word and the height in the high word: 100 by 16 gives 0x00100064. A
// bad DC or bad text gives 0.
MORVELANT_API DWORD GetTextExtent(HDC hdc, LPCSTR text, int16_t count) {
  DC* dc = dc_from_handle(hdc, "GetTextExtent");
  if (!dc || !valid_text("GetTextExtent", text, count)) return 0;
  fonts::RealizedFont& font = realized_font_of(*dc);
  // Keeps the width positive for callers that read the low word as a signed 16-bit value, where
  // 40000 would turn into -25536.
  int width = std::min(font.text_width(text, count), 0x7FFF);
  return static_cast<DWORD>(MAKELONG(width, font.metrics().height));
}

// Builds the result in a local and copies it out at the end, so a failed call leaves the caller's
// structure untouched.
MORVELANT_API BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* metrics) {
  DC* dc = dc_from_handle(hdc, "GetTextMetrics");
  if (!dc) return FALSE;
  if (!metrics) {
    kernel::warn("gdi", "GetTextMetrics: no TEXTMETRIC to fill");
    return FALSE;
  }
  // Looked up apart from the realized font because the character set comes from the LOGFONT. When
  // this is null, the metrics describe the fallback font and the set is reported as ANSI_CHARSET.
  const LOGFONT* lf = font_from_handle(dc->font);
  const fonts::Metrics& m = realized_font_of(*dc).metrics();
  TEXTMETRIC tm{};
  tm.tmHeight = static_cast<int16_t>(m.height);
  tm.tmAscent = static_cast<int16_t>(m.ascent);
  tm.tmDescent = static_cast<int16_t>(m.descent);
  tm.tmInternalLeading = static_cast<int16_t>(m.internal_leading);
  tm.tmExternalLeading = static_cast<int16_t>(m.external_leading);
  tm.tmAveCharWidth = static_cast<int16_t>(m.ave_char_width);
  tm.tmMaxCharWidth = static_cast<int16_t>(m.max_char_width);
  tm.tmWeight = static_cast<int16_t>(m.weight);
  tm.tmItalic = m.italic ? 1 : 0;
  tm.tmUnderlined = m.underline ? 1 : 0;
  tm.tmStruckOut = m.strikeout ? 1 : 0;
  tm.tmFirstChar = 0x20;
  tm.tmLastChar = 0xFF;
  tm.tmDefaultChar = 0x1F;
  tm.tmBreakChar = 0x20;
  tm.tmPitchAndFamily = m.pitch_and_family;
  tm.tmCharSet = lf ? lf->lfCharSet : ANSI_CHARSET;
  tm.tmOverhang = 0;
  tm.tmDigitizedAspectX = 96;
  tm.tmDigitizedAspectY = 96;
  *metrics = tm;
  return TRUE;
}

MORVELANT_API HFONT CreateFontIndirect(const LOGFONT* logFont) {
  if (!logFont) {
    kernel::warn("gdi", "CreateFontIndirect: no LOGFONT");
    return nullptr;
  }
  return create_font_object(*logFont);
}

// Packs its arguments into a LOGFONT and then takes the same path as CreateFontIndirect.
MORVELANT_API HFONT CreateFont(int16_t height, int16_t width, int16_t escapement, int16_t orientation, int16_t weight,
                               BYTE italic, BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                               BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCSTR faceName) {
  // The zeroed structure matters for the face name: the copy below stops at LF_FACESIZE - 1
  // characters, so the last byte stays a terminator, and a null faceName leaves an empty name.
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeOut;
  lf.lfCharSet = charSet;
  lf.lfOutPrecision = outPrecision;
  lf.lfClipPrecision = clipPrecision;
  lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitchAndFamily;
  if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
  return create_font_object(lf);
}
