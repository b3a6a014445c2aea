// FindResource, LoadResource, LockResource, UnlockResource, FreeResource,
// SizeofResource and LoadString over the registry that the resource compiler's
// generated code fills before main().
#include "kernel/resources.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "kernel/handles.h"
#include "kernel/task.h"
#include "kernel/trace.h"
#include "win_kernel.h"

namespace kernel {
namespace {

// A resource type or name in one comparable form: integers as "#<number>", the
// same text "#123" spells, and strings upper-cased because names match without case.
std::string canonical_id(LPCSTR id) {
  if (IS_INTRESOURCE(id)) return "#" + std::to_string(static_cast<unsigned>(reinterpret_cast<uintptr_t>(id)));
  std::string text(id);
  if (text.size() > 1 && text[0] == '#' && text.size() <= 6 &&
      text.find_first_not_of("0123456789", 1) == std::string::npos) {
    unsigned long number = std::stoul(text.substr(1));
    if (number <= 0xFFFF) return "#" + std::to_string(number);
  }
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string describe(LPCSTR id) {
  if (id == nullptr) return "(null)";
  if (IS_INTRESOURCE(id)) return std::to_string(static_cast<unsigned>(reinterpret_cast<uintptr_t>(id)));
  return std::string("\"") + id + "\"";
}

struct Resource {
  const void* data = nullptr;
  size_t size = 0;
  uint32_t hrsrc = 0;   // one HRSRC per resource, made by the first FindResource
  uint32_t loaded = 0;  // the HGLOBAL while loaded
  unsigned usage = 0;   // LoadResource count not yet freed
  unsigned locks = 0;
};

struct FoundRef {
  Resource* resource;
};
struct LoadedRef {
  Resource* resource;
};

// Function-local statics: the generated code registers from other translation
// units' static initialisers, whose order against ours is unknown.
std::map<std::pair<std::string, std::string>, std::unique_ptr<Resource>>& registry() {
  static std::map<std::pair<std::string, std::string>, std::unique_ptr<Resource>> resources;
  return resources;
}
HandleTable<FoundRef>& found_handles() {
  static HandleTable<FoundRef> table(HandleKind::Resource);
  return table;
}
HandleTable<LoadedRef>& loaded_handles() {
  static HandleTable<LoadedRef> table(HandleKind::ResourceData);
  return table;
}

bool instance_ok(HINSTANCE instance, const char* call) {
  if (instance == nullptr || is_instance(instance)) return true;
  warn("kernel", "%s: 0x%08x is not an instance handle", call, handle_value(instance));
  return false;
}

Resource* find(LPCSTR type, LPCSTR name) {
  auto it = registry().find({canonical_id(type), canonical_id(name)});
  return it == registry().end() ? nullptr : it->second.get();
}

Resource* found(HRSRC handle, const char* call) {
  FoundRef* ref = found_handles().get(handle_value(handle));
  if (!ref) warn("kernel", "%s: 0x%08x is not a resource handle", call, handle_value(handle));
  return ref ? ref->resource : nullptr;
}

Resource* loaded(HGLOBAL handle, const char* call) {
  LoadedRef* ref = loaded_handles().get(handle_value(handle));
  if (!ref) warn("kernel", "%s: 0x%08x is not a loaded resource", call, handle_value(handle));
  return ref ? ref->resource : nullptr;
}

}  // namespace

void add_resource(LPCSTR type, LPCSTR name, const void* data, size_t size) {
  if (type == nullptr || name == nullptr || (data == nullptr && size != 0)) {
    warn("kernel", "add_resource: type %s, name %s: no type, name or data", describe(type).c_str(),
         describe(name).c_str());
    return;
  }
  auto resource = std::make_unique<Resource>();
  resource->data = data;
  resource->size = size;
  auto [it, added] = registry().try_emplace({canonical_id(type), canonical_id(name)}, std::move(resource));
  if (!added)
    warn("kernel", "add_resource: type %s, name %s registered twice; the first one stays", describe(type).c_str(),
         describe(name).c_str());
}

}  // namespace kernel

using namespace kernel;

// ---- FindResource (KERNEL.60) -------------------------------------------------------------------
HRSRC FindResource(HINSTANCE hInstance, LPCSTR name, LPCSTR type) {
  if (!instance_ok(hInstance, "FindResource")) return nullptr;
  if (name == nullptr || type == nullptr) {
    warn("kernel", "FindResource: no name or type");
    return nullptr;
  }
  Resource* resource = find(type, name);
  if (!resource) return nullptr;
  if (!found_handles().get(resource->hrsrc)) {
    resource->hrsrc = found_handles().add(std::make_unique<FoundRef>(FoundRef{resource}));
    if (resource->hrsrc == 0) fatal("kernel", "FindResource: resource handle table full");
  }
  return make_handle<HRSRC>(resource->hrsrc);
}

// ---- LoadResource (KERNEL.61) -------------------------------------------------------------------
HGLOBAL LoadResource(HINSTANCE hInstance, HRSRC hResource) {
  if (!instance_ok(hInstance, "LoadResource")) return nullptr;
  Resource* resource = found(hResource, "LoadResource");
  if (!resource) return nullptr;
  // As on the original: loading a loaded resource gives the same handle and counts one more use.
  if (!loaded_handles().get(resource->loaded)) {
    resource->loaded = loaded_handles().add(std::make_unique<LoadedRef>(LoadedRef{resource}));
    if (resource->loaded == 0) return nullptr;
    resource->usage = 0;
    resource->locks = 0;
  }
  ++resource->usage;
  return make_handle<HGLOBAL>(resource->loaded);
}

// ---- LockResource (KERNEL.62) -------------------------------------------------------------------
const void* LockResource(HGLOBAL hLoaded) {
  Resource* resource = loaded(hLoaded, "LockResource");
  if (!resource) return nullptr;
  ++resource->locks;
  // A registered resource of no bytes still locks to a pointer that is not null.
  static const char kEmpty = 0;
  return resource->data ? resource->data : &kEmpty;
}

// ---- UnlockResource (GlobalUnlock, KERNEL.19) ---------------------------------------------------
BOOL UnlockResource(HGLOBAL hLoaded) {
  Resource* resource = loaded(hLoaded, "UnlockResource");
  if (!resource) return FALSE;
  if (resource->locks == 0) {
    warn("kernel", "UnlockResource: 0x%08x is not locked", handle_value(hLoaded));
    return FALSE;
  }
  // Like GlobalUnlock: TRUE while other locks remain.
  return --resource->locks > 0 ? TRUE : FALSE;
}

// ---- FreeResource (KERNEL.63) -------------------------------------------------------------------
BOOL FreeResource(HGLOBAL hLoaded) {
  Resource* resource = loaded(hLoaded, "FreeResource");
  // The original reports success with FALSE and a handle it could not free with TRUE.
  if (!resource) return TRUE;
  if (--resource->usage == 0) {
    loaded_handles().remove(resource->loaded);
    resource->loaded = 0;
    resource->locks = 0;
  }
  return FALSE;
}

// ---- SizeofResource (KERNEL.65) -----------------------------------------------------------------
DWORD SizeofResource(HINSTANCE hInstance, HRSRC hResource) {
  if (!instance_ok(hInstance, "SizeofResource")) return 0;
  Resource* resource = found(hResource, "SizeofResource");
  if (!resource) return 0;
  return resource->size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(resource->size);
}

// ---- LoadString (USER.176) ----------------------------------------------------------------------
int LoadString(HINSTANCE hInstance, UINT id, LPSTR buffer, int cchBuffer) {
  if (buffer == nullptr || cchBuffer <= 0) return 0;
  buffer[0] = '\0';
  if (!instance_ok(hInstance, "LoadString")) return 0;
  // Strings come in blocks of 16; block n + 1 holds ids 16n to 16n + 15, each
  // entry a length byte and that many characters.
  Resource* block = find(RT_STRING, MAKEINTRESOURCE((id >> 4) + 1));
  if (!block) return 0;
  const auto* bytes = static_cast<const unsigned char*>(block->data);
  size_t pos = 0;
  for (unsigned entry = 0; entry < (id & 15u); ++entry) {
    if (pos >= block->size) return 0;
    pos += 1 + bytes[pos];
  }
  if (pos >= block->size) return 0;
  size_t length = bytes[pos];
  if (pos + 1 + length > block->size) {
    warn("kernel", "LoadString: string %u runs past the end of its block", id);
    length = block->size - pos - 1;
  }
  size_t copied = length < static_cast<size_t>(cchBuffer - 1) ? length : static_cast<size_t>(cchBuffer - 1);
  std::memcpy(buffer, bytes + pos + 1, copied);
  buffer[copied] = '\0';
  return static_cast<int>(copied);
}
