#pragma once

// The PDF reader. Its constructor already opens the file and reads the
// document-level structure into the reading context; read() then fills the
// document model with the pages. The outcome of opening stays in the
// context (error code, damaged-file mark, cancel flag) and surfaces in
// read().

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/model/VKDocument.h"
#include "engine/pdf/file/document/VKPDFContext.h"

class VKAppPreferences;
class VKArray;
class VKFilePath;
class VKInputStream;
struct VKPDFPage;
class VKPageItem;
class VKShape;
class VKSpread;
struct VKColorDataRec;
struct VKPDFGradient;
struct VKPDFPageObject;
struct VKPDFTable;

// 'PDF ' as a 32-bit code.
constexpr uint32_t kVKPDFDocumentTypeCode = 0x50444620;

// Releases what only the read needs (the XObject cache and the
// piece-information record); run at the end of every read.
void VKPDFReleaseAfterRead(VKPDFContext *context);

namespace vkReader {

class VKPDFDocument : public VKDocument {
 public:
  // path and settings may be null; stream is required (it is rewound) and
  // stays the caller's. passwordProvider is asked when an encrypted file
  // needs a password; without one the question counts as cancelled. The
  // constructor does the PDF reader's set-up (initPDFDocument) that the
  // Illustrator reader runs before its own.
  VKPDFDocument(VKFilePath *path, VKInputStream *stream, VKAppPreferences *settings,
                VKPDFPasswordProvider passwordProvider = nullptr);

  void adjustDefaults() override;
  // 0; -2 cancelled or locked; -3 not a readable PDF, damaged, or a read
  // error; -9 an unsupported security handler; or a negative code of the
  // page driver.
  int32_t read() override;
  // 2 x page count + 2.
  int64_t prepareToRead() override;
  // After a successful read: one frame per spread whose picture is its page
  // drawn as a one-page PDF; 1 when the image list is not empty.
  int32_t collectImages() override;
  // The Illustrator data of a file that carries it; -3 here (none).
  virtual int32_t readNativeContent();

  // Page reconstruction. convertPage (the per-page driver,
  // VKPDFConvertPage) turns one interpreted page into page
  // items on its spread: the status of numbering the spread's pages, or 0
  // when the page has no objects. addPageSpread makes the page's spread
  // (and the first layer and master spread when missing): true when the
  // page has objects to convert. The conversion has no empty hook steps
  // (VKPDFPageConversionHook after the run preparation, VKPDFAfterPagesHook
  // after the last page): they would do nothing.
  int32_t convertPage(VKPDFPage *page);
  bool addPageSpread(VKPDFPage *page);
  // The page loop's turn of a page just read. While the spread handed over
  // last is still being written, prepareTextAhead gives the page's text the
  // steps that only look at its objects (characters and widths, runs joined
  // and split, vertical columns, tables), which converting it would
  // otherwise begin with once the writing is done. Should one of them need
  // the model, the conversion's first steps (layer, master spread, the
  // page's spread) are made at that moment, after the writing, so that the
  // model changes, and its ids are handed out, in the order converting the
  // page at once gives; true when the steps ran. convertReadPage converts
  // the page at the document's page size; dropTextAhead forgets a
  // preparation whose page is not converted.
  bool prepareTextAhead(VKPDFPage *page);
  int32_t convertReadPage(VKPDFPage *page);
  void dropTextAhead();
  // The converters of the object loop; each returns how many of the
  // records after the object it consumed.
  int32_t convertMultiPathObject(VKPDFPageObject *object);
  int32_t convertPathObject(VKPDFPageObject *object);
  int32_t convertImageObject(VKPDFPageObject *object);
  int32_t convertTableObject(VKPDFPageObject *object);
  // Tables: builds the model's table of the detected table into the frame's
  // story (0), and makes the text frame, off the spread, in which a cell's
  // text is assembled: it becomes the object's page item and the current
  // text frame (1; 0 for a null object).
  int32_t buildTable(VKPageItem *frame, VKPDFPageObject *object, VKPDFTable &table);
  int32_t newCellTextFrame(VKPDFPageObject *object);
  // A new shape (reference count 1) that holds the whole path list, built
  // from all paths (index -1) or the index-th only, moved by dx and dy and
  // turned by rotation and skew (degrees); null for a null or empty list or
  // all-zero bounds. The paths are changed in place; flag has no effect.
  VKShape *buildShapeFromPaths(VKArray *pathList, int32_t index, int32_t flag, double dx, double dy,
                               double rotation, double skew);
  // A new graphic frame for the object on its layer's spread layer of the
  // current spread, with its geometry, paint and (withAttributes) its
  // transparency attributes; null for a null object or without a spread.
  // This is the page item maker of the converters (makePageItem).
  VKPageItem *createFrameForObject(VKPDFPageObject *object, bool withAttributes);
  // Gives a gradient-filled object's frame its gradient swatch (shared with
  // an equal one the document has) and geometry.
  void addGradientSwatch(VKPageItem *frame, VKPDFPageObject *object);
  void addGradientStops(VKColorDataRec *swatch, VKPDFGradient *gradient);
  // The colour id of a gradient swatch of the document whose type and stops
  // equal those of the given (new) swatch, else 0.
  int32_t findEqualGradient(const VKColorDataRec *swatch);

  // Set by a caller that writes each spread as soon as nothing read later
  // changes it: after each page, every spread not handed over yet, its
  // items in the state finishing the read gives them, as long as the
  // document makes that state known page by page (no page-label sections,
  // no mixed inks, empty master spreads, stories of one frame each). The
  // caller may let the spread's items go; false stops the calls.
  std::function<bool(VKSpread *)> spreadFinished;
  // Where the pages' sections are made once every page is read (from page
  // labels), which name each page and give it a layout: the spreads are
  // handed over here instead, for their stories alone, in the same way and
  // on the same thread; the spreads themselves are written with the package.
  // Null hands over nothing then.
  std::function<bool(VKSpread *)> spreadStoriesFinished;
  // Hands the spreads of the pages converted so far, but for the latest few,
  // to spreadFinished. With writeSpreadsBeside, spreadFinished runs on a
  // thread of its own while the next page is read, and reading waits for it
  // before it looks at or changes the model (awaitSpreadWriting), so that
  // the spreads are written from the model as they would be in turn.
  void handOverFinishedSpreads();
  // Waits until the spread handed over last is written; at once when none
  // is being written or on the thread that writes it. A page whose text is
  // being prepared ahead then makes its first steps (beginPageAhead).
  void awaitSpreadWriting();
  // Waits as awaitSpreadWriting does, then ends the writing thread.
  void endSpreadWriting();
  bool writeSpreadsBeside = false;

  VKPDFContext *context() { return contextPointer_; }
  double version() const { return version_; }

 protected:
  ~VKPDFDocument() override;

 private:
  // The tests both path converters start with: size, position on the page
  // and images. False when the object is done with (result holds what to
  // return).
  bool passesCommonTests(VKPDFPageObject *object, int32_t *result);
  // Clip frames. A path frame drawn under an upright rectangular clip that
  // neither covers the page nor equals the path's own bounds is noted with
  // its clip; at the end of the page each run of such frames under one clip
  // moves into a frame of the clip's shape, without fill or stroke, as a
  // layout program holds artwork pasted into a frame.
  void noteClippedFrame(VKPageItem *frame, const VKPDFPageObject *object);
  void wrapClippedFrames();

  // The first steps of converting a page: the layer, the master spread and
  // the page's spread (addPageSpread's answer).
  bool beginPageConversion(VKPDFPage *page);
  // The text steps that look only at the page's objects.
  void prepareText(VKPDFPage *page);
  // Run where reading waits for the model: makes the first steps of the
  // page whose text is being prepared ahead, once.
  void beginPageAhead();
  // The document's page size is the page's while the page is converted.
  void takePageSize(const VKPDFPage *page);
  void restorePageSize();
  struct PageAhead {
    VKPDFPage *page = nullptr;
    bool prepared = false;   // its text steps are done
    bool begun = false;      // its first steps were made ahead
    bool hasSpread = false;  // what they answered
  };
  PageAhead pageAhead_;
  bool pageSizeTaken_ = false;
  double savedPageWidth_ = 0;
  double savedPageHeight_ = 0;

  struct ClippedFrame {
    int32_t self;  // the frame's Self
    VKRect clip;   // page coordinates, as the object's bounds
  };
  std::vector<ClippedFrame> clippedFrames_;
  // Transparency groups composed as one. A group's start and end markers
  // note which frames its objects made (by their Self, which grows as
  // frames are made); at the end of the page those frames, but text frames,
  // go into a group that carries the opacity and blend mode, so that the
  // group is painted as one over what lies under it.
  void openTransparencyGroup(const VKPDFPageObject *marker);
  void closeTransparencyGroup();
  void groupTransparencyGroups();

  struct TransparencyGroup {
    int32_t first;   // the Self of the group's first frame
    int32_t last;    // and of its last; below first when it made none
    double opacity;  // 0 ... 1
    int32_t blendMode;
  };
  std::vector<TransparencyGroup> transparencyGroups_;
  // The groups open at this point of the page: an index into
  // transparencyGroups_, or -1 for a group not composed as one.
  std::vector<int64_t> openGroups_;
  // Whether the document's state lets a spread be finished as its page is
  // converted; the spreads and stories already handed over or checked.
  bool spreadsFinishedEarly();
  // Whether the pages' sections are made from page labels once every page
  // is read: only the spreads' stories can then be handed over.
  bool sectionsFromPageLabels() const;
  bool handOverStopped_ = false;
  // The thread that writes handed-over spreads beside the reading, made with
  // the first of them.
  class SpreadWriter;
  struct SpreadWriterEnd {
    void operator()(SpreadWriter *writer) const;
  };
  std::unique_ptr<SpreadWriter, SpreadWriterEnd> spreadWriter_;
  int64_t spreadsHandedOver_ = 0;
  int64_t storiesChecked_ = 0;
  // How many swatches the document had when none was a mixed ink.
  int64_t swatchesChecked_ = -1;

  VKPDFContext context_;
  VKPDFContext *contextPointer_ = &context_;
  int32_t pageCounts_[2] = {};
  VKFilePath *path_ = nullptr;       // borrowed
  VKInputStream *stream_ = nullptr;  // borrowed
  uint32_t documentTypeCode_ = kVKPDFDocumentTypeCode;
  uint16_t byteOrderMarks_[2] = {0x4949, 0x4949};
  double version_ = 0;
};

}  // namespace vkReader

// Sets the text-run comparison flags of page reconstruction: all but bit 4.
void VKPDFInitRunMatchFlags(VKPDFContext *context);

// The PDF reader that owns a context: every context a reader reads with
// names it as its owner.
inline vkReader::VKPDFDocument *VKPDFReaderOf(VKPDFContext *context) {
  return static_cast<vkReader::VKPDFDocument *>(context->owner);
}
