#pragma once

// The DCT decoder of the filter chain: baseline and progressive JPEG data
// decoded by libjpeg, fed from the stage below through a source manager of
// our own in blocks of kVKPDFBlockSize bytes. Its bytes are the image's
// samples, row by row, interleaved by component, one byte per sample, in
// libjpeg's default output colour space (YCbCr comes out as RGB, YCCK as
// CMYK). Truncated data ends with an inserted end-of-image marker, so the
// rows decoded so far are delivered; a fatal libjpeg error abandons the
// image and the decoder reports the end of its data.

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "engine/pdf/file/codecs/VKPDFDecoder.h"

class VKPDFDCTFilter final : public VKPDFDecoder {
 public:
  // An image of more than maxSamples samples (width x height x
  // components) is not decoded.
  VKPDFDCTFilter(VKPDFByteSource *source, int64_t maxSamples);
  ~VKPDFDCTFilter() override;

  // Reads the header; decompressing starts at the first read. An image
  // libjpeg refuses, or one above the sample limit, still opens and
  // delivers no data.
  bool open();

  // 0 without Adobe marker, else the marker's transform + 1.
  uint8_t adobeTransform() const { return adobeTransform_; }
  // The header named more samples than the limit allows.
  bool overSampleLimit() const { return overSampleLimit_; }

 protected:
  int64_t decode(uint8_t *buffer, int64_t capacity) override;

 private:
  struct ErrorManager {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
  };

  // The source manager's callbacks (init, fill, skip, term: VKPDFDCTInitSource,
  // VKPDFDCTFillInputBuffer, VKPDFDCTSkipInputData, VKPDFDCTTermSource) and
  // the error exit (VKPDFDCTErrorExit) are static members: libjpeg hands them
  // only the decompression object, whose client data leads back to the
  // decoder (DecoderOf, in place of a search of the live decoders,
  // VKPDFDCTFindDecoder). Reading is decode() behind the chain's read()
  // (VKPDFDCTFilterRead), freeing is the destructor (VKPDFDCTFilterFree),
  // and the Adobe transform is adobeTransform() (VKPDFDCTAdobeTransform).
  static void initSource(j_decompress_ptr decompress);
  static boolean fillInputBuffer(j_decompress_ptr decompress);
  static void skipInputData(j_decompress_ptr decompress, long count);
  static void termSource(j_decompress_ptr decompress);
  [[noreturn]] static void errorExit(j_common_ptr common);
  static void outputMessage(j_common_ptr common);

  // Reads the next row into row_; false at the end of the image or after
  // an error.
  bool readRow();
  // Starts decompressing and sizes the row; errors jump as in readRow.
  void startDecompress();
  void abandon();

  jpeg_decompress_struct decompress_ = {};
  ErrorManager error_ = {};
  jpeg_source_mgr sourceManager_ = {};
  int64_t maxSamples_;
  bool alive_ = false;
  bool started_ = false;
  bool overSampleLimit_ = false;
  bool firstFill_ = true;
  bool sourceEnded_ = false;
  uint8_t adobeTransform_ = 0;
  std::vector<uint8_t> row_;
  size_t rowPosition_ = 0;
  uint8_t input_[kVKPDFBlockSize] = {};
};

// A DCT decoder over source for images of at most maxSamples samples, or
// null when it cannot be made; the Adobe transform value of the data goes to
// adobeTransform and whether the image was over the limit to overSampleLimit
// when they are given. With drain set the whole output is decoded at once.
std::unique_ptr<VKPDFDecoder> VKPDFDCTFilterCreate(VKPDFByteSource *source, bool drain,
                                                   int64_t maxSamples, uint8_t *adobeTransform,
                                                   bool *overSampleLimit);
