// The cursor: ShowCursor (USER.71), LoadCursor (USER.173), SetCursor (USER.69).
#include <memory>

#include "kernel/trace.h"
#include "user_private.h"

namespace user {
namespace {

// A cursor is no more than its identifier here; what matters is that its handle can be looked up.
struct CursorObject {
  WORD id = 0;
};

kernel::HandleTable<CursorObject>& cursors() {
  static kernel::HandleTable<CursorObject> table(kernel::HandleKind::Cursor);
  return table;
}

}  // namespace
}  // namespace user

using namespace user;

// ---- ShowCursor (USER.71) -----------------------------------------------------------------------
MORVELANT_API int16_t ShowCursor(BOOL show) {
  // The cursor shows while the count is 0 or more, so calls nest. Two hides take it from 0 to -2,
  // and two shows are needed to bring it back.
  State& s = state();
  int before = s.cursor_count;
  s.cursor_count += show ? 1 : -1;
  // Held within 16 bits so that the returned value cannot wrap and change sign.
  if (s.cursor_count > 32767) s.cursor_count = 32767;
  if (s.cursor_count < -32768) s.cursor_count = -32768;
  // The host hears only of a change of sign: 0 to -1 hides the cursor, -1 to -2 makes no call.
  if ((before >= 0) != (s.cursor_count >= 0)) current_host().set_cursor_visible(s.cursor_count >= 0);
  return static_cast<int16_t>(s.cursor_count);
}

// ---- LoadCursor (USER.173) ----------------------------------------------------------------------
// The stock cursors (IDC_ARROW and friends) are shared handles that live for the
// whole run; the module has no cursor resources.
MORVELANT_API HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR name) {
  if (!hInstance && IS_INTRESOURCE(name)) {
    WORD id = static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
    if ((id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32645)) {
      static HCURSOR stock[2][6] = {};
      // A reference into the table, so the handle made on the first load is stored and returned
      // again later. 32642 uses stock[1][2].
      HCURSOR& slot = id < 32640 ? stock[0][id - 32512] : stock[1][id - 32640];
      if (!slot) {
        auto object = std::make_unique<CursorObject>();
        object->id = id;
        slot = kernel::make_handle<HCURSOR>(cursors().add(std::move(object)));
      }
      return slot;
    }
  }
  kernel::warn("user", "LoadCursor: no such cursor");
  return nullptr;
}

// ---- SetCursor (USER.69) ------------------------------------------------------------------------
MORVELANT_API HCURSOR SetCursor(HCURSOR cursor) {
  State& s = state();
  HCURSOR old = s.cursor;
  // An unknown handle leaves the current cursor in place. Null passes the test and is stored.
  if (cursor && !cursors().get(kernel::handle_value(cursor))) {
    kernel::warn("user", "SetCursor: %p is no cursor", static_cast<void*>(cursor));
    return old;
  }
  s.cursor = cursor;
  return old;
}
