// PNG output of XRGB32 pixels (the screen, a canvas), through libpng.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Writes `width` x `height` pixels, `stride` pixels a row, as an 8-bit RGB PNG.
// Returns false and prints one sentence on stderr when the file cannot be written.
bool write_png_xrgb32(const std::string& path, const uint32_t* pixels, int width, int height, int stride);

}  // namespace host
