#include "engine/readers/publisher/VK_MSPubReader.h"

#include <cmath>

#include "engine/fonts_colours/usage/VKUsageScan.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/readers/publisher/MSP_ReaderDelegate.h"
#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/library/OLEReader.h"

namespace vkReader {

namespace {

constexpr double kPointsPerInch = 72.0;
constexpr const char *kContentsStream = "Contents";
// The largest page a layout model holds: 216 inches.
constexpr double kLargestPageInches = 216.0;

// A page length in points; a size that no page can have (not positive, not
// a number, beyond the largest page) gives the default's.
double pageLength(double inches, double defaultInches) {
  if (!(inches > 0 && inches <= kLargestPageInches)) inches = defaultInches;
  return inches * kPointsPerInch;
}

}  // namespace

VK_MSPubReader *VK_MSPubReader::create(VKFilePath *path, VKAppPreferences *preferences) {
  return new VK_MSPubReader(path, preferences);
}

VK_MSPubReader::VK_MSPubReader(VKFilePath *path, VKAppPreferences *preferences)
    : VKDocument(path, preferences, kVKDocumentTypePublisher), sourcePath_(path) {}

VK_MSPubReader::~VK_MSPubReader() { closeFile(); }

int32_t VK_MSPubReader::versionCodeForId(int32_t versionId) {
  switch (versionId) {
    case 14:
      return 2002;
    case 19:
      return 2003;
    case 20:
      return 2005;
    case 21:
      return 2007;
    case 24:
      return 2010;
    case 26:
      return 365;
    case 125:
      return 95;
    case 136:
      return 97;
    case 616:
      return 98;
    case 704:
      return 2;
    case 717:
      return 2000;
    default:
      return 365;
  }
}

int32_t VK_MSPubReader::measurementUnits(int32_t code, int32_t regionCode) {
  if (code >= 1 && code <= 7) return code - 1;
  return regionCode == 0 || regionCode == -1 ? 0 : 4;
}

int32_t VK_MSPubReader::openFile(VKInputStream *stream) {
  closeFile();
  refusedOlderFormat_ = false;
  const int32_t status = openAndParse(stream);
  // A file that is refused leaves nothing of the Publisher machinery behind.
  if (status != 0) closeFile();
  return status;
}

int32_t VK_MSPubReader::openAndParse(VKInputStream *stream) {
  if (stream == nullptr) return -1;
  // The compound file is read whole, so its size is bounded first.
  if (stream->length() > kMaximumFileBytes || stream->seek(0) != 0) return -1;
  VKData *file = stream->readData(stream->length());
  if (file == nullptr) return -1;
  oleReader_ = new OLEReader();
  const bool loaded = OLEReader::hasSignature(file) && oleReader_->openContainer(file) == 0;
  file->release();
  if (!loaded) return -1;
  VKData *contents = oleReader_->readStream(kContentsStream);
  if (contents == nullptr) return -1;
  delegate_ = new MSP_ReaderDelegate(sourcePath_);
  delegate_->setDocument(this);
  parser_ = new MSPubReader();
  parser_->setDocument(this);
  parser_->setCompoundFile(oleReader_);
  const int opened = parser_->open(contents, oleReader_->byteOrder());
  contents->release();
  if (opened == 0) {
    refusedOlderFormat_ = parser_->refusedOlderFormat();
    return -1;
  }
  versionCode_ = versionCodeForId(parser_->versionId());
  setFileVersion(versionCode_ * 256);
  return parser_->parse(delegate_) == 0 ? 0 : -1;
}

void VK_MSPubReader::closeFile() {
  // Only the document's own references go: streams keep the compound-file
  // reader they were opened from, and each object ends with its last holder.
  VKReleaseAndNull(&parser_);
  VKReleaseAndNull(&delegate_);
  VKReleaseAndNull(&oleReader_);
}

void VK_MSPubReader::adjustDefaults() {
  if (delegate_ == nullptr) return;
  const MSP_ReaderDelegate &settings = *delegate_;
  pageWidth_ = pageLength(settings.doubleValue(MSP_ReaderDelegate::kPageWidth, 8.5), 8.5);
  pageHeight_ = pageLength(settings.doubleValue(MSP_ReaderDelegate::kPageHeight, 11.0), 11.0);
  VKDocumentPreference &document = dataRec->documentPreference;
  document.PageWidth = pageWidth_;
  document.PageHeight = pageHeight_;

  facingPages_ = settings.intValue(MSP_ReaderDelegate::kFacingPages, 1) > 1 ? 1 : 0;
  if (facingPages_ != 0) {
    document.flags |= VKDocumentPreference::kFacingPages;
  } else {
    document.flags &= ~static_cast<uint32_t>(VKDocumentPreference::kFacingPages);
  }
  masterPageCount_ = settings.intValue(MSP_ReaderDelegate::kMasterPageCount, 1);
  pageCount_ = settings.intValue(MSP_ReaderDelegate::kPageCount, 1);
  spreadCount_ = pageCount_;
  originX_ = 0;
  originY_ = -pageHeight_ / 2;

  double top = settings.doubleValue(MSP_ReaderDelegate::kTopMargin, 0.5) * kPointsPerInch;
  double left = settings.doubleValue(MSP_ReaderDelegate::kLeftMargin, 0.5) * kPointsPerInch;
  double bottom =
      std::fabs(settings.doubleValue(MSP_ReaderDelegate::kBottomMargin, 0.5)) * kPointsPerInch;
  double right = settings.doubleValue(MSP_ReaderDelegate::kRightMargin, 0.5) * kPointsPerInch;
  // Margins that eat the page fall back to half an inch.
  if (top > pageHeight_ / 3) top = 36;
  if (bottom > pageHeight_ / 4) bottom = 36;
  if (left > pageWidth_ / 3) left = 36;
  if (right > pageWidth_ / 4) right = 36;
  VKMarginPreference &margins = dataRec->marginPreference;
  margins.ColumnCount = 1;
  margins.ColumnGutter = 12.0;
  margins.Top = top;
  margins.Bottom = bottom;
  margins.Left = left;
  margins.Right = right;

  VKViewPreference &view = dataRec->viewPreference;
  view.HorizontalMeasurementUnits = measurementUnits(
      settings.intValue(MSP_ReaderDelegate::kHorizontalUnits, 0), dataRec->localeRegion);
  view.VerticalMeasurementUnits = measurementUnits(
      settings.intValue(MSP_ReaderDelegate::kVerticalUnits, 0), dataRec->localeRegion);
}

int64_t VK_MSPubReader::prepareToRead() {
  dataRec->masterSpreadCount = masterPageCount_;
  dataRec->spreadCount = spreadCount_;
  dataRec->pageCount = pageCount_;
  dataRec->progressCounts[0] = furtherCounts_[0];
  dataRec->progressCounts[1] = furtherCounts_[1];
  dataRec->progressTotal = 2 * int64_t{spreadCount_} + 2;
  dataRec->progressDone = 0;
  return dataRec->progressTotal;
}

int32_t VK_MSPubReader::read() {
  if (stepProgress()) return kVKStatusCancelled;
  prepareFonts();
  convertColours();
  convertFonts();
  convertCharacterStyles();
  convertParagraphStyles();
  VKAddDefaultLayer(this);
  convertMasterPages();
  if (masterSpreads() == nullptr || masterSpreads()->count() == 0) {
    VKAddMasterSpread(
        this, (dataRec->documentPreference.flags & VKDocumentPreference::kFacingPages) != 0);
  }
  convertPages();
  // A story shown in several boxes is made once with its first box; the
  // later boxes are threaded to it here, once every page exists, so that
  // the text flows through them rather than standing in one box alone.
  threadStoryFrames();
  if (spreads() == nullptr || spreads()->count() == 0) VKAddSpread(this);
  postProcess();
  VKCollectUsedFonts(this, usageCollectionMask);
  markLoaded();
  return stepProgress() ? kVKStatusCancelled : 0;
}

}  // namespace vkReader
