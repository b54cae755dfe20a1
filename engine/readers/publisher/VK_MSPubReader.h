#pragma once

// The engine document of Microsoft Publisher files (document type 24). The
// bridge makes it with create, then calls openFile, prepareToRead and read.
// openFile opens the compound file, finds its "Contents" stream and runs
// the whole Publisher parse into a reader delegate, which also hands over
// the page set-up; read converts what the delegate holds into the model.
// Files whose Contents format number is below 1000 (Publisher 2000 and
// older) are refused.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/model/VKDocument.h"

class MSPubReader;
class MSP_ReaderDelegate;
class MSP_VKBox;
class MSP_VKComponent;
class VKObject;
class MSP_VKImage;
class MSP_VKTable;
class VKPageItem;
class VKStory;
struct VKPageItemRec;
struct VKRect;
class VKByteCursor;
class OLEReader;
class VKAppPreferences;
class VKColorData;
class VKFontFamily;
class MSP_VKColor;
class MSP_VKFont;
class MSP_VKStyle;
class VKArray;
struct VKCharAttribs;
struct VKParaAttribs;
class VKFilePath;
class VKInputStream;

namespace vkReader {

// What a swatch is made from: a name, the Publisher colour model (0 RGB, 1
// CMYK, 2 to 4 other), the colour space (3 RGB, 4 CMYK), components from 0
// to 1, flags, and tints in percent.
struct MSPubColourSpec {
  char name[1024] = {};
  int32_t model = 0;
  int32_t space = 0;
  double components[4] = {};
  bool pantone = false;
  bool noColour = false;
  double tint = 100;
  double secondTint = 100;
};

class VK_MSPubReader : public VKDocument {
 public:
  // The largest file read: the compound file is held whole while it is
  // parsed, and real Publisher files stay far below this.
  static constexpr int64_t kMaximumFileBytes = int64_t{512} << 20;

  // A new unread document (count 1); path and preferences may be null.
  static VK_MSPubReader *create(VKFilePath *path, VKAppPreferences *preferences);

  // The Publisher version code of a Contents header's version id (2002 to
  // 2010, 365, or the codes of older versions); 365 for ids not listed.
  static int32_t versionCodeForId(int32_t versionId);
  // The model's measurement-unit code of a Publisher unit code: codes 1 to
  // 7 give 0 to 6; others the region's default (points for region 0 or -1,
  // else millimetres).
  static int32_t measurementUnits(int32_t code, int32_t regionCode);

  // 0 when the file opened and parsed; -1 otherwise (not a compound file, no
  // "Contents" stream, a header refused, no chunk index), when nothing of the
  // Publisher machinery is kept.
  int32_t openFile(VKInputStream *stream) override;
  // True when the last openFile refused a file from before Publisher 2002
  // (Publisher 2000, 98, 97 and older), which this reader does not read.
  bool refusedOlderFormat() const { return refusedOlderFormat_; }
  // Releases the Publisher machinery; a second call does nothing.
  void closeFile() override;
  void adjustDefaults() override;
  int64_t prepareToRead() override;
  // 0, or -2 when cancelled before or after the conversion.
  int32_t read() override;

  MSPubReader *parser() const { return parser_; }
  MSP_ReaderDelegate *delegate() const { return delegate_; }
  // Converts from a delegate filled elsewhere (retained), the one held
  // before released.
  void attachDelegate(MSP_ReaderDelegate *delegate);
  double pageWidth() const { return pageWidth_; }
  double pageHeight() const { return pageHeight_; }
  bool facingPages() const { return facingPages_ != 0; }
  double originX() const { return originX_; }
  double originY() const { return originY_; }
  int32_t masterPageCount() const { return masterPageCount_; }
  int32_t spreadCount() const { return spreadCount_; }
  int32_t pageCount() const { return pageCount_; }
  int32_t versionCode() const { return versionCode_; }

  // The model's stroke type of a Publisher line style.
  static int32_t strokeTypeForLineStyle(int32_t lineStyle);

  // Colours, fonts and styles into the model.
  void convertColours();
  // The gradient swatch of a colour with two stops or more; null otherwise.
  VKColorData *convertGradient(MSP_VKColor *colour);
  VKColorData *createSwatch(const MSPubColourSpec &spec);
  void convertFonts();
  // 1 when converted or already done, 0 for a font without a name.
  int32_t convertFont(MSP_VKFont *font);
  void convertCharacterStyles();
  void convertCharacterStyle(MSP_VKStyle *style);
  void convertParagraphStyles();
  void convertParagraphStyle(MSP_VKStyle *style);
  void applyParagraphSettings(const MSP_VKStyle *style, VKParaAttribs *paragraph);
  void applyCharacterSettings(const MSP_VKStyle *style, VKCharAttribs *character);
  VKFontFamily *fontFamilyNamed(const char *name) const;
  // The swatch id of a colour: its own, its base's, or 0.
  int32_t swatchIdOf(const MSP_VKColor *colour) const;

  // Bounds in points of a rectangle in inches (x, y, width, height), the
  // origin not added.
  static VKRect boxBounds(const double rect[4]);
  // The page items of one page box (-1 without one).
  int32_t convertPageContent(MSP_VKComponent *page, int32_t pageIndex, bool master);
  // One box into a page item of the current spread; null for boxes that
  // give none.
  VKPageItem *convertBox(MSP_VKBox *box, int32_t pageIndex, bool master);

 protected:
  VK_MSPubReader(VKFilePath *path, VKAppPreferences *preferences);
  ~VK_MSPubReader() override;

 private:
  int32_t openAndParse(VKInputStream *stream);
  void convertMasterPages();
  void convertPages();
  void applyFillStrokeAndTransform(MSP_VKBox *box, VKPageItemRec *item);
  void convertTextFrame(MSP_VKBox *box, VKPageItem *item, VKObject *story);
  // Links the frames of every story shown in more than one box into one
  // thread, in the order of the story's boxes: the first frame shows the
  // whole text, the later ones follow it.
  void threadStoryFrames();
  void convertTableFrame(MSP_VKBox *box, VKPageItem *item, MSP_VKTable *table);
  VKStory *makeStory(VKPageItem *item, const char16_t *units, int64_t count);
  // Runs of the Publisher run lists over [first, last) of the story.
  void convertParagraphRuns(VKStory *story, VKArray *runs, int32_t first, int32_t last);
  void convertCharacterRuns(VKStory *story, VKArray *runs, int32_t first, int32_t last);
  void convertTable(MSP_VKBox *box, VKPageItem *item, VKStory *story, MSP_VKTable *table);
  void convertImage(MSP_VKBox *box, VKPageItemRec *item, MSP_VKImage *image);
  // The path geometry of an ellipse or of a shape drawn by its outline, in
  // the item's bounds: an Oval or a Polygon instead of the rectangle of its
  // frame.
  void convertOutline(MSP_VKBox *box, VKPageItemRec *item);

  VKFilePath *sourcePath_ = nullptr;  // borrowed
  OLEReader *oleReader_ = nullptr;
  MSPubReader *parser_ = nullptr;
  MSP_ReaderDelegate *delegate_ = nullptr;
  double pageWidth_ = 0;
  double pageHeight_ = 0;
  int32_t facingPages_ = 0;
  double originX_ = 0;
  double originY_ = 0;
  int32_t masterPageCount_ = 0;
  int32_t spreadCount_ = 0;
  int32_t pageCount_ = 0;
  int32_t furtherCounts_[2] = {};
  int32_t versionCode_ = 0;
  bool refusedOlderFormat_ = false;
  int32_t pictureCounter_ = 0;
  int32_t gradientCounter_ = 0;
  // The model story made of each Publisher story, and the frame each box
  // with a story became (both borrowed from the model).
  std::unordered_map<const VKObject *, VKStory *> convertedStories_;
  std::unordered_map<const MSP_VKComponent *, VKPageItem *> storyFrames_;
  std::vector<const VKObject *> storyOrder_;
};

}  // namespace vkReader
