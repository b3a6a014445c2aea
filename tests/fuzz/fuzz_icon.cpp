// Any bytes as an icon image (RT_ICON) and as an icon group (RT_GROUP_ICON).
#include <cstdint>
#include <cstdlib>

#include "dialog_private.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (auto image = user::dialog::decode_icon_image(data, size)) {
    if (image->width <= 0 || image->height <= 0 ||
        image->argb.size() != static_cast<size_t>(image->width) * static_cast<size_t>(image->height))
      std::abort();
  }
  (void)user::dialog::best_icon_in_group(data, size, 32, 32);
  return 0;
}
