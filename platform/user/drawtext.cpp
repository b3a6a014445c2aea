// DrawText (USER.85): text formatted into a rectangle.
//
//   split into paragraphs at line ends (not for DT_SINGLELINE)
//   DT_WORDBREAK: break each paragraph into lines at blanks; a word wider than the
//                 rectangle keeps a line of its own and is clipped, as the original does
//   align each line (DT_LEFT/CENTER/RIGHT; DT_VCENTER/DT_BOTTOM for a single line)
//   TextOut each line, clipped to the rectangle unless DT_NOCLIP; '&' underlines the
//   next character unless DT_NOPREFIX ("&&" is one '&')
//   DT_CALCRECT: only measure, and give back the rectangle the text needs
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "gdi/helpers.h"
#include "kernel/trace.h"
#include "dialog_private.h"

namespace {

struct Line {
  std::string text;    // what is drawn, prefixes removed
  int underline = -1;  // index into text of the prefixed character, or -1
};

class Measure {
 public:
  Measure(HDC hdc, bool expand_tabs) : hdc_(hdc), expand_tabs_(expand_tabs) {
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    height_ = tm.tmHeight;
    tab_ = std::max(1, 8 * tm.tmAveCharWidth);
  }
  int height() const { return height_; }
  int width(const std::string& s) const {
    if (!expand_tabs_ || s.find('\t') == std::string::npos)
      return LOWORD(GetTextExtent(hdc_, s.data(), static_cast<int16_t>(std::min<size_t>(s.size(), 0x7FFF))));
    int x = 0;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
      if (i == s.size() || s[i] == '\t') {
        if (i > start) x += LOWORD(GetTextExtent(hdc_, s.data() + start, static_cast<int16_t>(i - start)));
        if (i < s.size()) x = (x / tab_ + 1) * tab_;
        start = i + 1;
      }
    }
    return x;
  }
  int tab() const { return tab_; }

 private:
  HDC hdc_;
  bool expand_tabs_;
  int height_ = 0;
  int tab_ = 8;
};

// Removes the '&' prefixes; returns the index of the underlined character or -1.
Line strip_prefixes(const std::string& raw, bool prefixes) {
  Line line;
  if (!prefixes) {
    line.text = raw;
    return line;
  }
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '&' && i + 1 < raw.size()) {
      ++i;
      if (raw[i] != '&' && line.underline < 0) line.underline = static_cast<int>(line.text.size());
    } else if (raw[i] == '&') {
      continue;
    }
    line.text.push_back(raw[i]);
  }
  return line;
}

// Splits a paragraph into lines no wider than `width` where blanks allow.
void wrap(const std::string& paragraph, int width, const Measure& m, bool prefixes, std::vector<Line>& out) {
  size_t pos = 0;
  const size_t n = paragraph.size();
  if (n == 0) {
    out.push_back({});
    return;
  }
  while (pos < n) {
    size_t line_end = pos;  // end of the text that fits so far
    size_t scan = pos;
    while (scan < n) {
      size_t word_end = scan;
      while (word_end < n && paragraph[word_end] == ' ') ++word_end;
      while (word_end < n && paragraph[word_end] != ' ') ++word_end;
      std::string candidate = strip_prefixes(paragraph.substr(pos, word_end - pos), prefixes).text;
      if (m.width(candidate) > width && line_end > pos) break;
      line_end = word_end;
      scan = word_end;
      if (m.width(candidate) > width) break;  // a lone word too wide: it keeps its own line
    }
    std::string text = paragraph.substr(pos, line_end - pos);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    out.push_back(strip_prefixes(text, prefixes));
    pos = line_end;
    while (pos < n && paragraph[pos] == ' ') ++pos;
  }
}

}  // namespace

MORVELANT_API int16_t DrawText(HDC hdc, LPCSTR text, int16_t count, LPRECT rect, UINT format) {
  if (!rect || (!text && count != 0)) {
    kernel::warn("user", "DrawText: no text or no rectangle");
    return 0;
  }
  size_t length = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
  std::string all(text ? text : "", length);
  const bool single = format & DT_SINGLELINE;
  const bool prefixes = !(format & DT_NOPREFIX);
  Measure m(hdc, format & DT_EXPANDTABS);
  const int box_width = rect->right - rect->left;

  std::vector<Line> lines;
  if (single) {
    for (char& c : all)
      if (c == '\r' || c == '\n') c = ' ';
    lines.push_back(strip_prefixes(all, prefixes));
  } else {
    size_t start = 0;
    for (size_t i = 0; i <= all.size(); ++i) {
      if (i == all.size() || all[i] == '\n' || all[i] == '\r') {
        std::string paragraph = all.substr(start, i - start);
        if (format & DT_WORDBREAK) wrap(paragraph, box_width, m, prefixes, lines);
        else lines.push_back(strip_prefixes(paragraph, prefixes));
        if (i < all.size() && all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
        start = i + 1;
      }
    }
  }

  const int line_height = m.height();
  const int total = line_height * static_cast<int>(lines.size());
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, m.width(l.text));
    rect->right = static_cast<int16_t>(rect->left + widest);
    rect->bottom = static_cast<int16_t>(rect->top + total);
    return static_cast<int16_t>(total);
  }

  int y = rect->top;
  if (single && (format & DT_VCENTER)) y = rect->top + (rect->bottom - rect->top - line_height) / 2;
  else if (single && (format & DT_BOTTOM)) y = rect->bottom - line_height;

  std::optional<gdi::ScopedDCState> saved;
  if (!(format & DT_NOCLIP)) {
    saved.emplace(hdc);
    IntersectClipRect(hdc, rect->left, rect->top, rect->right, rect->bottom);
  }
  for (const Line& l : lines) {
    int w = m.width(l.text);
    int x = rect->left;
    if (format & DT_CENTER) x = rect->left + (box_width - w) / 2;
    else if (format & DT_RIGHT) x = rect->right - w;
    if ((format & DT_EXPANDTABS) && l.text.find('\t') != std::string::npos) {
      int pen = x;
      size_t start = 0;
      for (size_t i = 0; i <= l.text.size(); ++i) {
        if (i == l.text.size() || l.text[i] == '\t') {
          if (i > start) {
            TextOut(hdc, static_cast<int16_t>(pen), static_cast<int16_t>(y), l.text.data() + start,
                    static_cast<int16_t>(i - start));
            pen += LOWORD(GetTextExtent(hdc, l.text.data() + start, static_cast<int16_t>(i - start)));
          }
          if (i < l.text.size()) pen = x + ((pen - x) / m.tab() + 1) * m.tab();
          start = i + 1;
        }
      }
    } else if (!l.text.empty()) {
      TextOut(hdc, static_cast<int16_t>(x), static_cast<int16_t>(y), l.text.data(),
              static_cast<int16_t>(std::min<size_t>(l.text.size(), 0x7FFF)));
    }
    if (l.underline >= 0 && static_cast<size_t>(l.underline) < l.text.size()) {
      TEXTMETRIC tm{};
      GetTextMetrics(hdc, &tm);
      int before = LOWORD(GetTextExtent(hdc, l.text.data(), static_cast<int16_t>(l.underline)));
      int cw = LOWORD(GetTextExtent(hdc, l.text.data() + l.underline, 1));
      // The line takes the text colour; SetTextColor is how our API tells it.
      COLORREF colour = SetTextColor(hdc, 0);
      SetTextColor(hdc, colour);
      RECT u{static_cast<int16_t>(x + before), static_cast<int16_t>(y + tm.tmAscent + 1),
             static_cast<int16_t>(x + before + cw), static_cast<int16_t>(y + tm.tmAscent + 2)};
      user::dialog::fill_rect_color(hdc, u, colour);
    }
    y += line_height;
  }
  saved.reset();
  return static_cast<int16_t>(total);
}
