// Any bytes as a dialog template: the parser reads it or refuses it, and every
// string it gives back lies within the input.
#include <cstdint>
#include <cstdlib>

#include "dialog_template.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto parsed = user::dialog::parse_template(data, size);
  if (!parsed) return 0;
  size_t text =
      parsed->caption.size() + parsed->class_name.size() + parsed->face_name.size() + parsed->menu.text.size();
  for (const auto& item : parsed->items) text += item.class_name.size() + item.text.text.size() + item.extra.size();
  // Class codes become names ("BUTTON"...): allow for those, nothing more.
  if (text > size + 16 * parsed->items.size()) std::abort();
  return 0;
}
