#include "host/headless/png_writer.h"

#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/program_name.h"
#include "host/shared_library.h"

namespace host {

namespace {

// libpng (and zlib under it) is opened by the first picture written, not at start:
// the saver on a display writes none.
struct Png {
  decltype(&::png_create_write_struct) png_create_write_struct = nullptr;
  decltype(&::png_create_info_struct) png_create_info_struct = nullptr;
  decltype(&::png_destroy_write_struct) png_destroy_write_struct = nullptr;
  decltype(&::png_set_longjmp_fn) png_set_longjmp_fn = nullptr;
  decltype(&::png_set_write_fn) png_set_write_fn = nullptr;
  decltype(&::png_set_IHDR) png_set_IHDR = nullptr;
  decltype(&::png_set_compression_level) png_set_compression_level = nullptr;
  decltype(&::png_write_info) png_write_info = nullptr;
  decltype(&::png_write_row) png_write_row = nullptr;
  decltype(&::png_write_end) png_write_end = nullptr;
  decltype(&::png_get_io_ptr) png_get_io_ptr = nullptr;
  decltype(&::png_error) png_error = nullptr;
};

#define MORVELANT_FIND(name) library.find(#name, api.name)

// Null when libpng or one of its functions is missing; why goes to *error.
const Png* libpng(std::string* error) {
  static host::SharedLibrary& library = *new host::SharedLibrary("libpng16.so.16");
  static Png api;
  static const bool found =
      library.loaded() && MORVELANT_FIND(png_create_write_struct) && MORVELANT_FIND(png_create_info_struct) &&
      MORVELANT_FIND(png_destroy_write_struct) && MORVELANT_FIND(png_set_longjmp_fn) &&
      MORVELANT_FIND(png_set_write_fn) && MORVELANT_FIND(png_set_IHDR) && MORVELANT_FIND(png_set_compression_level) &&
      MORVELANT_FIND(png_write_info) && MORVELANT_FIND(png_write_row) && MORVELANT_FIND(png_write_end) &&
      MORVELANT_FIND(png_get_io_ptr) && MORVELANT_FIND(png_error);
  if (!found) *error = library.error();
  return found ? &api : nullptr;
}

#undef MORVELANT_FIND

// The file under libpng, with the errno of the first write or flush that failed:
// libpng itself only says "Write Error", and its clean-up may change errno.
struct Sink {
  FILE* file = nullptr;
  int error = 0;
  const Png* png = nullptr;
};

// The writer's own: found through libpng itself, which only it knows how to reach.
Sink* sink_of(png_structp png) {
  std::string unused;
  return static_cast<Sink*>(libpng(&unused)->png_get_io_ptr(png));
}

void sink_write(png_structp png, png_bytep data, size_t length) {
  Sink* sink = sink_of(png);
  if (std::fwrite(data, 1, length, sink->file) == length) return;
  if (sink->error == 0) sink->error = errno != 0 ? errno : EIO;
  sink->png->png_error(png, "write failed");
}

void sink_flush(png_structp png) {
  Sink* sink = sink_of(png);
  if (std::fflush(sink->file) != 0 && sink->error == 0) sink->error = errno != 0 ? errno : EIO;
}

// libpng reports errors by longjmp; nothing with a destructor may live between
// the setjmp and the calls that can fail, so the row buffer is made beforehand.
bool write_rows(Sink& sink, const uint32_t* pixels, int width, int height, int stride, std::vector<png_byte>& row) {
  const Png& lib = *sink.png;
  png_structp png = lib.png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = lib.png_create_info_struct(png);
  if (!info) {
    lib.png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // png_jmpbuf, through the opened library.
  if (setjmp(*lib.png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf)))) {
    lib.png_destroy_write_struct(&png, &info);
    return false;
  }
  lib.png_set_write_fn(png, &sink, sink_write, sink_flush);
  lib.png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                   PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  lib.png_set_compression_level(png, 3);
  lib.png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const uint32_t* src = pixels + static_cast<ptrdiff_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      row[3 * x + 0] = static_cast<png_byte>(src[x] >> 16);
      row[3 * x + 1] = static_cast<png_byte>(src[x] >> 8);
      row[3 * x + 2] = static_cast<png_byte>(src[x]);
    }
    lib.png_write_row(png, row.data());
  }
  lib.png_write_end(png, nullptr);
  lib.png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool write_png_xrgb32(const std::string& path, const uint32_t* pixels, int width, int height, int stride) {
  if (!pixels || width <= 0 || height <= 0 || stride < width) {
    std::fprintf(stderr, "%s: cannot write %s: the image is empty.\n", host::program_name(), path.c_str());
    return false;
  }
  std::string why;
  const Png* png = libpng(&why);
  if (!png) {
    std::fprintf(stderr, "%s: cannot write %s: libpng could not be opened (%s).\n", host::program_name(), path.c_str(),
                 why.c_str());
    return false;
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    std::fprintf(stderr, "%s: cannot write %s: %s.\n", host::program_name(), path.c_str(), std::strerror(errno));
    return false;
  }
  std::vector<png_byte> row(static_cast<size_t>(width) * 3);
  Sink sink;
  sink.file = file;
  sink.png = png;
  errno = 0;
  bool ok = write_rows(sink, pixels, width, height, stride, row);
  // The last buffered bytes reach the disk here: a full disk may show only now.
  if (ok && std::fflush(file) != 0 && sink.error == 0) sink.error = errno != 0 ? errno : EIO;
  if (std::fclose(file) != 0 && sink.error == 0) sink.error = errno != 0 ? errno : EIO;
  ok = ok && sink.error == 0;
  if (!ok) {
    if (sink.error != 0) {
      std::fprintf(stderr, "%s: cannot write %s: %s.\n", host::program_name(), path.c_str(), std::strerror(sink.error));
    } else {
      std::fprintf(stderr, "%s: cannot write %s: the PNG encoder failed.\n", host::program_name(), path.c_str());
    }
    // Only a half-written file of ours goes; a device (or anything else) named as the output stays.
    struct stat named;
    if (stat(path.c_str(), &named) == 0 && S_ISREG(named.st_mode)) std::remove(path.c_str());
  }
  return ok;
}

}  // namespace host
