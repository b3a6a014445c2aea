// GetCurrentTime and GetTickCount: the host's milliseconds, wrapping at 2^32.
#include "host/host.h"
#include "win_kernel.h"

// ---- GetCurrentTime (USER.15) -------------------------------------------------------------------
DWORD GetCurrentTime(void) { return host::current().ticks(); }

// ---- GetTickCount (USER.13) ---------------------------------------------------------------------
DWORD GetTickCount(void) { return host::current().ticks(); }
