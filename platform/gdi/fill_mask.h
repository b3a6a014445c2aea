// A polygon by the alternate rule, written from masks of its rows rather than
// span by span (private to platform/gdi).
#pragma once

#include <cstddef>
#include <cstdint>

#include "gdi_private.h"
#include "scan.h"

namespace gdi {

// What polygon_by_masks drew: nothing, the interior only, or all of it.
enum class MaskDrawn { kNothing, kInterior, kAll };

// Polygon for FillMode::Alternate: the interior in `*brush` and the outline with
// its closing edge in `*pen` (null: none), clipped to the DC's clip, the same
// pixels and the same tiles in the target's record of written tiles as the
// spans of polygon_rows and line_runs written one after the other. Where it
// does not apply (a clip of several boxes, a bitmap kept on a surface, more
// edges than it holds, a machine without the instructions) it draws nothing;
// for a polygon too large for its masks, only the interior. The caller draws
// the rest by spans.
MaskDrawn polygon_by_masks(const DC& dc, const scan::Point* points, size_t count, const uint32_t* brush,
                           const uint32_t* pen);

}  // namespace gdi
