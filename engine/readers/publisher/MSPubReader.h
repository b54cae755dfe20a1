#pragma once

// The Publisher parser: reads the "Contents" stream of a Publisher file and
// the streams beside it ("Escher/EscherStm", "Escher/EscherDelayStm",
// "Quill/QuillSub/CONTENTS") into a reader delegate.
//
// The Contents stream is a set of chunks, each a block of tagged fields: a
// 16-bit tag holds a 5-bit type, which fixes the size of the payload, and an
// 11-bit field id. A block is a 32-bit length that counts its own 4 bytes,
// then fields; readers walk a block's fields while bytes remain, handle the
// ids they know and skip the others by type. The chunk index, which the
// header points to, gives each chunk number its offset.
//
// Counts read from the file are bounded by the bytes left, and no walk moves
// backwards: a block length below 4 carries no payload. Fields are read with
// the byte cursor's next reads: a field cut by the end of a stream reads as 0.
//
// The reader keeps the state the record families share and reads through
// parts, one per family: the field primitives, the text, the colours, the
// pages, the shapes and the pictures. Each part holds a reference to the
// reader and may reach its private state.

#include <cstdint>
#include <vector>

#include "engine/readers/publisher/MSPubColourReader.h"
#include "engine/readers/publisher/MSPubFieldReader.h"
#include "engine/readers/publisher/MSPubPageReader.h"
#include "engine/readers/publisher/MSPubPictureReader.h"
#include "engine/readers/publisher/MSPubShapeReader.h"
#include "engine/readers/publisher/MSPubTextReader.h"
#include "engine/readers/publisher/library/MSP_VKReader.h"
#include "engine/readers/publisher/library/PubHeldBytes.h"

class EscherShape;
class MSP_ReaderDelegate;
class VKArray;
class MSP_VKBox;
class MSP_VKColor;
class MSPubInk;
class VKDictionary;
class MSP_VKImage;
class VKObject;
class PubImageLoader;
class PubPageObject;
struct VKPoint;
class VKData;
class PubPropertyTable;
class VKByteCursor;
class VKString;
class PubText;
class PubHeader;
class PubRecord;
class PubTextBox;
class MSP_VKComponent;
class MSP_VKFont;
class MSP_VKFontMetrics;
class MSP_VKStyle;
class MSP_VKTextStory;
class OLEReader;

namespace vkReader {
class VK_MSPubReader;
}

class MSPubReader : public MSP_VKReader {
 public:
  // Field types with a meaning of their own.
  static constexpr int16_t kFalseType = 0;     // a flag that is off, no payload
  static constexpr int16_t kTrueType = 1;      // a flag that is on, no payload
  static constexpr int16_t kByteFlagType = 2;  // 16-bit: a flag in its first byte
  static constexpr int16_t kInt16Type = 3;
  static constexpr int16_t kInt32Type = 4;
  static constexpr int16_t kReferenceType = 13;  // 32-bit: a chunk number
  static constexpr int16_t kOtherReferenceType = 14;
  static constexpr int16_t kBlockType = 17;
  static constexpr int16_t kListType = 18;
  static constexpr int16_t kOtherBlockType = 19;
  static constexpr int16_t kOtherListType = 20;
  static constexpr int16_t kIndexValueType = 23;
  // The format numbers of files before Publisher 2002 lie below this.
  static constexpr int16_t kFirstFormatNumber = 1000;

  MSPubReader();

  // 3 when the stream's header has magic 0xACE7 or 0xACE8 and a format
  // number of at least 1000 (the stream becomes current), else 0.
  int open(VKData *data, VKByteOrder order) override;
  // True when the last open refused a header of the right magic whose
  // format number is below 1000: a file from before Publisher 2002.
  bool refusedOlderFormat() const { return refusedOlderFormat_; }
  // Reads the whole document into the delegate (an MSP_ReaderDelegate): 0,
  // or -1 when there is no valid chunk index.
  int parse(void *delegate) override;

  // The parts that read the record families, sharing this reader's state.
  MSPubFieldReader &fields() { return fields_; }
  MSPubTextReader &textReader() { return textReader_; }
  MSPubColourReader &colourReader() { return colourReader_; }
  MSPubPageReader &pageReader() { return pageReader_; }
  MSPubShapeReader &shapeReader() { return shapeReader_; }
  MSPubPictureReader &pictureReader() { return pictureReader_; }

  // --- The parse steps the reader takes itself; its parts take the others.

  // Reads the chunk index at the stream's position; false when it is not
  // there (or claims more entries than its bytes can hold).
  bool readChunkIndex();
  void readDocumentSettings();
  void readPageSizeBlock();
  void readBorderSection();
  void readBulletSection();
  void readEmbeddedObjects();

  // --- State the parts share.

  PubImageLoader *imageLoader() const { return imageLoader_; }
  VKArray *drawingList() const { return drawingList_; }
  VKArray *shapeList() const { return shapeList_; }
  VKArray *pictureStore() const { return pictureStore_; }
  void setPictureStore(VKArray *store);
  // Records a read problem in the document's error list.
  void warn(const char *text);
  double unitsPerInch() const;

  // The offset of a chunk; 0 for a number outside the index.
  int64_t chunkOffset(int64_t number) const;
  int64_t chunkCount() const { return static_cast<int64_t>(chunkOffsets_.size()); }
  // Seeks the current stream to the chunk; false when it is absent.
  bool seekChunk(int64_t number);

  void setDocument(vkReader::VK_MSPubReader *document) { document_ = document; }
  // The compound file (retained) whose Escher and Quill streams parse reads
  // beside the Contents stream; without one they are absent.
  void setCompoundFile(OLEReader *compoundFile);
  vkReader::VK_MSPubReader *document() const { return document_; }
  MSP_ReaderDelegate *delegate() const { return delegate_; }
  // What parse sets, for reading single record families: the delegate (not
  // retained) and the Quill contents stream (retained).
  void setDelegate(MSP_ReaderDelegate *delegate) { delegate_ = delegate; }
  void setQuillStream(VKData *data);
  void setTextBoxes(VKArray *boxes);
  int16_t versionId() const { return versionId_; }
  int32_t majorVersion() const { return majorVersion_; }
  PubHeader *header() const { return header_; }
  PubRecord *record() const { return record_; }
  int32_t pagesPerSheet() const { return pagesPerSheet_; }
  VKArray *borders() const { return borders_; }
  VKArray *bullets() const { return bullets_; }
  VKArray *textBoxes() const { return textBoxes_; }
  PubPropertyTable *objectTable() const { return objectTable_; }
  VKByteCursor *escherStream() const { return escher_.cursor(); }
  VKByteCursor *escherDelayStream() const { return escherDelay_.cursor(); }
  VKByteCursor *quillStream() const { return quill_.cursor(); }

  // Pages per sheet of a print sheet and a page (inches): 1 with the
  // one-page-per-sheet flag, else whole(sheet height / page height) x
  // whole(sheet width / page width) for a non-zero page size; at least 1,
  // and at least 2 with facing pages.
  static int32_t pagesPerSheetFor(bool onePagePerSheet, double sheetWidth, double sheetHeight,
                                  double pageWidth, double pageHeight, bool facingPages);

 protected:
  ~MSPubReader() override;

 private:
  // The parts read and fill the reader's shared state.
  friend class MSPubFieldReader;
  friend class MSPubTextReader;
  friend class MSPubColourReader;
  friend class MSPubPageReader;
  friend class MSPubShapeReader;
  friend class MSPubPictureReader;

  MSPubFieldReader fields_{*this};
  MSPubTextReader textReader_{*this};
  MSPubColourReader colourReader_{*this};
  MSPubPageReader pageReader_{*this};
  MSPubShapeReader shapeReader_{*this};
  MSPubPictureReader pictureReader_{*this};
  vkReader::VK_MSPubReader *document_ = nullptr;  // not retained
  MSP_ReaderDelegate *delegate_ = nullptr;        // not retained
  PubHeader *header_ = nullptr;
  PubRecord *record_ = nullptr;
  std::vector<int32_t> chunkOffsets_;
  OLEReader *compoundFile_ = nullptr;
  // The sibling streams, read little-endian.
  PubHeldBytes escher_;
  PubHeldBytes escherDelay_;
  PubHeldBytes quill_;
  VKArray *textBoxes_ = nullptr;
  // Links of tables to the stories their objects name, made as pages are
  // read; they join the text boxes after the file's own entries.
  VKArray *tableTextLinks_ = nullptr;
  VKArray *borders_ = nullptr;
  VKArray *bullets_ = nullptr;
  PubPropertyTable *objectTable_ = nullptr;
  VKArray *drawingList_ = nullptr;
  VKArray *shapeList_ = nullptr;
  VKArray *pictureStore_ = nullptr;
  MSP_VKFontMetrics *fontMetrics_ = nullptr;
  PubImageLoader *imageLoader_ = nullptr;
  VKDictionary *pictureNames_ = nullptr;
  int32_t shapeDepth_ = 0;
  int32_t readDepth_ = 0;
  std::vector<int32_t> objectsInProgress_;
  bool warnedDepth_ = false;
  int32_t pagesPerSheet_ = 1;
  int16_t versionId_ = 0;
  int32_t majorVersion_ = 0;
  bool refusedOlderFormat_ = false;
};
