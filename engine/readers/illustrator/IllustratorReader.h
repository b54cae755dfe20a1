#pragma once

// The Illustrator reader. An Illustrator file saved with PDF compatibility
// is a PDF whose piece dictionary (of the catalog, the page-tree root or a
// page) keeps the native document as private data: PostScript-level text
// in one or more streams, in current files compressed (zlib or Zstandard).
// The reader is a PDF reader that adds one step: while the PDF read runs,
// after the page sizes and before any page content, readNativeContent joins
// the private data into text and reads its header comments and sections.
//
// The text is read through a small tokenizer (IllustratorTokenizer) over the
// header text, then the body text, byte by byte with no look-ahead buffer.
// Its operations and buffers (token, string, operand slots) are the
// reader's own in use, held in the tokens member rather than declared on
// the reader so that the reader class stays a readable size.

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/pdf/reconstruct/VKPDFPlacedArt.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/readers/illustrator/IllustratorShapeBuilder.h"
#include "engine/readers/illustrator/IllustratorTokenizer.h"

class VKArray;
class VKData;
class VKPageItem;
class VKPath;
class VKShape;
struct VKPathPoint;
struct VKMatrix;
struct VKPDFPieceInformation;

// A colour of the header, a palette, a raster's colour space or the art.
// A cleared record stands for no colour.
struct VKAIColorRec {
  int32_t swatchId = 0;  // the document swatch made or found for it
  char name[1026] = {};
  char op[3] = {};        // the first two characters of the operator that set it
  char modelTag[4] = {};  // "CMYK", "RGBC"; raster colour spaces also "LABC", "GRAY", "HSBC"
  int32_t componentCount = 0;
  double components[17] = {};  // the operands in file order
  uint8_t flags = 0;           // VKAIColorFlag bits
};

enum VKAIColorFlag : uint8_t {
  kVKAIColorCustom = 1u << 0,
  kVKAIColorGradient = 1u << 1,
  kVKAIColorUsed = 1u << 2,
  kVKAIColorUsedAsFill = 1u << 3,
  kVKAIColorUsedAsStroke = 1u << 4,
  kVKAIColorRasterSpace = 1u << 5,
};

// The drawing state of one art layer: the colours, the stroke weight, the
// path being built and the paint flags.
struct VKAIDrawState : VKPDFArtRecord {
  VKAIColorRec fillColor;
  VKAIColorRec strokeColor;
};

// A font of "%%DocumentFonts:" (needed 0) or "%%DocumentNeededFonts:" (1).
struct VKAIFontRec {
  int32_t needed = 0;
  char name[1026] = {};
};

// A named position area of the document data: its ruler origin and the
// rectangle its two position points give.
struct VKAIPositionRec {
  int32_t index = 0;  // 1-based place in the list
  char name[1026] = {};
  double rulerOriginX = 0;
  double rulerOriginY = 0;
  VKRect bounds;      // top, left, bottom, right
  uint8_t flags = 0;  // bit 0: first point seen, bit 1: second point seen
};

namespace vkReader {

// Whether a token of the text is the given word, byte for byte.
inline bool sameToken(const char *token, const char *word) { return std::strcmp(token, word) == 0; }

class IllustratorReader : public VKPDFDocument, public VKPDFArtSource {
 public:
  // Bytes of a token, a string or an operand, without the terminating 0.
  static constexpr int32_t kTextLimit = IllustratorTokenizer::kTextLimit;
  static constexpr int32_t kProgressSteps = 64;

  // The bridge's reader creation: the PDF reader opens the file and reads
  // its structure (the private-data table included), then the fields are
  // set up. path and settings may be null.
  static IllustratorReader *create(VKFilePath *path, VKInputStream *stream,
                                   VKAppPreferences *settings);
  IllustratorReader(VKFilePath *path, VKInputStream *stream, VKAppPreferences *settings);

  // 0 read; -2 cancelled; -3 no Illustrator private data or nothing read.
  int32_t readNativeContent() override;

  // 0, or -2 when the document's stepProgress asks to stop; reports one of
  // 64 steps each time the read position passes the next 64th of the text.
  int32_t stepReadProgress();
  // The page size and origin from the first PDF page. The page spreads
  // (unless the file keeps its PDF pages) are made at the end of
  // readNativeContent.
  void setUpPageGeometry();
  void finishDocumentInfo();

  // Private data: 1 when read (even empty), 0 when nothing to read.
  int32_t loadPrivateData();

  // Header comments and sections: 0, or -2 when cancelled.
  int32_t readHeaderComments();
  int32_t readSections();
  VKAIColorRec *findColor(const VKAIColorRec *color);
  bool hasFont(const VKAIFontRec *font);
  void addFont(const VKAIFontRec *font);
  void skipArtStyles();
  void skipSection(const char *endMarker);
  bool isDocumentFile(const std::u16string &path);

  // Document data.
  int32_t readDocumentData();
  int32_t readTextDocument();

  // Data blocks and the thumbnail. readDataBlock: new decoded
  // bytes (the caller's), or null when endLiteral comes first or the text
  // ends before "/ASCII85Decode".
  VKData *readDataBlock(const char *endLiteral);
  void readThumbnail();

  // Palettes and gradients.
  int32_t readPalette();
  int32_t readGradient();

  // Art layers: 0, or -2 when cancelled.
  int32_t readLayerArt();
  void clearDrawState(VKAIDrawState *state);
  void releaseDrawState(VKAIDrawState *state);
  void beginPathList(VKAIDrawState *state);
  void addPathPoint(VKAIDrawState *state, const VKPathPoint *point, bool curveFlag);
  void setColorFromOperator(VKAIColorRec *color);

  // Colours and swatches.
  static void copyColorOperator(VKAIColorRec *color, const char *token);
  int32_t applyColorOperator(VKAIColorRec *color);
  int32_t swatchForColor(VKAIDrawState *state, int32_t which);
  int32_t createSwatch(VKAIColorRec *color);

  // Placed files and rasters.
  void readPlacedArt(VKAIDrawState *state);
  void readRaster(VKAIDrawState *state);
  void addPlacedRecord(const VKAIPlacedRec *record);
  bool readPlacedXMPSizes(VKData *xmp, VKAIPlacedRec *record);
  void readXMPValue(VKData *xmp, char *buffer);
  const VKAIPositionRec *findRecordIntersecting(const VKRect *rect);
  void placeItemBounds(VKAIPlacedRec *record, VKRect *rect);

  // The frame builder's questions.
  double artOffsetX() const override { return pageOriginX; }
  double artOffsetY() const override { return pageOriginY; }
  VKShape *buildArtShape(VKArray *paths, double dx, double dy) override {
    return IllustratorShapeBuilder::buildShape(paths, dx, dy);
  }
  int32_t artSwatch(VKPDFArtRecord *art, int32_t which) override {
    return swatchForColor(static_cast<VKAIDrawState *>(art), which);
  }
  void placeArtPicture(VKPageItem *frame, const VKAIPlacedRec *placed) override;

  // The tokenizer over the header text, then the body text.
  IllustratorTokenizer tokens;
  // Reading state, open to the section readers and the tests.
  char stringBuffer[kTextLimit + 2] = {};
  VKPDFPieceInformation *privateData = nullptr;  // inside the context
  VKData *positionList = nullptr;                // VKAIPositionRec, owned
  VKData *colorList = nullptr;                   // VKAIColorRec, owned
  VKData *fontList = nullptr;                    // VKAIFontRec, owned
  VKData *documentFileList = nullptr;            // VKUniStr1024, owned
  VKData *textDocumentData = nullptr;            // the text-document block, owned
  int64_t totalBytes = 0;
  int32_t progressSteps = 0;
  double pageWidth = 0;
  double pageHeight = 0;
  double pageOriginX = 0;
  double pageOriginY = 0;
  VKRect cropMarks;
  double artWidth = 0;
  double artHeight = 0;
  double targetResolution = 800.0;
  int32_t colorModel = 0;
  int32_t pdfCompatibility = 0;
  int32_t readAIThumbnail = 0;
  int32_t writeAIThumbnail = 0;
  VKData *bodyText = nullptr;  // owned
  // The art readers'.
  double currentPointX = 0;
  double currentPointY = 0;
  char layerName[kTextLimit + 2] = {};
  int32_t placedSerial = 0;
  int32_t markedPlacedSerial = 0;
  // The private data's placedList, kept after the PDF read releases the
  // private data.
  VKRef<VKData> placedRecords;
  // The folder a conversion writes into: with writeAIThumbnail on, the
  // thumbnail is written there as "NAME.bmp" (never over an existing file).
  std::string thumbnailFolder;

 protected:
  ~IllustratorReader() override;

 private:
  void initFields();
  // The header's lists; each leaves in tokenBuffer the comment token that
  // ended it (empty at the end of the text).
  void readColorNameList();
  void readColorList(const char *modelTag, int32_t components, bool custom);
  void readFontList(bool needed);
  void readFileList();
  // Handles the comment token in tokenBuffer; 1 when the header text ends
  // here.
  int32_t handleHeaderToken();
  void decodePayload(int32_t compressionKind);
  bool writesThumbnailFile() const;
  void writeThumbnailFile(const VKData *bitmap);
};

}  // namespace vkReader
