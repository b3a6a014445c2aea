// Window classes: RegisterClass (USER.57), UnregisterClass (USER.403).
#include <algorithm>
#include <cctype>
#include <cstring>

#include "kernel/trace.h"
#include "user_private.h"

namespace user {

namespace {

// Ignores case. The length test lets the loop index both strings safely, and the casts are needed
// because tolower is undefined for negative char values.
bool same_name(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

// Takes a name or an atom and returns null when nothing matches. The list holds pointers, so the
// result stays valid while other classes are added, until this class is unregistered.
WindowClass* find_class(LPCSTR name) {
  if (!name) return nullptr;
  for (auto& c : state().classes) {
    // An atom is a small number in pointer form and must be compared as one; reading it as a
    // string would fault.
    if (IS_INTRESOURCE(name) ? c->atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name))
                             : same_name(c->name, name))
      return c.get();
  }
  return nullptr;
}

bool class_exists(LPCSTR name) { return find_class(name) != nullptr; }

}  // namespace user

using namespace user;

MORVELANT_API ATOM RegisterClass(const WNDCLASS* windowClass) {
  if (!windowClass || !windowClass->lpfnWndProc || !windowClass->lpszClassName ||
      IS_INTRESOURCE(windowClass->lpszClassName) || !*windowClass->lpszClassName) {
    kernel::warn("user", "RegisterClass: no class record, procedure or name");
    return 0;
  }
  if (windowClass->cbClsExtra < 0 || windowClass->cbWndExtra < 0) {
    kernel::warn("user", "RegisterClass: negative extra bytes for \"%s\"", windowClass->lpszClassName);
    return 0;
  }
  if (find_class(windowClass->lpszClassName)) {
    kernel::warn("user", "RegisterClass: \"%s\" is registered already", windowClass->lpszClassName);
    return 0;
  }
  State& s = state();
  auto c = std::make_unique<WindowClass>();
  c->name = windowClass->lpszClassName;
  c->wc = *windowClass;
  // The copied record still points at the caller's string, which may not outlive the call, so it
  // is turned to our own copy.
  c->wc.lpszClassName = c->name.c_str();
  c->wc.lpszMenuName = nullptr;
  c->extra.assign(static_cast<size_t>(windowClass->cbClsExtra), 0);
  c->atom = s.next_atom++;
  // 0 is the failure result, so a counter that wraps restarts at 0xC000.
  if (s.next_atom == 0) s.next_atom = 0xC000;
  // Read before the move, which leaves c empty.
  ATOM atom = c->atom;
  s.classes.push_back(std::move(c));
  return atom;
}

MORVELANT_API BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
  WindowClass* c = find_class(className);
  if (!c) return FALSE;
  // Windows keep a pointer to their class, so it may go only after the last of them.
  if (c->windows > 0) {
    kernel::warn("user", "UnregisterClass: \"%s\" still has %zu windows", c->name.c_str(), c->windows);
    return FALSE;
  }
  auto& classes = state().classes;
  classes.erase(std::find_if(classes.begin(), classes.end(), [&](auto& p) { return p.get() == c; }));
  return TRUE;
}
