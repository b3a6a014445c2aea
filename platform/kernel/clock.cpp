// GetCurrentTime and GetTickCount: the host's milliseconds, wrapping at 2^32.
#include "host/host.h"
#include "win_kernel.h"

DWORD GetCurrentTime(void) { return host::current().ticks(); }

DWORD GetTickCount(void) { return host::current().ticks(); }
