// Message parameters that do not fit: pointers in a 32-bit LPARAM, handles in a
// 16-bit WPARAM, procedures in a 32-bit LONG.
#include <sys/mman.h>

#include <cstring>
#include <vector>

#include "kernel/trace.h"
#include "user_private.h"

namespace user {

namespace {

// ---- The low arena -------------------------------------------------------------------
// One block below 2 GB, handed out as a stack: copies live for the length of a
// send, and sends nest.
constexpr size_t kArenaSize = 4u << 20;
constexpr uintptr_t kLowLimit = uintptr_t{1} << 31;

struct Arena {
  uint8_t* base = nullptr;
  size_t top = 0;
  std::vector<std::pair<size_t, bool>> blocks;  // start offset, still in use
  bool failed = false;
};

Arena& arena() {
  static Arena a;
  if (!a.base && !a.failed) {
    void* p = MAP_FAILED;
#ifdef MAP_32BIT
    p = mmap(nullptr, kArenaSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
#endif
    if (p == MAP_FAILED || reinterpret_cast<uintptr_t>(p) + kArenaSize > kLowLimit) {
      if (p != MAP_FAILED) munmap(p, kArenaSize);
      p = mmap(reinterpret_cast<void*>(uintptr_t{0x40000000}), kArenaSize, PROT_READ | PROT_WRITE,
               MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p != MAP_FAILED && reinterpret_cast<uintptr_t>(p) + kArenaSize > kLowLimit) {
        munmap(p, kArenaSize);
        p = MAP_FAILED;
      }
    }
    if (p == MAP_FAILED) {
      a.failed = true;
      kernel::warn("user", "no memory below 2 GB for message parameters; pointers in messages are null");
    } else {
      a.base = static_cast<uint8_t*>(p);
    }
  }
  return a;
}

void* arena_take(size_t size) {
  Arena& a = arena();
  if (!a.base) return nullptr;
  size_t start = (a.top + 15) & ~size_t{15};
  if (start + size + 1 > kArenaSize) {
    kernel::warn("user", "message parameters nest too deep (%zu bytes)", size);
    return nullptr;
  }
  a.blocks.emplace_back(start, true);
  a.top = start + size + 1;  // one spare byte: a zero after every copy
  a.base[start + size] = 0;
  return a.base + start;
}

void arena_give_back(void* p) {
  Arena& a = arena();
  if (!p || !a.base) return;
  size_t offset = static_cast<size_t>(static_cast<uint8_t*>(p) - a.base);
  for (auto it = a.blocks.rbegin(); it != a.blocks.rend(); ++it)
    if (it->first == offset) {
      it->second = false;
      break;
    }
  while (!a.blocks.empty() && !a.blocks.back().second) {
    a.top = a.blocks.back().first;
    a.blocks.pop_back();
  }
  if (a.blocks.empty()) a.top = 0;
}

// ---- Slots ---------------------------------------------------------------------------------
// Grows to the highest slot a window has used: a table for every possible word
// would be half a megabyte of zeros in every process.
std::vector<HWND>& slots() {
  static std::vector<HWND> s;
  return s;
}

// ---- Procedure tokens ------------------------------------------------------------------------
constexpr uint32_t kTokenTag = 0x7E000000u;
constexpr uint32_t kTokenMask = 0x00FFFFFFu;

std::vector<void*>& procedures() {
  static std::vector<void*> p;
  return p;
}

}  // namespace

LowCopy::LowCopy(const void* data, size_t size) {
  data_ = arena_take(size);
  if (data_ && data && size) std::memcpy(data_, data, size);
}

LowCopy::LowCopy(size_t size) {
  data_ = arena_take(size);
  if (data_) std::memset(data_, 0, size);
}

LowCopy::~LowCopy() { arena_give_back(data_); }

LPARAM LowCopy::lparam() const { return static_cast<LPARAM>(reinterpret_cast<uintptr_t>(data_)); }

WORD word_from_hwnd(HWND hwnd) { return LOWORD(kernel::handle_value(hwnd)); }

HWND hwnd_from_word(WORD word) {
  const auto& s = slots();
  HWND h = word < s.size() ? s[word] : nullptr;
  return window(h) ? h : nullptr;
}

void slot_add(HWND hwnd) {
  auto& s = slots();
  const WORD word = word_from_hwnd(hwnd);
  if (word >= s.size()) s.resize(size_t{word} + 1, nullptr);
  s[word] = hwnd;
}

void slot_remove(HWND hwnd) {
  auto& s = slots();
  const WORD word = word_from_hwnd(hwnd);
  if (word < s.size() && s[word] == hwnd) s[word] = nullptr;
}

LONG procedure_token(void* procedure) {
  if (!procedure) return 0;
  auto& p = procedures();
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i] == procedure) return static_cast<LONG>(kTokenTag | static_cast<uint32_t>(i + 1));
  if (p.size() >= kTokenMask) return 0;
  p.push_back(procedure);
  return static_cast<LONG>(kTokenTag | static_cast<uint32_t>(p.size()));
}

void* procedure_from_token(LONG token) {
  uint32_t v = static_cast<uint32_t>(token);
  if ((v & ~kTokenMask) != kTokenTag) return nullptr;
  uint32_t index = v & kTokenMask;
  auto& p = procedures();
  if (index == 0 || index > p.size()) return nullptr;
  return p[index - 1];
}

}  // namespace user
