#include "engine/pdf/file/codecs/VKPDFDCTFilter.h"

#include <algorithm>
#include <new>

#include <jerror.h>

#include "engine/foundation/containers/VKBytes.h"
#include "engine/pdf/file/codecs/VKPDFImageLimits.h"

namespace {

// The end-of-image marker put in place of missing data.
constexpr JOCTET kEndOfImage[] = {0xFF, JPEG_EOI};

// The source-manager callbacks find their decoder through the decompression
// object's client data, which lies in the decoder itself; no list of live
// decoders is shared between the threads that read documents.
VKPDFDCTFilter *DecoderOf(j_decompress_ptr decompress) {
  return static_cast<VKPDFDCTFilter *>(decompress->client_data);
}

}  // namespace

VKPDFDCTFilter::VKPDFDCTFilter(VKPDFByteSource *source, int64_t maxSamples)
    : VKPDFDecoder(source), maxSamples_(maxSamples) {}

VKPDFDCTFilter::~VKPDFDCTFilter() { abandon(); }

void VKPDFDCTFilter::abandon() {
  if (alive_) jpeg_destroy_decompress(&decompress_);
  alive_ = false;
}

void VKPDFDCTFilter::initSource(j_decompress_ptr) {}

void VKPDFDCTFilter::termSource(j_decompress_ptr) {}

boolean VKPDFDCTFilter::fillInputBuffer(j_decompress_ptr decompress) {
  VKPDFDCTFilter *decoder = DecoderOf(decompress);
  int64_t count = 0;
  while (!decoder->sourceEnded_ && count < kVKPDFBlockSize) {
    int64_t result = decoder->readSource(decoder->input_ + count, kVKPDFBlockSize - count);
    if (result <= 0) {
      decoder->sourceEnded_ = true;
      break;
    }
    count += result;
  }
  if (count == 0) {
    if (decoder->firstFill_) ERREXIT(decompress, JERR_INPUT_EMPTY);
    WARNMS(decompress, JWRN_JPEG_EOF);
    VKCopyBytes(kEndOfImage, decoder->input_, sizeof kEndOfImage);
    count = sizeof kEndOfImage;
  }
  decoder->sourceManager_.next_input_byte = decoder->input_;
  decoder->sourceManager_.bytes_in_buffer = static_cast<size_t>(count);
  decoder->firstFill_ = false;
  return TRUE;
}

void VKPDFDCTFilter::skipInputData(j_decompress_ptr decompress, long count) {
  jpeg_source_mgr *source = decompress->src;
  while (count > static_cast<long>(source->bytes_in_buffer)) {
    count -= static_cast<long>(source->bytes_in_buffer);
    fillInputBuffer(decompress);
  }
  if (count > 0) {
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
  }
}

void VKPDFDCTFilter::errorExit(j_common_ptr common) {
  (*common->err->output_message)(common);
  std::longjmp(reinterpret_cast<ErrorManager *>(common->err)->jump, 1);
}

void VKPDFDCTFilter::outputMessage(j_common_ptr) {
  // libjpeg's messages are not shown: its default output writes to stderr,
  // which a document engine must not fill with one line per damaged image;
  // the image is abandoned or ends short either way.
}

bool VKPDFDCTFilter::open() {
  decompress_.err = jpeg_std_error(&error_.manager);
  error_.manager.error_exit = errorExit;
  error_.manager.output_message = outputMessage;
  if (setjmp(error_.jump) != 0) {
    abandon();
    return true;
  }
  jpeg_create_decompress(&decompress_);
  alive_ = true;
  decompress_.client_data = this;
  decompress_.mem->max_memory_to_use = kVKPDFMaxJPEGMemory;
  sourceManager_.init_source = initSource;
  sourceManager_.fill_input_buffer = fillInputBuffer;
  sourceManager_.skip_input_data = skipInputData;
  sourceManager_.resync_to_restart = jpeg_resync_to_restart;
  sourceManager_.term_source = termSource;
  decompress_.src = &sourceManager_;
  jpeg_read_header(&decompress_, TRUE);
  if (decompress_.saw_Adobe_marker) {
    adobeTransform_ = static_cast<uint8_t>((decompress_.Adobe_transform & 3) + 1);
  }
  int64_t samples =
      int64_t{decompress_.image_width} * decompress_.image_height * decompress_.num_components;
  if (samples > maxSamples_) {
    overSampleLimit_ = true;
    abandon();
    return true;
  }
  // Decompression starts at the first read of samples: for progressive
  // data starting it decodes every scan, work wasted when the stream is
  // opened only to be handed to another reader.
  return true;
}

void VKPDFDCTFilter::startDecompress() {
  jpeg_start_decompress(&decompress_);
  started_ = true;
  int64_t rowBytes = int64_t{decompress_.output_width} * decompress_.output_components;
  row_.resize(static_cast<size_t>(rowBytes));
}

bool VKPDFDCTFilter::readRow() {
  if (!alive_) return false;
  if (setjmp(error_.jump) != 0) {
    abandon();
    return false;
  }
  if (!started_) startDecompress();
  if (decompress_.output_scanline < decompress_.output_height && !row_.empty()) {
    JSAMPROW rows[1] = {row_.data()};
    if (jpeg_read_scanlines(&decompress_, rows, 1) == 1) {
      rowPosition_ = 0;
      return true;
    }
  }
  jpeg_finish_decompress(&decompress_);
  abandon();
  return false;
}

int64_t VKPDFDCTFilter::decode(uint8_t *buffer, int64_t capacity) {
  int64_t count = 0;
  while (count < capacity) {
    if (rowPosition_ >= row_.size() && !readRow()) {
      markEnded();
      break;
    }
    int64_t length =
        std::min<int64_t>(capacity - count, static_cast<int64_t>(row_.size() - rowPosition_));
    VKCopyBytes(row_.data() + rowPosition_, buffer + count, length);
    rowPosition_ += static_cast<size_t>(length);
    count += length;
  }
  return count;
}

std::unique_ptr<VKPDFDecoder> VKPDFDCTFilterCreate(VKPDFByteSource *source, bool drain,
                                                   int64_t maxSamples, uint8_t *adobeTransform,
                                                   bool *overSampleLimit) {
  std::unique_ptr<VKPDFDCTFilter> decoder(new (std::nothrow) VKPDFDCTFilter(source, maxSamples));
  if (decoder == nullptr || !decoder->open()) return nullptr;
  if (adobeTransform != nullptr) *adobeTransform = decoder->adobeTransform();
  if (overSampleLimit != nullptr) *overSampleLimit = decoder->overSampleLimit();
  return VKPDFFinishDecoder(std::move(decoder), drain);
}
