/*
 * Puts a counting step in front of the program's heap: operator new, and malloc and its relatives
 * outside AddressSanitizer builds, call note() and then go to the real allocator. start() zeroes
 * the count and switches it on; stop() switches it off and hands the total back, and both layers
 * share that one flag and count. Releases are not counted. Since operator new itself calls
 * std::malloc, it switches the flag off around that call.
 */
#include "alloc_counter.h"

#include <cstdlib>
#include <new>

namespace {

// One thread draws; a plain flag is read inside every allocation, so no locks.
bool g_on = false;
uint64_t g_count = 0;

inline void note() {
  if (g_on) ++g_count;
}

}  // namespace

namespace alloc_counter {

void start() {
  g_count = 0;
  g_on = true;
}

uint64_t stop() {
  g_on = false;
  return g_count;
}

}  // namespace alloc_counter

#if defined(__SANITIZE_ADDRESS__)
#define COUNT_MALLOC 0
#else
#define COUNT_MALLOC 1
#endif

bool alloc_counter::counts_malloc() { return COUNT_MALLOC; }

#if COUNT_MALLOC
// glibc's own entry points: the replacements below count, then pass on.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
  note();
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  note();
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  note();
  return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
  note();
  return __libc_memalign(alignment, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
  note();
  return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
  note();
  void* p = __libc_memalign(alignment, n);
  // Failure is reported through the return value, and *out is written only on success.
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
void free(void* p) { __libc_free(p); }
}
#endif

// operator new counts on its own, and under COUNT_MALLOC its malloc is not counted twice.
namespace {
void* counted_new(size_t n) {
  const bool was = g_on;
  note();
  g_on = false;
  // new of zero bytes must still give a pointer, while malloc(0) may give null, which would be
  // taken for failure here; so it asks for one byte.
  void* p = std::malloc(n ? n : 1);
  // Put back before the null test, so that a throw does not leave counting switched off.
  g_on = was;
  if (!p) throw std::bad_alloc();
  return p;
}
void* counted_new_aligned(size_t n, std::align_val_t a) {
  const bool was = g_on;
  note();
  g_on = false;
  // The size is rounded up to a multiple of the alignment, as aligned_alloc asks: 20 bytes at 16
  // become (20 + 15) / 16 * 16 = 32.
  void* p = std::aligned_alloc(static_cast<size_t>(a),
                               (n + static_cast<size_t>(a) - 1) / static_cast<size_t>(a) * static_cast<size_t>(a));
  g_on = was;
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

void* operator new(size_t n) { return counted_new(n); }
void* operator new[](size_t n) { return counted_new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  // A throw leaving a noexcept function would end the program, so failure becomes null here.
  try {
    return counted_new(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  try {
    return counted_new(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(size_t n, std::align_val_t a) { return counted_new_aligned(n, a); }
void* operator new[](size_t n, std::align_val_t a) { return counted_new_aligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
