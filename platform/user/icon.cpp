// Icons: LoadIcon (USER.174) and DrawIcon (USER.84).
//
//   LoadIcon(instance, name)
//     FindResource(RT_GROUP_ICON)        the directory of the icon's images
//     best_icon_in_group                 nearest to 32 x 32, then the most colours
//     FindResource(RT_ICON)              one DIB: header, colours, XOR bits, AND mask
//     decode_icon_image                  -> ARGB, transparent where the mask is set
//   DrawIcon -> gdi::draw_image
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "gdi/helpers.h"
#include "kernel/handles.h"
#include "kernel/trace.h"
#include "dialog_private.h"

namespace user::dialog {

namespace {

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p) { return le16(p) | (static_cast<uint32_t>(le16(p + 2)) << 16); }

struct Icon {
  IconImage image;
};

kernel::HandleTable<Icon>& icons() {
  static auto& table = *new kernel::HandleTable<Icon>(kernel::HandleKind::Icon);
  return table;
}

HICON add_icon(IconImage image) {
  auto icon = std::make_unique<Icon>();
  icon->image = std::move(image);
  return kernel::make_handle<HICON>(icons().add(std::move(icon)));
}

// The stock application icon: a window with a caption, drawn here because no
// resource holds it.
IconImage application_icon() {
  IconImage img;
  img.width = img.height = 32;
  img.argb.assign(32 * 32, 0);
  for (int y = 3; y < 29; ++y)
    for (int x = 2; x < 30; ++x) {
      bool edge = x == 2 || x == 29 || y == 3 || y == 28;
      uint32_t c = edge ? 0xFF000000u : y < 9 ? 0xFF000080u : 0xFFFFFFFFu;
      img.argb[static_cast<size_t>(y) * 32 + x] = c;
    }
  return img;
}

// The message boxes' icons, drawn on a 32 x 32 grid: a red disc with a white
// cross for a stop, a yellow disc with a black "!" for a warning, each with a
// black rim.
IconImage system_icon(bool hand) {
  IconImage img;
  img.width = img.height = 32;
  img.argb.assign(32 * 32, 0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const int dx = 2 * x - 31, dy = 2 * y - 31;  // twice the distance from the centre
      const int d2 = dx * dx + dy * dy;
      if (d2 > 30 * 30) continue;
      uint32_t c = d2 > 27 * 27 ? 0xFF000000u : hand ? 0xFFFF0000u : 0xFFFFFF00u;
      if (hand) {
        const bool cross = std::abs(dx - dy) <= 4 || std::abs(dx + dy) <= 4;
        if (cross && std::abs(dx) <= 15 && std::abs(dy) <= 15) c = 0xFFFFFFFFu;
      } else {
        const bool bar = std::abs(dx) <= 3 && y >= 6 && y <= 19;
        const bool dot = std::abs(dx) <= 3 && y >= 23 && y <= 25;
        if (bar || dot) c = 0xFF000000u;
      }
      img.argb[static_cast<size_t>(y) * 32 + static_cast<size_t>(x)] = c;
    }
  return img;
}

std::string resource_key(LPCSTR name) {
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(static_cast<unsigned>(reinterpret_cast<uintptr_t>(name)));
  std::string s(name);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

const uint8_t* lock_resource(HINSTANCE instance, LPCSTR name, LPCSTR type, size_t* size) {
  HRSRC found = FindResource(instance, name, type);
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(instance, found);
  if (!loaded) return nullptr;
  *size = SizeofResource(instance, found);
  // Resources stay in memory for the life of the program; the lock is never given back.
  return static_cast<const uint8_t*>(LockResource(loaded));
}

}  // namespace

std::optional<IconImage> decode_icon_image(const uint8_t* data, size_t size) {
  if (!data || size < 40) return std::nullopt;
  uint32_t header = le32(data);
  if (header < 40 || header > size) return std::nullopt;
  int32_t width = static_cast<int32_t>(le32(data + 4));
  int32_t height2 = static_cast<int32_t>(le32(data + 8));
  uint16_t planes = le16(data + 12);
  uint16_t bits = le16(data + 14);
  uint32_t compression = le32(data + 16);
  uint32_t used = le32(data + 32);
  if (width <= 0 || width > 256 || height2 <= 0 || height2 % 2 != 0 || height2 > 512 || planes != 1 || compression != 0)
    return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
  const int height = height2 / 2;
  size_t colours = bits <= 8 ? (used ? used : (1u << bits)) : 0;
  if (colours > 256) return std::nullopt;
  size_t palette_at = header;
  size_t xor_at = palette_at + colours * 4;
  size_t xor_stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  size_t and_stride = ((static_cast<size_t>(width) + 31) / 32) * 4;
  size_t and_at = xor_at + xor_stride * height;
  if (and_at + and_stride * height > size) return std::nullopt;

  IconImage img;
  img.width = width;
  img.height = height;
  img.argb.assign(static_cast<size_t>(width) * height, 0);
  for (int row = 0; row < height; ++row) {
    // Rows are stored bottom-up.
    const uint8_t* xr = data + xor_at + xor_stride * (height - 1 - row);
    const uint8_t* ar = data + and_at + and_stride * (height - 1 - row);
    for (int x = 0; x < width; ++x) {
      uint32_t rgb = 0;
      if (bits <= 8) {
        unsigned index;
        if (bits == 1) index = (xr[x >> 3] >> (7 - (x & 7))) & 1;
        else if (bits == 4) index = (x & 1) ? (xr[x >> 1] & 0x0F) : (xr[x >> 1] >> 4);
        else index = xr[x];
        if (index < colours) {
          const uint8_t* q = data + palette_at + index * 4;  // blue, green, red, reserved
          rgb = (static_cast<uint32_t>(q[2]) << 16) | (static_cast<uint32_t>(q[1]) << 8) | q[0];
        }
      } else {
        const uint8_t* p = xr + static_cast<size_t>(x) * (bits / 8);
        rgb = (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[0];
      }
      bool transparent = (ar[x >> 3] >> (7 - (x & 7))) & 1;
      // A set mask bit with a non-black colour would invert the screen; ARGB
      // cannot say that, and such pixels are drawn as transparent.
      img.argb[static_cast<size_t>(row) * width + x] = transparent ? 0u : (0xFF000000u | rgb);
    }
  }
  return img;
}

uint16_t best_icon_in_group(const uint8_t* data, size_t size, int width, int height) {
  if (!data || size < 6 || le16(data) != 0 || le16(data + 2) != 1) return 0;
  unsigned count = le16(data + 4);
  uint16_t best = 0;
  long best_score = 0;
  for (unsigned i = 0; i < count; ++i) {
    size_t at = 6 + static_cast<size_t>(i) * 14;
    if (at + 14 > size) break;
    const uint8_t* e = data + at;
    int w = e[0] ? e[0] : 256;
    int h = e[1] ? e[1] : 256;
    int bits = le16(e + 6);
    if (bits == 0) bits = e[2] == 0 ? 8 : e[2] <= 2 ? 1 : e[2] <= 16 ? 4 : 8;
    uint16_t id = le16(e + 12);
    long score = (std::abs(w - width) + std::abs(h - height)) * 1000L - bits;
    if (best == 0 || score < best_score) {
      best = id;
      best_score = score;
    }
  }
  return best;
}

bool icon_size(HICON icon, int* width, int* height) {
  Icon* i = icons().get(kernel::handle_value(icon));
  if (!i) return false;
  if (width) *width = i->image.width;
  if (height) *height = i->image.height;
  return true;
}

}  // namespace user::dialog

using namespace user::dialog;

MORVELANT_API HICON LoadIcon(HINSTANCE hInstance, LPCSTR name) {
  if (!name) {
    kernel::warn("user", "LoadIcon: no name");
    return nullptr;
  }
  // The same icon loaded twice is the same handle, as the original shares it.
  static auto& loaded = *new std::map<std::tuple<uint32_t, std::string>, HICON>;
  auto key = std::make_tuple(kernel::handle_value(hInstance), resource_key(name));
  auto it = loaded.find(key);
  if (it != loaded.end() && icons().get(kernel::handle_value(it->second))) return it->second;

  HICON icon = nullptr;
  if (!hInstance && IS_INTRESOURCE(name) && name == IDI_APPLICATION) {
    icon = add_icon(application_icon());
  } else if (!hInstance && IS_INTRESOURCE(name) && (name == IDI_HAND || name == IDI_EXCLAMATION)) {
    icon = add_icon(system_icon(name == IDI_HAND));
  } else {
    size_t group_size = 0;
    const uint8_t* group = lock_resource(hInstance, name, RT_GROUP_ICON, &group_size);
    uint16_t id = group ? best_icon_in_group(group, group_size, 32, 32) : 0;
    size_t image_size = 0;
    const uint8_t* image = id ? lock_resource(hInstance, MAKEINTRESOURCE(id), RT_ICON, &image_size) : nullptr;
    std::optional<IconImage> decoded = image ? decode_icon_image(image, image_size) : std::nullopt;
    if (!decoded) {
      kernel::warn("user", "LoadIcon: no usable icon %s", resource_key(name).c_str());
      return nullptr;
    }
    icon = add_icon(std::move(*decoded));
  }
  if (icon) loaded[key] = icon;
  return icon;
}

MORVELANT_API BOOL DrawIcon(HDC hdc, int16_t x, int16_t y, HICON icon) {
  Icon* i = icons().get(kernel::handle_value(icon));
  if (!i) {
    kernel::warn("user", "DrawIcon: 0x%08x is not an icon", kernel::handle_value(icon));
    return FALSE;
  }
  return gdi::draw_image(hdc, x, y, i->image.width, i->image.height, i->image.argb.data()) ? TRUE : FALSE;
}
