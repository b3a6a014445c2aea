// The resource statements:
//
//   name ICON [memory flags] file
//   name DIALOG [memory flags] x, y, cx, cy
//     [STYLE expr] [CAPTION "text"] [FONT points, "face"] [MENU name] [CLASS "name"]
//   BEGIN controls END
//   STRINGTABLE [memory flags] BEGIN id, "text" ... END
//
// Controls, each a child window that is visible; an optional trailing style is
// added to the statement's own:
//   CONTROL "text", id, class, style, x, y, cx, cy
//   DEFPUSHBUTTON / PUSHBUTTON / LTEXT / CTEXT / RTEXT "text", id, x, y, cx, cy [, style]
//   ICON icon, id, x, y [, cx, cy [, style]]
//   EDITTEXT id, x, y, cx, cy [, style]
//
// BEGIN and END may be written { and }; numbers are expressions over | & ^ + - * /
// ~ ! and parentheses, and names from #define or the Windows constants below.
//
// Memory flags (PRELOAD LOADONCALL MOVEABLE FIXED DISCARDABLE PURE IMPURE), when
// written, replace the defaults: MOVEABLE PURE DISCARDABLE, and MOVEABLE
// DISCARDABLE for an icon's images. An ICON control names its icon by number as
// 0xFF and the word; no other control text may begin with that byte.
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "formats.h"
#include "source.h"

namespace rc {

namespace {

struct Builtin {
  const char* name;
  int32_t value;
};

// The Windows constants a script may use without including windows.h, which is
// C++ and not for this preprocessor. They agree with platform/api (a test checks).
constexpr Builtin kBuiltins[] = {
    {"WS_OVERLAPPED", 0x00000000},
    {"WS_POPUP", static_cast<int32_t>(0x80000000u)},
    {"WS_CHILD", 0x40000000},
    {"WS_MINIMIZE", 0x20000000},
    {"WS_VISIBLE", 0x10000000},
    {"WS_DISABLED", 0x08000000},
    {"WS_CLIPSIBLINGS", 0x04000000},
    {"WS_CLIPCHILDREN", 0x02000000},
    {"WS_MAXIMIZE", 0x01000000},
    {"WS_CAPTION", 0x00C00000},
    {"WS_BORDER", 0x00800000},
    {"WS_DLGFRAME", 0x00400000},
    {"WS_VSCROLL", 0x00200000},
    {"WS_HSCROLL", 0x00100000},
    {"WS_SYSMENU", 0x00080000},
    {"WS_THICKFRAME", 0x00040000},
    {"WS_GROUP", 0x00020000},
    {"WS_TABSTOP", 0x00010000},
    {"WS_MINIMIZEBOX", 0x00020000},
    {"WS_MAXIMIZEBOX", 0x00010000},
    {"WS_POPUPWINDOW", static_cast<int32_t>(0x80880000u)},
    {"WS_OVERLAPPEDWINDOW", 0x00CF0000},
    {"DS_ABSALIGN", 0x01},
    {"DS_SYSMODAL", 0x02},
    {"DS_LOCALEDIT", 0x20},
    {"DS_SETFONT", 0x40},
    {"DS_MODALFRAME", 0x80},
    {"DS_NOIDLEMSG", 0x100},
    {"BS_PUSHBUTTON", 0x00},
    {"BS_DEFPUSHBUTTON", 0x01},
    {"BS_CHECKBOX", 0x02},
    {"BS_GROUPBOX", 0x07},
    {"SS_LEFT", 0x00},
    {"SS_CENTER", 0x01},
    {"SS_RIGHT", 0x02},
    {"SS_ICON", 0x03},
    {"SS_NOPREFIX", 0x80},
    {"ES_LEFT", 0x0000},
    {"ES_CENTER", 0x0001},
    {"ES_RIGHT", 0x0002},
    {"ES_MULTILINE", 0x0004},
    {"ES_AUTOHSCROLL", 0x0080},
    {"IDOK", 1},
    {"IDCANCEL", 2},
};

constexpr uint32_t kWsChild = 0x40000000, kWsVisible = 0x10000000, kWsTabStop = 0x00010000, kWsGroup = 0x00020000,
                   kWsBorder = 0x00800000, kWsCaption = 0x00C00000, kWsPopup = 0x80000000, kWsSysMenu = 0x00080000;

constexpr uint16_t kRtIcon = 3, kRtDialog = 5, kRtString = 6, kRtGroupIcon = 14;
constexpr uint16_t kDefaultFlags = kMoveable | kPure | kDiscardable;

const char* const kTopKeywords[] = {"ICON", "DIALOG", "STRINGTABLE"};

// Every step checks ok() after whatever may refuse: the first refusal is kept in
// failure_ and the parser returns from every level without a throw, which would
// unwind through the whole recursion of a deeply nested expression.
class Parser {
 public:
  Parser(TokenList tokens, const Options& options, std::vector<std::filesystem::path>* read,
         const std::filesystem::path& script, Failure& failure)
      : list_(std::move(tokens)),
        tokens_(list_.tokens),
        scriptName_(script.string()),
        options_(options),
        read_(read),
        failure_(failure) {
    end_.file = &scriptName_;
    end_.line = 0;
  }

  std::vector<Resource> run() {
    while (!at_end() && ok()) statement();
    if (ok()) finish_strings();
    return std::move(out_);
  }

 private:
  bool ok() const { return !failure_.failed; }
  void refuse(const Location& at, std::string message) { failure_.set(at, std::move(message)); }

  // ---- Tokens ----
  bool at_end() const { return pos_ >= tokens_.size(); }
  const Token& peek(size_t ahead = 0) const {
    if (pos_ + ahead < tokens_.size()) return tokens_[pos_ + ahead];
    return end_token();
  }
  const Token& end_token() const {
    if (!tokens_.empty()) {
      end_.file = tokens_.back().file;
      end_.line = tokens_.back().line;
    }
    return end_;
  }
  const Token& next() {
    const Token& t = peek();
    if (!at_end()) ++pos_;
    return t;
  }
  static std::string describe(const Token& t) {
    switch (t.kind) {
      case Token::Kind::Identifier: return "'" + t.text + "'";
      case Token::Kind::Number: return "number " + t.text;
      case Token::Kind::String: return "a string";
      case Token::Kind::Punct: return t.text.empty() ? "the end of the file" : "'" + t.text + "'";
    }
    return "?";
  }
  void unexpected(const Token& t, const std::string& wanted) {
    refuse(t.at(), "expected " + wanted + ", found " + describe(t));
  }
  bool expect(char punct, const char* context) {
    const Token& t = next();
    if (t.is(punct)) return true;
    unexpected(t, std::string("'") + punct + "'" + context);
    return false;
  }
  bool accept(char punct) {
    if (peek().is(punct)) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool is_begin(const Token& t) const { return t.is('{') || t.is("BEGIN"); }
  bool is_end(const Token& t) const { return t.is('}') || t.is("END"); }
  bool expect_begin(const char* what) {
    const Token& t = next();
    if (is_begin(t)) return true;
    unexpected(t, std::string("BEGIN or '{' to open the ") + what);
    return false;
  }
  std::string string_literal(const char* what) {
    const Token& t = next();
    if (t.kind == Token::Kind::String) return t.text;
    unexpected(t, what);
    return {};
  }

  // ---- Expressions ----
  // After a refusal each returns 0, which no caller uses.
  int64_t primary() {
    const Token& t = next();
    if (t.kind == Token::Kind::Number) return t.value;
    if (t.is('(')) {
      int64_t v = expr();
      if (!ok() || !expect(')', " to close '('")) return 0;
      return v;
    }
    if (t.kind == Token::Kind::Identifier) {
      if (auto v = builtin_value(t.text)) return *v;
      refuse(t.at(), "undefined name '" + t.text + "'");
      return 0;
    }
    unexpected(t, "a number");
    return 0;
  }
  int64_t unary() {
    if (accept('-')) return -unary();
    if (accept('+')) return unary();
    if (accept('~')) return ~unary() & 0xFFFFFFFF;
    if (accept('!')) return unary() == 0 ? 1 : 0;
    return primary();
  }
  // The binary operators by how tightly they bind, all from the left: | ^ & (+ -) (* /).
  static int level_of(const Token& t) {
    switch (t.kind == Token::Kind::Punct ? t.punct : '\0') {
      case '|': return 1;
      case '^': return 2;
      case '&': return 3;
      case '+':
      case '-': return 4;
      case '*':
      case '/': return 5;
      default: return 0;
    }
  }
  // An expression of operators that bind at least as tightly as `level`: one loop
  // over the operators rather than a function a level, each asking for its own.
  int64_t expr(int level = 1) {
    int64_t v = unary();
    while (ok()) {
      const int binds = level_of(peek());
      if (binds == 0 || binds < level) return v;
      const Token& op = next();
      const int64_t w = expr(binds + 1);
      if (!ok()) break;
      switch (op.punct) {
        case '|': v |= w; break;
        case '^': v ^= w; break;
        case '&': v &= w; break;
        case '+': v += w; break;
        case '-': v -= w; break;
        case '*': {
          // The low 32 bits of the product, taken unsigned: a signed product of two
          // operands near 2^32 would overflow.
          const uint64_t product = static_cast<uint64_t>(v) * static_cast<uint64_t>(w);
          v = static_cast<int64_t>(product & 0xFFFFFFFF);
          break;
        }
        default:
          if (w == 0) {
            refuse(op.at(), "division by zero");
            return 0;
          }
          v /= w;
      }
    }
    return 0;
  }
  uint32_t dword_expr() { return static_cast<uint32_t>(expr() & 0xFFFFFFFF); }
  int64_t ranged(int64_t low, int64_t high, const char* what) {
    const Token& first = peek();
    int64_t v = expr();
    if (!ok()) return 0;
    if (v < low || v > high) {
      refuse(first.at(), what + (" " + std::to_string(v)) + " is out of range");
      return 0;
    }
    return v;
  }
  // Identifiers and coordinates: signed or unsigned 16 bits, stored as a WORD.
  uint16_t word_expr(const char* what) { return static_cast<uint16_t>(ranged(-32768, 65535, what)); }
  int16_t coordinate(const char* what) { return static_cast<int16_t>(ranged(-32768, 32767, what)); }

  // ---- Statements ----
  // Each takes at least one token, or refuses.
  void statement() {
    const Token& first = peek();
    if (first.is("STRINGTABLE")) {
      next();
      string_table(first.at());
      return;
    }
    Location at = first.at();
    Id name = resource_name();
    if (!ok()) return;
    const Token& type = next();
    if (type.is("ICON")) {
      icon(name, at);
    } else if (type.is("DIALOG")) {
      dialog(name, at);
    } else if (type.kind == Token::Kind::Identifier) {
      refuse(type.at(), "unknown resource type '" + type.text + "'");
    } else {
      unexpected(type, "a resource type (ICON, DIALOG)");
    }
  }

  Id resource_name() {
    const Token& t = peek();
    for (const char* k : kTopKeywords) {
      if (t.is(k)) {
        unexpected(t, "a resource name");
        return {};
      }
    }
    if (t.kind == Token::Kind::String || (t.kind == Token::Kind::Identifier && !builtin_value(t.text))) {
      next();
      return Id::of(upper(t.text));
    }
    return Id::of(word_expr("resource identifier"));
  }

  static std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }

  // The options written after a resource's name replace `defaults` whole: each
  // one sets or clears its attribute over a resource that starts FIXED IMPURE
  // LOADONCALL. `written` tells whether there were any.
  uint16_t memory_flags(uint16_t defaults = kDefaultFlags, bool* written = nullptr) {
    uint16_t flags = 0;
    bool any = false;
    for (;;) {
      const Token& t = peek();
      if (t.is("PRELOAD")) {
        flags |= kPreload;
      } else if (t.is("LOADONCALL")) {
        flags &= ~kPreload;
      } else if (t.is("MOVEABLE")) {
        flags |= kMoveable;
      } else if (t.is("FIXED")) {
        flags &= ~(kMoveable | kDiscardable);
      } else if (t.is("DISCARDABLE")) {
        flags |= kDiscardable | kMoveable;
      } else if (t.is("PURE")) {
        flags |= kPure;
      } else if (t.is("IMPURE")) {
        flags &= ~kPure;
      } else {
        if (written != nullptr) *written = any;
        return any ? flags : defaults;
      }
      any = true;
      next();
    }
  }

  bool add(Id type, Id name, uint16_t flags, std::vector<uint8_t> data, const Location& at) {
    for (const Resource& r : out_) {
      if (r.type == type && r.name == name) {
        refuse(at, "resource " + (name.isNumber ? std::to_string(name.number) : name.name) + " is already defined at " +
                       r.origin.file + ":" + std::to_string(r.origin.line));
        return false;
      }
    }
    out_.push_back(Resource{std::move(type), std::move(name), flags, std::move(data), at});
    return true;
  }

  void icon(const Id& name, const Location& at) {
    bool written = false;
    uint16_t flags = memory_flags(kDefaultFlags, &written);
    // Without options the images are MOVEABLE DISCARDABLE and the group has the defaults.
    uint16_t imageFlags = written ? flags : static_cast<uint16_t>(kMoveable | kDiscardable);
    const Token& fileToken = next();
    if (fileToken.kind != Token::Kind::String && fileToken.kind != Token::Kind::Identifier) {
      unexpected(fileToken, "the icon's file name");
      return;
    }
    const Location where = fileToken.at();
    std::filesystem::path found = find_file(fileToken.text, where.file, options_);
    if (found.empty()) {
      refuse(where, "cannot find icon file '" + fileToken.text + "'");
      return;
    }
    std::string file = read_input(found, where, options_);
    std::vector<uint8_t> bytes(file.begin(), file.end());
    if (read_ != nullptr) read_->push_back(canonical_or_same(found, options_));
    std::string whyNot;
    std::vector<IconImage> images = read_icon_file(bytes, whyNot);
    if (images.empty()) {
      refuse(where, fileToken.text + ": " + whyNot);
      return;
    }
    uint16_t first = nextIconId_;
    for (IconImage& image : images) {
      if (!add(Id::of(kRtIcon), Id::of(nextIconId_++), imageFlags, image.bits, at)) return;
    }
    add(Id::of(kRtGroupIcon), name, flags, write_icon_group(images, first), at);
  }

  void dialog(const Id& name, const Location& at) {
    DialogTemplate d;
    uint16_t flags = memory_flags();
    d.x = coordinate("x");
    if (!ok() || !expect(',', " after the dialog's x")) return;
    d.y = coordinate("y");
    if (!ok() || !expect(',', " after the dialog's y")) return;
    d.cx = coordinate("width");
    if (!ok() || !expect(',', " after the dialog's width")) return;
    d.cy = coordinate("height");
    if (!ok()) return;

    std::optional<uint32_t> style;
    bool caption = false, font = false;
    for (;;) {
      const Token& t = peek();
      if (t.is("STYLE")) {
        next();
        style = dword_expr();
      } else if (t.is("CAPTION")) {
        next();
        d.caption = string_literal("the caption in quotes");
        caption = true;
      } else if (t.is("FONT")) {
        next();
        d.pointSize = word_expr("point size");
        if (!ok() || !expect(',', " after the point size")) return;
        d.faceName = string_literal("the font's face name in quotes");
        font = true;
      } else if (t.is("MENU")) {
        next();
        d.menu = resource_name();
      } else if (t.is("CLASS")) {
        next();
        d.className = string_literal("the dialog class's name in quotes");
      } else {
        break;
      }
      if (!ok()) return;
    }
    d.style = style.value_or(kWsPopup | kWsBorder | kWsSysMenu);
    if (caption) d.style |= kWsCaption;
    if (font) d.style |= kDsSetFont;
    if ((d.style & kDsSetFont) && !font) return refuse(at, "DS_SETFONT without a FONT statement");

    if (!expect_begin("dialog's controls")) return;
    while (!is_end(peek())) {
      if (at_end()) return refuse(at, "dialog without END");
      d.items.push_back(control());
      if (!ok()) return;
      if (d.items.size() > 255) return refuse(at, "a dialog holds at most 255 controls");
    }
    next();
    if (!check_text(d.caption, at) || !check_text(d.faceName, at) || !check_text(d.className, at)) return;
    add(Id::of(kRtDialog), name, flags, write_dialog(d), at);
  }

  bool check_text(const std::string& s, const Location& at) {
    if (s.find('\0') == std::string::npos) return true;
    refuse(at, "text in a dialog cannot hold a zero character");
    return false;
  }

  // A control's text that begins with 0xFF would read as a resource number.
  void check_control_text(const DialogItem& item, const Token& keyword) {
    if (!check_text(item.text, keyword.at())) return;
    if (!item.textOrdinal && !item.text.empty() && static_cast<uint8_t>(item.text[0]) == 0xFF)
      refuse(keyword.at(), "a control's text cannot begin with the byte 0xFF, which marks a resource number");
  }

  struct Shape {
    const char* keyword;
    uint8_t classByte;
    uint32_t style;
  };

  // After a refusal the item is incomplete, and no caller uses it.
  DialogItem control() {
    static const Shape kShapes[] = {
        {"DEFPUSHBUTTON", kButton, 0x01 | kWsTabStop},
        {"PUSHBUTTON", kButton, 0x00 | kWsTabStop},
        {"LTEXT", kStatic, 0x00 | kWsGroup},
        {"CTEXT", kStatic, 0x01 | kWsGroup},
        {"RTEXT", kStatic, 0x02 | kWsGroup},
        {"ICON", kStatic, 0x03},
        {"EDITTEXT", kEdit, 0x00 | kWsBorder | kWsTabStop},
    };
    const Token& keyword = next();
    DialogItem item;
    if (keyword.is("CONTROL")) {
      item.text = string_literal("the control's text in quotes");
      if (!ok() || !expect(',', " after the text")) return item;
      item.id = word_expr("control identifier");
      if (!ok() || !expect(',', " after the identifier")) return item;
      control_class(item);
      if (!ok() || !expect(',', " after the class")) return item;
      item.style = dword_expr() | kWsChild | kWsVisible;
      if (!ok() || !expect(',', " after the style")) return item;
      place(item);
      if (ok()) check_control_text(item, keyword);
      return item;
    }
    const Shape* shape = nullptr;
    for (const Shape& s : kShapes) {
      if (keyword.is(s.keyword)) shape = &s;
    }
    if (shape == nullptr) {
      if (keyword.kind == Token::Kind::Identifier) {
        refuse(keyword.at(), "unknown control statement '" + keyword.text + "'");
      } else {
        unexpected(keyword, "a control statement or END");
      }
      return item;
    }
    item.classByte = shape->classByte;
    item.style = shape->style | kWsChild | kWsVisible;
    bool isIcon = keyword.is("ICON");
    if (isIcon) {
      icon_reference(item);
      if (!ok() || !expect(',', " after the icon")) return item;
    } else if (!keyword.is("EDITTEXT")) {
      item.text = string_literal("the control's text in quotes");
      if (!ok() || !expect(',', " after the text")) return item;
    }
    item.id = word_expr("control identifier");
    if (!ok() || !expect(',', " after the identifier")) return item;
    item.x = coordinate("x");
    if (!ok() || !expect(',', " after x")) return item;
    item.y = coordinate("y");
    if (!ok()) return item;
    // An icon control may leave out its size: it takes the icon's.
    if (isIcon && !peek().is(',')) {
      check_control_text(item, keyword);
      return item;
    }
    if (!expect(',', " after y")) return item;
    item.cx = coordinate("width");
    if (!ok() || !expect(',', " after the width")) return item;
    item.cy = coordinate("height");
    if (!ok()) return item;
    if (accept(',')) {
      item.style |= dword_expr();
      if (!ok()) return item;
    }
    check_control_text(item, keyword);
    return item;
  }

  // The icon of an ICON control: a name, or an integer, which the template holds
  // as a resource number (0xFF and the word).
  void icon_reference(DialogItem& item) {
    const Token& t = peek();
    if (t.kind == Token::Kind::String) {
      next();
      item.text = t.text;
      return;
    }
    Id id = resource_name();
    if (id.isNumber) item.textOrdinal = id.number;
    else item.text = id.name;
  }

  void control_class(DialogItem& item) {
    static const std::pair<const char*, uint8_t> kClasses[] = {
        {"BUTTON", kButton},   {"EDIT", kEdit},           {"STATIC", kStatic},
        {"LISTBOX", kListBox}, {"SCROLLBAR", kScrollBar}, {"COMBOBOX", kComboBox},
    };
    const Token& t = next();
    if (t.kind != Token::Kind::String && t.kind != Token::Kind::Identifier) return unexpected(t, "a control class");
    // A class may be written as a word or in quotes.
    for (const auto& [name, byte] : kClasses) {
      if (is_keyword(t.text, name)) {
        item.classByte = byte;
        return;
      }
    }
    if (t.kind == Token::Kind::Identifier) return refuse(t.at(), "unknown control class '" + t.text + "'");
    if (t.text.empty() || static_cast<uint8_t>(t.text[0]) >= 0x80) return refuse(t.at(), "unusable class name");
    item.className = t.text;
  }

  void place(DialogItem& item) {
    item.x = coordinate("x");
    if (!ok() || !expect(',', " after x")) return;
    item.y = coordinate("y");
    if (!ok() || !expect(',', " after y")) return;
    item.cx = coordinate("width");
    if (!ok() || !expect(',', " after the width")) return;
    item.cy = coordinate("height");
  }

  void string_table(const Location& at) {
    uint16_t flags = memory_flags();
    if (!expect_begin("string table")) return;
    while (!is_end(peek())) {
      if (at_end()) return refuse(at, "STRINGTABLE without END");
      const Token& idToken = peek();
      uint16_t id = word_expr("string identifier");
      if (!ok()) return;
      accept(',');
      std::string text = string_literal("the string in quotes");
      if (!ok()) return;
      Location idAt = idToken.at();
      if (text.size() > 255) return refuse(idAt, "string " + std::to_string(id) + " is longer than 255 characters");
      auto [it, inserted] = strings_.try_emplace(id, text, idAt);
      if (!inserted) {
        return refuse(idAt, "string " + std::to_string(id) + " is already defined at " + it->second.second.file + ":" +
                                std::to_string(it->second.second.line));
      }
      stringFlags_.try_emplace(id / 16 + 1, flags);
    }
    next();
  }

  void finish_strings() {
    std::map<uint16_t, std::array<std::string, 16>> blocks;
    std::map<uint16_t, Location> where;
    for (const auto& [id, entry] : strings_) {
      uint16_t block = static_cast<uint16_t>(id / 16 + 1);
      blocks[block][id % 16] = entry.first;
      where.try_emplace(block, entry.second);
    }
    for (const auto& [block, strings] : blocks) {
      if (!add(Id::of(kRtString), Id::of(block), stringFlags_[block], write_string_block(strings), where[block]))
        return;
    }
  }

  TokenList list_;  // the tokens, and the file names they point to
  const std::vector<Token>& tokens_;
  const std::string scriptName_;
  size_t pos_ = 0;
  mutable Token end_;
  const Options& options_;
  std::vector<std::filesystem::path>* read_;
  Failure& failure_;
  std::vector<Resource> out_;
  uint16_t nextIconId_ = 1;
  std::map<uint16_t, std::pair<std::string, Location>> strings_;
  std::map<uint16_t, uint16_t> stringFlags_;
};

}  // namespace

std::optional<int32_t> builtin_value(const std::string& name) {
  for (const Builtin& b : kBuiltins) {
    if (name == b.name) return b.value;
  }
  return std::nullopt;
}

std::string describe_flags(uint16_t flags) {
  std::string s = flags & kMoveable ? "MOVEABLE" : "FIXED";
  s += flags & kPure ? " PURE" : " IMPURE";
  if (flags & kPreload) s += " PRELOAD";
  if (flags & kDiscardable) s += " DISCARDABLE";
  return s;
}

namespace {

// False, with `failure` set, when the script is refused; reading a file can throw.
bool compile(const std::filesystem::path& script, const Options& options, std::vector<std::filesystem::path>* read,
             std::vector<Resource>& resources, Failure& failure) {
  TokenList tokens;
  if (!preprocess(script, options, read, tokens, failure)) return false;
  Parser parser(std::move(tokens), options, read, script, failure);
  resources = parser.run();
  return !failure.failed;
}

}  // namespace

std::vector<Resource> compile_file(const std::filesystem::path& script, const Options& options,
                                   std::vector<std::filesystem::path>* read) {
  std::vector<Resource> resources;
  Failure failure;
  if (!compile(script, options, read, resources, failure))
    throw Error(failure.at.file, failure.at.line, failure.message);
  return resources;
}

std::optional<std::vector<Resource>> try_compile_file(const std::filesystem::path& script, const Options& options,
                                                      std::string& refusal, std::vector<std::filesystem::path>* read) {
  std::vector<Resource> resources;
  Failure failure;
  try {
    if (compile(script, options, read, resources, failure)) return resources;
  } catch (const Error& e) {
    refusal = e.what();
    return std::nullopt;
  }
  refusal = failure.what();
  return std::nullopt;
}

}  // namespace rc
