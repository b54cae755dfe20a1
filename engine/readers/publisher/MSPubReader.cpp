// The Publisher parse driver: the Contents header, the chunk index, the
// document settings and the sections in their order, and the state the
// parts of the reader share.

#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/MSPubFieldReaderList.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKDictionary.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/readers/publisher/MSP_ReaderDelegate.h"
#include "engine/readers/publisher/PubHeader.h"
#include "engine/readers/publisher/PubImageLoader.h"
#include "engine/readers/publisher/PubPrintBlock.h"
#include "engine/readers/publisher/PubRecord.h"
#include "engine/readers/publisher/VK_MSPubReader.h"
#include "engine/readers/publisher/library/OLEReader.h"
#include "engine/readers/publisher/library/PubBullet.h"
#include "engine/readers/publisher/library/PubText.h"
#include "engine/readers/publisher/library/QuillChunks.h"
#include "engine/readers/publisher/model/MSP_VKInk.h"
#include "engine/readers/publisher/model/MSP_VKStyle.h"
#include "engine/readers/publisher/model/PubBorder.h"
#include "engine/readers/publisher/model/PubPropertyTable.h"

namespace {

// Turns an accepted Contents stream into calls on a delegate and into shared reader state. The
// open call checks the header and keeps the stream; parse then reads the header again, loads the
// chunk offsets, builds the record and runs the sections through the reader's helper objects.
// Sections here are found by chunk number through seekChunk, so nothing can be located until
// readChunkIndex has filled the offsets. The Escher and Quill streams come from the compound file,
// which therefore has to be set before parse. The helpers share one Contents cursor, so each step
// seeks for itself and does not rely on where the last one stopped.
constexpr const char *kEscherStream = "Escher/EscherStm";
constexpr const char *kEscherDelayStream = "Escher/EscherDelayStm";
constexpr const char *kQuillStream = "Quill/QuillSub/CONTENTS";
// The smallest chunk-index entry: a tag alone (an entry without a chunk; the
// samples hold many).
constexpr int64_t kIndexEntryBytes = 2;
// The error id of Publisher read problems.
constexpr int32_t kReadProblem = 17;

// The bytes of a sibling stream of the Contents stream; null when absent.
VKData *readSibling(OLEReader *compoundFile, const char *path) {
  return compoundFile != nullptr ? compoundFile->readStream(path) : nullptr;
}

}  // namespace

// The containers made here exist before any parsing, which is why readEmbeddedObjects can ask the
// object table for its count without a null test. The border and bullet arrays are made later, by
// their own sections, and are null until then.
MSPubReader::MSPubReader()
    : objectTable_(new PubPropertyTable()),
      drawingList_(new VKArray()),
      shapeList_(new VKArray()),
      imageLoader_(new PubImageLoader(this)),
      pictureNames_(new VKDictionary(16, false, false)) {
  name()->appendCString("Microsoft Publisher");
}

// Gives up the references this reader holds. The delegate and the document are not among them and
// are left alone.
MSPubReader::~MSPubReader() {
  VKReleaseAndNull(&header_);
  VKReleaseAndNull(&record_);
  VKReleaseAndNull(&compoundFile_);
  VKReleaseAndNull(&textBoxes_);
  VKReleaseAndNull(&tableTextLinks_);
  VKReleaseAndNull(&borders_);
  VKReleaseAndNull(&bullets_);
  VKReleaseAndNull(&objectTable_);
  VKReleaseAndNull(&drawingList_);
  VKReleaseAndNull(&shapeList_);
  VKReleaseAndNull(&pictureStore_);
  VKReleaseAndNull(&imageLoader_);
  VKReleaseAndNull(&pictureNames_);
  VKReleaseAndNull(&fontMetrics_);
}

// The new file is retained before the old one is released, so setting the file already held cannot
// destroy it in between. Null drops the current file, and parse then finds no sibling streams.
void MSPubReader::setCompoundFile(OLEReader *compoundFile) {
  if (compoundFile != nullptr) compoundFile->retain();
  VKReleaseAndNull(&compoundFile_);
  compoundFile_ = compoundFile;
}

// Returns 3 for a file this reader takes and 0 otherwise. The stream, version id and version text
// are set on acceptance alone, so a refused file leaves them as they were. The header read here is
// temporary; parse builds the one that is kept.
int MSPubReader::open(VKData *data, VKByteOrder order) {
  if (data == nullptr) return 0;
  VKByteCursor stream(data->bytes(), data->length(), order);
  auto *header = new PubHeader(&stream);
  const bool knownMagic =
      header->magic == PubHeader::kMagic || header->magic == PubHeader::kOtherMagic;
  const bool accepted = knownMagic && header->formatNumber >= kFirstFormatNumber;
  // Separates a Publisher file of too low a format number from a file with an unknown magic: both
  // give 0, but the first one sets this flag.
  refusedOlderFormat_ = knownMagic && !accepted;
  if (accepted) {
    versionId_ = header->versionId;
    // The format number in thousandths: 1200 gives "1.20".
    VKString *text = versionText();
    text->clear();
    MSPubFieldReader::appendNumber(text, header->formatNumber / 1000.0, 2);
    // Integer division keeps the whole version: 1200 gives 1.
    majorVersion_ = header->formatNumber / 1000;
    setStream(data, order);
  }
  header->release();
  return accepted ? 3 : 0;
}

// Returns 0 when the parse ran and -1 when there is no stream or the chunk index is unreadable.
// Problems in the sections after the index do not change the result. The delegate is stored
// without being retained, so it must outlive its use here.
int MSPubReader::parse(void *delegate) {
  delegate_ = static_cast<MSP_ReaderDelegate *>(delegate);
  VKByteCursor *contents = stream();
  if (contents == nullptr) return -1;
  VKReleaseAndNull(&header_);
  header_ = new PubHeader(contents);
  contents->moveTo(header_->indexOffset);
  if (!readChunkIndex()) return -1;

  VKReleaseAndNull(&record_);
  record_ = new PubRecord(this);
  readDocumentSettings();

  constexpr VKByteOrder kLittle = VKByteOrder::littleEndian;
  // The sibling streams are read as little-endian whatever byte order open was given for the
  // Contents stream. They are loaded ahead of the sections because the Escher, text and
  // embedded-object steps draw on them.
  escher_.adopt(readSibling(compoundFile_, kEscherStream), kLittle);
  escherDelay_.adopt(readSibling(compoundFile_, kEscherDelayStream), kLittle);
  quill_.adopt(readSibling(compoundFile_, kQuillStream), kLittle);
  // The engine document's collector takes the stories with their runs from
  // the text step below and never asks for plain story texts; a collector
  // that does gets them here, ahead of the sections.
  if (delegate_ != nullptr && delegate_->collectsPlainStories()) textReader().readStoryTexts();

  // Runs before the other sections because it stores chunk numbers in the record, among them those
  // of the text boxes and the font list.
  readPageSizeBlock();
  colourReader().readColourSection();
  readBorderSection();
  readBulletSection();
  pageReader().readEscherStreams();
  pageReader().readPages();
  textReader().readTextBoxSection();
  textReader().addTableTextLinks();
  textReader().readTextAndStyles();
  // Comes after the pages because objects anchored in text enter the object table while pages are
  // read; with an empty table this step returns at once.
  readEmbeddedObjects();
  return 0;
}

// Expects the cursor at the header's index offset. The count must be followed by a field holding
// count - 1 and then by a list tag, or the index is refused. Old offsets are cleared first, so a
// refused index leaves none behind. Entry i of the result belongs to chunk number i.
bool MSPubReader::readChunkIndex() {
  VKByteCursor *contents = stream();
  chunkOffsets_.clear();
  if (contents == nullptr) return false;
  contents->next32();
  const int32_t count = fields().readInt32Field();
  if (count < 0) return false;
  if (fields().readInt32Field() != count - 1) return false;
  if (fields().readTag(nullptr) != kListType) return false;
  contents->next32();
  // A count the rest of the stream cannot hold is no index.
  const int64_t left = contents->length() - contents->position();
  // Tested before the reserve, so a false count cannot claim memory. With 100 bytes left, 50
  // entries pass and 51 are refused.
  if (count > left / kIndexEntryBytes) return false;
  chunkOffsets_.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) chunkOffsets_.push_back(fields().readIndexEntry());
  return true;
}

// A number outside the index gives 0, which seekChunk treats as no chunk.
int64_t MSPubReader::chunkOffset(int64_t number) const {
  if (number < 0 || number >= chunkCount()) return 0;
  return chunkOffsets_[static_cast<size_t>(number)];
}

// Moves the shared Contents cursor to the chunk. On false the cursor has not moved, so a caller
// must test the result before reading.
bool MSPubReader::seekChunk(int64_t number) {
  const int64_t offset = chunkOffset(number);
  if (offset <= 0 || stream() == nullptr || offset >= stream()->length()) return false;
  stream()->moveTo(offset);
  return true;
}

// Counts the whole pages that fit in rows and columns, without trying the page turned. A sheet 17
// wide and 11 high with pages 8.5 by 5.5 gives 2 rows times 2 columns, so 4. A page larger than
// the sheet gives 0, which is raised to 1.
int32_t MSPubReader::pagesPerSheetFor(bool onePagePerSheet, double sheetWidth, double sheetHeight,
                                      double pageWidth, double pageHeight, bool facingPages) {
  double pages = 1;
  if (!onePagePerSheet && pageWidth != 0 && pageHeight != 0) {
    pages = std::trunc(sheetHeight / pageHeight) * std::trunc(sheetWidth / pageWidth);
  }
  // Not-a-number, negative and huge quotients end on the limits.
  int32_t result = pages >= 1 ? (pages < 1e6 ? static_cast<int32_t>(pages) : 1000000) : 1;
  // Applied last, so facing pages give at least 2 even when one page per sheet is asked for.
  if (facingPages && result < 2) result = 2;
  return result;
}

// The fewest bytes of contents a page takes.
constexpr int64_t kMinimumPageBytes = 16;

// Sends the settings to the delegate first and then prepares the document, if there is one. Does
// nothing without a delegate or a record.
void MSPubReader::readDocumentSettings() {
  if (delegate_ == nullptr || record_ == nullptr) return;
  auto *print = new PubPrintBlock(this);
  colourReader().readInks();
  pagesPerSheet_ = pagesPerSheetFor(print->flag(PubPrintBlock::kOnePagePerSheetFlag),
                                    print->sheetWidth, print->sheetHeight, record_->pageWidth,
                                    record_->pageHeight, record_->facingPages);
  MSP_ReaderDelegate &settings = *delegate_;
  settings.setDouble(MSP_ReaderDelegate::kPageWidth, record_->pageWidth);
  settings.setDouble(MSP_ReaderDelegate::kPageHeight, record_->pageHeight);
  settings.setBool(MSP_ReaderDelegate::kFacingPages, record_->facingPages);
  // No more pages than the file can hold, whatever the counts say: those
  // of the page list when there is one (every page has its chunk there),
  // otherwise one per 16 bytes of the contents.
  const int64_t listed = static_cast<int64_t>(record_->pageChunks.size());
  const int64_t room =
      listed > 0 ? listed : (stream() != nullptr ? stream()->length() : 0) / kMinimumPageBytes;
  const int64_t masters =
      std::clamp<int64_t>(record_->masterPageCount, 1, std::max<int64_t>(1, room));
  // With 5 listed chunks, 2 masters and a claimed 10 pages, the limit is 5 - 2 + 1, so 4 pages are
  // reported. The inner maximum keeps the upper limit at 1 or more, since std::clamp needs it not
  // to lie below the lower one.
  const int64_t pages = std::clamp<int64_t>(
      record_->documentPageCount, 1, std::max<int64_t>(1, listed > 0 ? room - masters + 1 : room));
  settings.setInt(MSP_ReaderDelegate::kMasterPageCount, static_cast<int32_t>(masters));
  settings.setInt(MSP_ReaderDelegate::kPageCount, static_cast<int32_t>(pages));
  settings.setInt(MSP_ReaderDelegate::kHorizontalUnits, record_->measurementUnit);
  settings.setInt(MSP_ReaderDelegate::kVerticalUnits, record_->measurementUnit);
  settings.setDouble(MSP_ReaderDelegate::kValue21, record_->value21);
  settings.setInt(MSP_ReaderDelegate::kPagesPerSheet, pagesPerSheet_);
  settings.setDouble(MSP_ReaderDelegate::kLeftMargin, print->margins[0]);
  settings.setDouble(MSP_ReaderDelegate::kRightMargin, print->margins[0]);
  settings.setDouble(MSP_ReaderDelegate::kTopMargin, print->margins[1]);
  settings.setDouble(MSP_ReaderDelegate::kBottomMargin, print->margins[1]);
  print->release();

  // Without a document the delegate still has all its settings; just the defaults are left out.
  if (document_ == nullptr) return;
  VKInitDocumentDefaults(document_->dataRec);
  document_->adjustDefaults();
  document_->prepareToRead();
  VKCreateDefaultStylesAndSwatches(document_->dataRec, 1);
}

// Fills chunk numbers in the record. The block's length counts its own 4 bytes, so a length of 16
// leaves 12 for fields. A number the block does not name keeps its earlier value, and a repeated
// one takes the last value.
void MSPubReader::readPageSizeBlock() {
  if (record_ == nullptr || !seekChunk(record_->chunkNumberBlock)) return;
  VKByteCursor *contents = stream();
  const auto length = static_cast<int32_t>(contents->next32());
  int64_t left = int64_t{length} - 4;
  // The stream's end is tested too, because the stated length may run past it.
  while (left > 0 && !MSPubFieldReader::atEnd(contents)) {
    int32_t id = 0;
    const int16_t type = fields().readTag(&id);
    left -= 2;
    int32_t value = 0;
    // The value is consumed before its id is looked at, so an unknown field is stepped over and
    // the next tag is read from the right place.
    left -= fields().skipField(type, nullptr, &value);
    switch (id) {
      case vkPublisherChunkNumberField::kTextBoxChunk:
        record_->textBoxChunk = value;
        break;
      case vkPublisherChunkNumberField::kChunk2:
        record_->chunk2 = value;
        break;
      case vkPublisherChunkNumberField::kChunk3:
        record_->chunk3 = value;
        break;
      case vkPublisherChunkNumberField::kFontListChunk:
        record_->fontListChunk = value;
        break;
      case vkPublisherChunkNumberField::kChunk5:
        record_->chunk5 = value;
        break;
      default:
        break;
    }
  }
}

// The new array is in place before the seek, so a missing section leaves an empty list and not a
// null one.
void MSPubReader::readBorderSection() {
  if (record_ == nullptr) return;
  VKReleaseAndNull(&borders_);
  borders_ = new VKArray();
  if (!seekChunk(record_->borderSectionChunk)) return;
  fields().readCountedListSection([] {},
                                  [this] {
                                    auto *border = new PubBorder(this);
                                    borders_->addObject(border);
                                    border->release();
                                  });
}

// Unlike the borders, the bullet array is made from within the list callbacks, so a missing chunk
// leaves it as it was, null on a first parse.
void MSPubReader::readBulletSection() {
  if (record_ == nullptr) return;
  const int32_t number = record_->bulletSectionChunk;
  if (number >= chunkCount() || !seekChunk(number)) return;
  fields().readCountedListSection(
      [this] {
        if (bullets_ == nullptr) bullets_ = new VKArray();
      },
      [this] {
        auto *bullet = new PubBullet(this);
        bullets_->addObject(bullet);
        bullet->release();
      });
}

// Hands the delegate the table objects whose ids the Quill EOBJ chunks list. A chunk with an
// impossible count is passed over and the next one is still tried.
void MSPubReader::readEmbeddedObjects() {
  if (objectTable_->count() == 0 || quillStream() == nullptr || delegate_ == nullptr) return;
  for (QuillChunk &found : quillChunks(quillStream(), "EOBJ")) {
    VKByteCursor *chunk = &found.bytes;
    const int64_t length = chunk->length();
    if (length <= 0) continue;
    chunk->moveTo(0);
    const int64_t count = static_cast<int32_t>(chunk->next32());
    // The ids stand at the chunk's end, 4 bytes each.
    if (count <= 0 || count > (length - 4) / 4) continue;
    // For a chunk of 44 bytes with 3 ids, the limit is (44 - 4) / 4 = 10, and reading starts at 44
    // - 12 = 32. The limit keeps the ids from overlapping the count at the front.
    chunk->moveTo(length - 4 * count);
    for (int64_t i = 0; i < count; ++i) {
      const auto id = static_cast<int32_t>(chunk->next32());
      // The cast gives null both for an id the table lacks and for a value of another type, and
      // either is skipped.
      auto *object = dynamic_cast<PubPropertyTable *>(objectTable_->objectValue(id, nullptr));
      if (object == nullptr) continue;
      // An object anchored in the text takes no text wrap.
      object->setBool(vkPublisherBoxSetting::kNoWrapSetting, true);
      delegate_->addEmbeddedObject(object);
    }
  }
}

void MSPubReader::setQuillStream(VKData *data) { quill_.hold(data, VKByteOrder::littleEndian); }

// Retains before releasing, as setCompoundFile does, so passing the same array again is harmless.
void MSPubReader::setTextBoxes(VKArray *boxes) {
  if (boxes != nullptr) boxes->retain();
  VKReleaseAndNull(&textBoxes_);
  textBoxes_ = boxes;
}

// Records a warning on the document and lets the parse go on. Without a document the text is
// dropped.
void MSPubReader::warn(const char *text) {
  if (document_ != nullptr)
    VKAddDocumentError(document_, vkReader::kVKDocumentErrorRead, vkReader::kVKDocumentErrorWarn,
                       kReadProblem, text);
}

// A record value of 0 or below counts as missing, so the default scale is used then and also
// before the record exists.
double MSPubReader::unitsPerInch() const {
  return record_ != nullptr && record_->unitsPerInch > 0 ? record_->unitsPerInch
                                                         : PubRecord::kUnitsPerInch;
}

// The picture reader looks pictures up in this array by 1-based index. With a null store it finds
// none.
void MSPubReader::setPictureStore(VKArray *store) {
  if (store != nullptr) store->retain();
  VKReleaseAndNull(&pictureStore_);
  pictureStore_ = store;
}

// --- Escher streams
