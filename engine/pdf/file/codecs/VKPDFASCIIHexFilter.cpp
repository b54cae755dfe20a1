#include "engine/pdf/file/codecs/VKPDFASCIIHexFilter.h"

#include <new>

int VKPDFASCIIHexDigit(int character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  return -1;
}

int VKPDFASCIIHexFilter::nextDigit() {
  while (true) {
    int character = nextSourceByte();
    // ">" marks the end of the data; bytes after it (such as the start of
    // "endstream" when /Length is too long) are no hex data.
    if (character < 0 || character == '>') return -1;
    int digit = VKPDFASCIIHexDigit(character);
    if (digit >= 0) return digit;
  }
}

int64_t VKPDFASCIIHexFilter::decode(uint8_t *buffer, int64_t capacity) {
  int64_t count = 0;
  while (count < capacity) {
    int high = nextDigit();
    if (high < 0) {
      markEnded();
      break;
    }
    int low = nextDigit();
    // An odd final digit counts as followed by 0.
    buffer[count++] = static_cast<uint8_t>(high * 16 + (low < 0 ? 0 : low));
    if (low < 0) {
      markEnded();
      break;
    }
  }
  return count;
}

std::unique_ptr<VKPDFDecoder> VKPDFASCIIHexFilterCreate(VKPDFByteSource *source, bool drain) {
  return VKPDFFinishDecoder(
      std::unique_ptr<VKPDFDecoder>(new (std::nothrow) VKPDFASCIIHexFilter(source)), drain);
}
