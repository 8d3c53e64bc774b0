// JPEG compression of packed RGB frames, the movie's only codec. Each 16-row
// strip is converted to YCbCr 4:2:0 by rgbTo420 (QtYCbCr.cpp) and goes to
// libjpeg as raw YCbCr: the library's own conversion reads and writes
// whole-resolution chroma first, which costs a recording about a tenth of its
// compression time.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include "QtInternal.h"

namespace qt {

namespace {
// libjpeg reports a fatal error by calling error_exit, which must not
// return: it jumps back into compressJpeg.
struct ErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};
[[noreturn]] void leave(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorTrap*>(info->err)->jump, 1);
}

// Writes into the caller's buffer and fails when it is full: never past it.
struct BoundedOutput {
  jpeg_destination_mgr manager;
  uint8_t* start = nullptr;
  size_t capacity = 0;
};
void beginOutput(j_compress_ptr info) {
  auto* out = reinterpret_cast<BoundedOutput*>(info->dest);
  out->manager.next_output_byte = out->start;
  out->manager.free_in_buffer = out->capacity;
}
boolean outputFull(j_compress_ptr info) { leave(reinterpret_cast<j_common_ptr>(info)); }
void endOutput(j_compress_ptr) {}

// One compressor and one strip per thread (a recorder compresses on its
// worker), kept from frame to frame so that compressing allocates nothing
// once the size is known.
struct Compressor {
  jpeg_compress_struct info = {};
  ErrorTrap trap = {};
  BoundedOutput output;
  bool created = false;
  std::vector<uint8_t> luma, blue, red;
  ~Compressor() {
    if (created) jpeg_destroy_compress(&info);
  }
};

// The edges of a strip repeated out to whole 16x16 blocks of luma, the way
// libjpeg pads a picture itself: rows of `width` pixels, `rows` of them.
void padPlane(uint8_t* plane, long stride, int width, int rows, int fullRows) {
  for (int y = 0; y < rows; y++)
    std::memset(plane + y * stride + width, plane[y * stride + width - 1], stride - width);
  for (int y = rows; y < fullRows; y++)
    std::memcpy(plane + y * stride, plane + (rows - 1) * stride, stride);
}
}  // namespace

bool compressJpeg(const uint8_t* rgb, int width, int height, long pitch, int quality,
                  uint8_t* out, size_t capacity, size_t* written) {
  thread_local Compressor c;
  if (width <= 0 || height <= 0 || !rgb || !out) return false;
  const long lumaStride = (width + 15L) & ~15L;
  const long chromaStride = lumaStride / 2;
  c.luma.resize(lumaStride * 16);
  c.blue.resize(chromaStride * 8);
  c.red.resize(chromaStride * 8);
  JSAMPROW lumaRows[16], blueRows[8], redRows[8];
  for (int i = 0; i < 16; i++) lumaRows[i] = c.luma.data() + i * lumaStride;
  for (int i = 0; i < 8; i++) {
    blueRows[i] = c.blue.data() + i * chromaStride;
    redRows[i] = c.red.data() + i * chromaStride;
  }
  JSAMPARRAY planes[3] = {lumaRows, blueRows, redRows};

  if (setjmp(c.trap.jump)) {
    if (c.created) jpeg_abort_compress(&c.info);
    return false;
  }
  if (!c.created) {
    c.info.err = jpeg_std_error(&c.trap.manager);
    c.trap.manager.error_exit = leave;
    jpeg_create_compress(&c.info);
    c.created = true;
    c.output.manager.init_destination = beginOutput;
    c.output.manager.empty_output_buffer = outputFull;
    c.output.manager.term_destination = endOutput;
    c.info.dest = &c.output.manager;
  }
  c.output.start = out;
  c.output.capacity = capacity;
  c.info.image_width = static_cast<JDIMENSION>(width);
  c.info.image_height = static_cast<JDIMENSION>(height);
  c.info.input_components = 3;
  c.info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c.info);
  jpeg_set_colorspace(&c.info, JCS_YCbCr);
  c.info.comp_info[0].h_samp_factor = c.info.comp_info[0].v_samp_factor = 2;
  for (int i = 1; i < 3; i++) c.info.comp_info[i].h_samp_factor = c.info.comp_info[i].v_samp_factor = 1;
  jpeg_set_quality(&c.info, quality, TRUE);
  c.info.raw_data_in = TRUE;
  c.info.dct_method = JDCT_ISLOW;
  jpeg_start_compress(&c.info, TRUE);
  for (int y = 0; y < height; y += 16) {
    int rows = height - y < 16 ? height - y : 16;
    rgbTo420(rgb + y * pitch, width, rows, pitch, c.luma.data(), lumaStride, c.blue.data(),
             c.red.data(), chromaStride);
    int chromaWidth = (width + 1) / 2, chromaRows = (rows + 1) / 2;
    padPlane(c.luma.data(), lumaStride, width, rows, 16);
    padPlane(c.blue.data(), chromaStride, chromaWidth, chromaRows, 8);
    padPlane(c.red.data(), chromaStride, chromaWidth, chromaRows, 8);
    jpeg_write_raw_data(&c.info, planes, 16);
  }
  jpeg_finish_compress(&c.info);
  *written = capacity - c.output.manager.free_in_buffer;
  return true;
}

}  // namespace qt
