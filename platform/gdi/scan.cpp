#include "scan.h"

namespace gdi::scan {

namespace detail {

Scratch& scratch() {
  static Scratch s;
  return s;
}

}  // namespace detail

}  // namespace gdi::scan
