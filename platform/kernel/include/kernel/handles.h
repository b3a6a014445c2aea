// Typed handle tables. A handle is a 32-bit value: kind (4 bits), generation
// (12 bits), slot (16 bits). A stale or wrong-kind handle is recognised and
// never followed; freed slots are reused oldest first so a stale handle stays
// stale for a long time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kernel {

enum class HandleKind : uint8_t {
  None = 0,
  Instance,
  Window,
  DC,
  Bitmap,
  Pen,
  Brush,
  Font,
  Region,
  Cursor,
  Icon,
  Resource,
  ResourceData,
};

inline HandleKind handle_kind(uint32_t value) { return static_cast<HandleKind>(value >> 28); }

template <class T>
class HandleTable {
 public:
  // Room for the slots that objects made and deleted on every call cycle through
  // (a freed slot waits until kMinFree others are free), so they allocate nothing.
  explicit HandleTable(HandleKind kind) : kind_(kind) {
    slots_.reserve(2 * kMinFree);
    free_.reserve(4 * kMinFree);
  }

  // Returns the new handle, or 0 when the table is full.
  uint32_t add(std::unique_ptr<T> object) {
    uint32_t index;
    const size_t free_count = free_.size() - free_head_;
    if (free_count > 0 && (slots_.size() >= kMaxSlots || free_count > kMinFree)) {
      index = free_[free_head_++];
      // The queue lives in one vector: its taken front is dropped in place once it
      // is the larger half, so handles that come and go allocate nothing.
      if (free_head_ == free_.size()) {
        free_.clear();
        free_head_ = 0;
      } else if (free_head_ > free_.size() / 2) {
        free_.erase(free_.begin(), free_.begin() + static_cast<std::ptrdiff_t>(free_head_));
        free_head_ = 0;
      }
    } else if (slots_.size() < kMaxSlots) {
      index = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back();
    } else {
      return 0;
    }
    Slot& slot = slots_[index];
    slot.object = std::move(object);
    ++live_;
    return encode(index, slot.generation);
  }

  T* get(uint32_t handle) const {
    if (handle_kind(handle) != kind_) return nullptr;
    uint32_t index = (handle & 0xFFFF) - 1;
    if (index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[index];
    if (!slot.object || slot.generation != ((handle >> 16) & 0xFFF)) return nullptr;
    return slot.object.get();
  }

  // Destroys the object; the handle and every copy of it are void from now on.
  std::unique_ptr<T> remove(uint32_t handle) {
    if (!get(handle)) return nullptr;
    uint32_t index = (handle & 0xFFFF) - 1;
    Slot& slot = slots_[index];
    std::unique_ptr<T> object = std::move(slot.object);
    slot.generation = (slot.generation % 0xFFF) + 1;
    free_.push_back(index);
    --live_;
    return object;
  }

  size_t live() const { return live_; }

  template <class F>
  void for_each(F&& f) const {
    for (uint32_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].object) f(encode(i, slots_[i].generation), *slots_[i].object);
  }

 private:
  static constexpr uint32_t kMaxSlots = 0xFFFF;
  static constexpr size_t kMinFree = 64;

  struct Slot {
    std::unique_ptr<T> object;
    uint32_t generation = 1;
  };

  uint32_t encode(uint32_t index, uint32_t generation) const {
    return (static_cast<uint32_t>(kind_) << 28) | ((generation & 0xFFF) << 16) | (index + 1);
  }

  HandleKind kind_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;  // oldest first from free_head_ on
  size_t free_head_ = 0;
  size_t live_ = 0;
};

// Handle values travel in the API as pointers.
template <class H>
inline uint32_t handle_value(H handle) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}
template <class H>
inline H make_handle(uint32_t value) {
  return reinterpret_cast<H>(static_cast<uintptr_t>(value));
}

}  // namespace kernel
