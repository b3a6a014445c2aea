// MakeProcInstance and FreeProcInstance. Without segments there is no thunk to
// build: a procedure instance is the procedure itself, counted so that freeing
// one that was never made shows up.
#include <map>

#include "kernel/task.h"
#include "kernel/trace.h"
#include "win_kernel.h"

namespace {

std::map<FARPROC, unsigned>& made() {
  static std::map<FARPROC, unsigned> instances;
  return instances;
}

}  // namespace

// ---- MakeProcInstance (KERNEL.51) ---------------------------------------------------------------
FARPROC MakeProcInstance(FARPROC procedure, HINSTANCE hInstance) {
  if (procedure == nullptr) {
    kernel::warn("kernel", "MakeProcInstance: no procedure");
    return nullptr;
  }
  if (hInstance != nullptr && !kernel::is_instance(hInstance))
    kernel::warn("kernel", "MakeProcInstance: %p is not an instance handle", static_cast<void*>(hInstance));
  ++made()[procedure];
  return procedure;
}

// ---- FreeProcInstance (KERNEL.52) ---------------------------------------------------------------
void FreeProcInstance(FARPROC procInstance) {
  auto it = made().find(procInstance);
  if (it == made().end()) {
    kernel::warn("kernel", "FreeProcInstance: %p is no procedure instance", reinterpret_cast<void*>(procInstance));
    return;
  }
  if (--it->second == 0) made().erase(it);
}
