/*
 * Holds the polygon walkers' shared working storage, each set built on first use.
 */
#include "scan.h"

#include "scan_wide.h"

namespace gdi::scan {

namespace detail {

Scratch& scratch() {
  static Scratch s;
  return s;
}

}  // namespace detail

#if defined(RASTER_WIDE_STORES)
wide::Lanes& wide::lanes() {
  static Lanes l;
  return l;
}
#endif

}  // namespace gdi::scan
