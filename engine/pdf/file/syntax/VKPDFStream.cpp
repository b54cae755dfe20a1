/*
 * Translates filter names into the kinds a stream record stores and fills that record's row of
 * filter slots. A record is reset first, then each kind found by name is added, so the slots hold
 * the filters in the order they were added.
 */
#include "engine/pdf/file/syntax/VKPDFStream.h"

#include <cstring>

namespace {

struct FilterName {
  const char *name;
  int32_t kind;
};

constexpr FilterName kFilterNames[] = {
    {"/FlateDecode", kVKPDFFilterFlate},
    {"/Fl", kVKPDFFilterFlate},
    // Compressed Illustrator data.
    {"%AI12_CompressedData", kVKPDFFilterFlate},
    {"/ASCII85Decode", kVKPDFFilterASCII85},
    {"/A85", kVKPDFFilterASCII85},
    {"/ASCIIHexDecode", kVKPDFFilterASCIIHex},
    {"/AHx", kVKPDFFilterASCIIHex},
    {"/LZWDecode", kVKPDFFilterLZW},
    {"/LZW", kVKPDFFilterLZW},
    {"/RunLengthDecode", kVKPDFFilterRunLength},
    {"/RL", kVKPDFFilterRunLength},
    {"/DCTDecode", kVKPDFFilterDCT},
    {"/DCT", kVKPDFFilterDCT},
    {"/CCITTFaxDecode", kVKPDFFilterCCITTFax},
    {"/CCF", kVKPDFFilterCCITTFax},
    {"/Zip", kVKPDFFilterZip},
    {"/JBIG2Decode", kVKPDFFilterJBIG2},
    {"/JPXDecode", kVKPDFFilterJPX},
    {"%AI24_ZStandard_Data", kVKPDFFilterZStandard},
};

}  // namespace

int32_t VKPDFFilterKindNamed(const char *name) {
  if (name == nullptr) return kVKPDFFilterNone;
  // The match is exact and includes the leading slash or percent sign: "/Fl" gives Flate, "Fl"
  // gives 0.
  for (const FilterName &entry : kFilterNames) {
    if (std::strcmp(entry.name, name) == 0) return entry.kind;
  }
  return kVKPDFFilterNone;
}

void VKPDFStreamInit(VKPDFStream *stream) {
  if (stream == nullptr) return;
  *stream = VKPDFStream();
}

void VKPDFStreamAddFilter(VKPDFStream *stream, int32_t kind) {
  if (stream == nullptr) return;
  // Slots fill from the front without gaps, so the first free one ends the list. With all 15
  // taken, the loop runs out and the record stays unchanged.
  for (uint8_t &slot : stream->parameters.filterKinds) {
    if (slot == kVKPDFFilterNone) {
      slot = static_cast<uint8_t>(kind);
      return;
    }
  }
}
