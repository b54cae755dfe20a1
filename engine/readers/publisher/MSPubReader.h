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

#include <cstdint>
#include <vector>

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

  // --- Contents record primitives. "stream" null means the current one.

  // Reads a field tag; stores the field id when asked and returns the type.
  int16_t readTag(int32_t *fieldId);
  // The same from the given stream; the current stream's byte order decides.
  int16_t readTagFrom(VKByteCursor *stream, int32_t *fieldId);
  // Consumes the payload of a field whose tag was read and answers the bytes
  // consumed (a block's length, at least its 4 length bytes). The value
  // receives the 16- or 32-bit integer, minus the length for blocks, or 0.
  int32_t skipField(int16_t type, VKByteCursor *stream, int32_t *value);
  // Reads a tag; a 32-bit field's value, otherwise -1 (payload left unread).
  int32_t readInt32Field();
  // One chunk-index entry: the value of the first type-23 field of a type-17
  // block (0 when none, or when the tag is not of type 17). The stream ends
  // at the block's end.
  int32_t readIndexEntry();
  // A block whose fields 1 and 2 give the two values; answers its length.
  int32_t readPair(double *first, double *second);
  // A length-prefixed string of 16-bit units (the length counts its own 4
  // bytes), owned by the caller: the low byte of each unit, or the units.
  // The length is stored when asked.
  VKString *readByteString(int32_t *length, VKByteCursor *stream);
  PubText *readUniString(int32_t *length, VKByteCursor *stream);
  // At most n units, ending after the first unit whose low byte (or whole
  // value) is 0; owned by the caller.
  VKString *readCString(VKByteCursor *stream, int32_t n);
  PubText *readUniCString(VKByteCursor *stream, int32_t n);
  // A 0-terminated little-endian UTF-16 string from the data's bytes.
  PubText *uniStringFromData(const VKData *data);
  // True when no field tag is left to read: block walks end there whatever
  // length their block claims. A jump by a length past the end stands at the
  // end (the cursor's moveTo), so the walks after it read nothing.
  static bool atEnd(const VKByteCursor *stream);
  // Types whose payload is a length-prefixed block.
  static bool isBlockType(int16_t type) { return (type >= 16 && type <= 20) || type == 24; }
  // The bytes a length-prefixed value of length L took: at least its 4.
  static int32_t blockBytes(int32_t length) { return length > 4 ? length : 4; }

  // --- Parse steps, in their order.

  // Reads the chunk index at the stream's position; false when it is not
  // there (or claims more entries than its bytes can hold).
  bool readChunkIndex();
  void readDocumentSettings();
  void readInks();
  void readPageSizeBlock();
  void readColourSection();
  void readBorderSection();
  void readBulletSection();
  void readEscherStreams();
  void readPages();
  void readTextBoxSection();
  void readTextAndStyles();
  void readEmbeddedObjects();

  // --- Drawings, pages and page objects.

  // Places every drawing shape with an anchor (and, recursively, the
  // members of groups): its Contents chunk or table anchoring and its frame
  // in inches, relative to its page or to its group's origin.
  void placeDrawingShapes(VKArray *shapes);
  // Page i of the page chunk list as kind 0 (master), 1 (document) or 2
  // (objects anchored in text, kept in the object table).
  void readPage(int32_t index, int32_t kind);
  // The page object of a chunk (count 1) and its drawing shape (lent);
  // null for a chunk without an offset. The stream position is kept.
  PubPageObject *readPageObject(int32_t chunkNumber, EscherShape **shape);
  // The shape of the list or of a group below it placed on the chunk.
  EscherShape *findShapeForObject(VKArray *shapes, int32_t chunkNumber, int32_t *position);
  void readMarginGuides(int32_t chunkNumber);
  int32_t readMarginList(int32_t count);

  // Turns (x, y) by the angle (degrees) about the centre.
  static void rotatePoint(double *x, double *y, double angle, double cx, double cy);
  // Exchanges x with y and width with height.
  static void swapRectAxes(double rect[4]);
  // Grows (min x, min y, max x, max y) to hold the point.
  static void extendBounds(VKPoint point, double bounds[4]);

  // The box of a page object and its drawing shape (count 1); the members
  // of a group take its rotation and frame.
  MSP_VKBox *readShape(PubPageObject *object, EscherShape *shape, const double *parentRotation,
                       const double *parentFrame);
  // Turns the frame a quarter for angles of 45 to 135 and 225 to 315.
  static void turnFrameQuarter(MSP_VKBox *box, double angle);
  // Outlines of preset shape types and of vertex lists.
  static void buildPresetOutline(MSP_VKBox *box, int32_t shapeType, const double *parentFrame);
  static void buildVertexOutline(MSP_VKBox *box, const VKData *vertices, const VKData *segments,
                                 double geometryWidth, double geometryHeight,
                                 const double *parentFrame);
  // The stop colours of a gradient-stops property (count 1).
  VKArray *readGradientStops(const VKData *bytes);
  // The side s a WordArt frame's text is sized by: the smaller side of the
  // frame, halved for the turned text types; its font size is 72 x s / 2.
  static double wordArtSide(const double frame[4], int32_t shapeType);
  static double wordArtSize(const double frame[4], int32_t shapeType);
  // The WordArt story of a box: the text in the style, scaled to the frame,
  // handed to the delegate; nothing for empty text.
  void makeWordArtText(MSP_VKBox *box, MSP_VKStyle *style, const PubText *text, double side);
  // A registered colour (held by the document) for a packed colour value,
  // a name (a string or data) and its two words; null for no colour.
  MSP_VKColor *makeColour(int32_t value, VKObject *name, int32_t a, int32_t b);
  // The colour the document keeps for this one: an equal listed colour
  // (this one released) or this one, listed.
  MSP_VKColor *registerColour(MSP_VKColor *colour);

  // The picture of a 1-based picture-store index (lent: the store entry
  // keeps it); null when there is none.
  MSP_VKImage *readPicture(int32_t index);
  // Names a frame's picture from its file name, unique in the document.
  void namePicture(MSP_VKImage *picture, const PubText *fileName);
  // The extension of a picture type and its first bytes.
  static const char *extensionFor(int32_t pictureType, const uint8_t *bytes, int64_t length);
  // Appends the value cut (not rounded) to hundredths, with exactly the given
  // number of decimals (at most 6; none for 0 or fewer): version numbers and
  // tint percentages in names.
  static void appendNumber(VKString *text, double value, int decimals);
  // Inflated zlib data (owned by the caller). The output is sized by the
  // declared size, but never above 256 MiB nor 1032 times the compressed size
  // (deflate's best ratio); it keeps the bytes produced, none when nothing
  // inflates.
  static VKData *inflatedData(const uint8_t *compressed, int64_t compressedSize,
                              int64_t declaredSize);
  static constexpr int64_t kMaximumInflatedBytes = int64_t{256} << 20;
  static constexpr int64_t kMaximumInflateRatio = 1032;
  PubImageLoader *imageLoader() const { return imageLoader_; }

  // --- Inks and colours.

  // The ink chunk at the stream's position into the ink list; its length.
  int32_t readInkChunk();
  // One ink block into the current ink (skipped when the ink list has no
  // such ink); its length.
  int32_t readInkBlock();
  // Puts the ink at the index of the ink list, over the one there, or last.
  void placeInk(MSPubInk *ink, int64_t index);
  // One entry of the colour section, listed with the delegate.
  void readColourEntry();
  // "PL  " into the colour list: one entry per palette entry, a no-colour
  // colour where none can be made, so that later numbers keep their place.
  void readPaletteChunk();
  VKArray *colours() const { return colours_; }

  // --- Fonts, style sheets and text of the Quill stream.

  // "FONT" into the delegate's font list (duplicates kept).
  void readFontChunk();
  // The Contents stream's font-list chunk into the parser's font array.
  void readFontList();
  // One font entry at the stream's position (count 1, never null).
  MSP_VKFont *readFontEntry();
  VKArray *fonts() const { return fonts_; }
  // "STSH" 0, 1 and 2: named style-sheet styles to the delegate.
  void readStyleSheets();
  void readStyleNames();
  // A copy of the style (count 1), or the base style without one.
  MSP_VKStyle *makeSheetStyle(const MSP_VKStyle *style);
  // One style-sheet block (the stream at its length) into the style.
  void readStyleFields(VKByteCursor *chunk, MSP_VKStyle *style, bool paragraph);
  void readSecondStyleSheet();
  VKArray *sheetStyles() const { return sheetStyles_; }
  // "TEXT", "STRS", "SYID", "FDPP" and "FDPC", then the stories. There is
  // no lighter reader of "TEXT" and "STRS" alone for a collector of plain
  // story texts: the collector takes the stories with their runs from here
  // and never asks for plain texts.
  int32_t readTextChunks();
  PubText *text() const { return text_; }
  VKArray *paragraphRuns() const { return paragraphRuns_; }
  VKArray *characterRuns() const { return characterRuns_; }

  // Sub-blocks of the text and style fields; each answers the bytes its
  // caller counts.
  int32_t readFontIndexBlock(VKByteCursor *chunk, int32_t *fontNumber, bool *found);
  int32_t readFontNumberBlock(VKByteCursor *chunk, int32_t *fontNumber);
  int32_t readColourIndexBlock(VKByteCursor *chunk, int32_t *colourNumber);
  int32_t readListColourBlock(VKByteCursor *chunk, int32_t *colourNumber);
  int32_t readBulletBlock(VKByteCursor *chunk, int32_t *bulletCode, int32_t *numbering);
  // The tab stops of a tab field (count 1) or null; the stream at the field's
  // length.
  VKArray *readTabField(VKByteCursor *chunk);
  void readTabStops(VKByteCursor *chunk, int32_t count, VKArray *tabs);
  // The Unicode character of a symbol-font bullet code.
  static char16_t bulletCharacter(int32_t code);

  // --- Stories, text boxes and table text.

  // Copies (count 1) of the runs covering [start, start + length), their
  // ranges relative to start and kept within the slice.
  static VKArray *sliceStyleRuns(const VKArray *runs, int64_t start, int64_t length);
  // The same for inline markers; null when none covers the slice.
  static VKArray *sliceInlineRuns(const VKArray *runs, int64_t start, int64_t length);
  // Character runs laid over the paragraph runs.
  void mergeStoryRuns(MSP_VKTextStory *story);
  // The next text box with the key at or after *position (0 without one).
  PubTextBox *findTextBox(int32_t key, int64_t *position) const;
  void readTextBoxEntry();
  // The first box of the page items with that object key; null when none.
  MSP_VKComponent *boxForObjectKey(int32_t key) const;
  // Shares the story's text and runs out among the cells of the
  // component's table; "TCD " of the story's number gives the cell ends.
  void readTableText(MSP_VKComponent *component, MSP_VKTextStory *story, int32_t storyNumber);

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
  void setInks(VKArray *inks);
  int16_t versionId() const { return versionId_; }
  int32_t majorVersion() const { return majorVersion_; }
  PubHeader *header() const { return header_; }
  PubRecord *record() const { return record_; }
  int32_t pagesPerSheet() const { return pagesPerSheet_; }
  int32_t inkChunkNumber() const { return inkChunkNumber_; }
  void setInkChunkNumber(int32_t number) { inkChunkNumber_ = number; }
  VKArray *inks() const { return inks_; }
  VKArray *borders() const { return borders_; }
  VKArray *bullets() const { return bullets_; }
  VKArray *textBoxes() const { return textBoxes_; }
  PubPropertyTable *objectTable() const { return objectTable_; }
  const VKString *colourSchemeName() const { return colourSchemeName_; }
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
  // The stream a primitive reads: the given one or the current one.
  VKByteCursor *streamOr(VKByteCursor *stream) const;
  // Reads list elements: a list field's length, then count elements through
  // the reader, never past the list's end; the stream then stands at the
  // list's end. Answers the bytes the list took.
  template <typename ReadElement>
  int32_t readList(int64_t count, ReadElement readElement);
  // A section holding one counted list, the stream at its length: field 1
  // gives the count, a block in field 2 the elements. onList runs when the
  // block is found, before its elements are read.
  template <typename OnList, typename ReadElement>
  void readCountedListSection(OnList onList, ReadElement readElement);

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
  VKArray *borders_ = nullptr;
  VKArray *bullets_ = nullptr;
  VKArray *inks_ = nullptr;
  int32_t currentInk_ = 0;
  int32_t inkChunkNumber_ = 0;
  VKString *colourSchemeName_ = nullptr;
  PubPropertyTable *objectTable_ = nullptr;
  VKArray *drawingList_ = nullptr;
  VKArray *shapeList_ = nullptr;
  VKArray *pictureStore_ = nullptr;
  VKArray *colours_ = nullptr;
  VKArray *fonts_ = nullptr;
  VKArray *styleNames_ = nullptr;
  VKArray *sheetStyles_ = nullptr;
  PubText *text_ = nullptr;
  VKArray *paragraphRuns_ = nullptr;
  VKArray *characterRuns_ = nullptr;
  MSP_VKFontMetrics *fontMetrics_ = nullptr;
  // The bullet size of paragraph blocks carries over from run to run.
  double bulletSize_ = 10;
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
