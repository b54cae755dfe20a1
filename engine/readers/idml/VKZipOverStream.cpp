/*
 * Lets minizip read a package through callbacks that forward to an engine input stream. The stream
 * pointer goes in as the opaque value, comes back from the open callback as the file handle, and
 * is cast back for reading, telling and seeking. No cursor is kept here: the position is the
 * stream's own.
 */
#include "engine/readers/idml/VKZipOverStream.h"

#include <minizip/ioapi.h>
#include <minizip/unzip.h>

#include <cstdio>
#include <limits>

#include "engine/foundation/io/VKInputStream.h"

namespace vkReader {

namespace {

VKInputStream *streamOf(voidpf file) { return static_cast<VKInputStream *>(file); }

// The stream is the package's one file: opening it gives it back.
voidpf ZCALLBACK openStream(voidpf opaque, const void *, int) { return opaque; }

uLong ZCALLBACK readStream(voidpf, voidpf file, void *buffer, uLong size) {
  int64_t count = 0;
  // A failed read reports 0 bytes whatever the count, which minizip sees as a short read.
  if (streamOf(file)->read(buffer, static_cast<int64_t>(size), &count) != 0) return 0;
  return static_cast<uLong>(count);
}

uLong ZCALLBACK writeStream(voidpf, voidpf, const void *, uLong) { return 0; }

ZPOS64_T ZCALLBACK tellStream(voidpf, voidpf file) {
  const int64_t position = streamOf(file)->position();
  return position < 0 ? static_cast<ZPOS64_T>(-1) : static_cast<ZPOS64_T>(position);
}

long ZCALLBACK seekStream(voidpf, voidpf file, ZPOS64_T offset, int origin) {
  VKInputStream *stream = streamOf(file);
  // The offset is unsigned, so a backward distance such as -1 wraps above the int64 maximum and is
  // refused.
  if (offset > static_cast<ZPOS64_T>(std::numeric_limits<int64_t>::max())) return -1;
  const int64_t distance = static_cast<int64_t>(offset);
  int64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
      break;
    case ZLIB_FILEFUNC_SEEK_CUR:
      base = stream->position();
      break;
    case ZLIB_FILEFUNC_SEEK_END:
      base = stream->length();
      break;
    default:
      return -1;
  }
  // Subtracting keeps the check itself from overflowing: with base 10, a distance over the maximum
  // less 10 fails.
  if (base < 0 || distance > std::numeric_limits<int64_t>::max() - base) return -1;
  return stream->seek(base + distance) == 0 ? 0 : -1;
}

// The stream belongs to whoever gave it.
int ZCALLBACK closeStream(voidpf, voidpf) { return 0; }

int ZCALLBACK streamError(voidpf, voidpf) { return 0; }

}  // namespace

void *VKOpenZipOverStream(VKInputStream *stream) {
  if (stream == nullptr || stream->length() <= 0) return nullptr;
  // A local table is enough, since minizip copies it while opening.
  zlib_filefunc64_def functions{};
  functions.zopen64_file = &openStream;
  functions.zread_file = &readStream;
  functions.zwrite_file = &writeStream;
  functions.ztell64_file = &tellStream;
  functions.zseek64_file = &seekStream;
  functions.zclose_file = &closeStream;
  functions.zerror_file = &streamError;
  functions.opaque = stream;
  // minizip asks for a name it hands back to the open function.
  return unzOpen2_64("", &functions);
}

}  // namespace vkReader
