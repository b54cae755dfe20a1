#pragma once

// The collector between the Publisher parse and the conversion into the
// engine model. The record readers hand it pages, page entries, shapes,
// stories, images, fonts, colours, styles and objects anchored in text; the
// conversion reads them back by index. As a settings table it carries the
// page set-up the parse found, under small integer keys (see
// MSP_ReaderDelegate::Setting).
//
// Lists retain what they hold; callers keep and release their own
// references. Every "at" lookup answers null outside its list. The three
// further lists of the collector that no reader fills are not kept: their
// counts would always be 0 and their lookups null.

#include <cstdint>

#include "engine/readers/publisher/model/MSP_VKComponent.h"

class VKArray;
class MSP_VKColor;
class MSP_VKFont;
class VKFilePath;

namespace vkReader {
class VK_MSPubReader;
}

class MSP_ReaderDelegate : public MSP_VKComponent {
 public:
  // Keys of the page set-up in the settings table (lengths in inches).
  enum Setting : int32_t {
    kPageWidth = 5,
    kPageHeight = 6,
    kMasterPageCount = 7,
    kPageCount = 8,
    kPagesPerSheet = 9,
    kLeftMargin = 10,
    kRightMargin = 11,
    kTopMargin = 12,
    kBottomMargin = 13,
    kVerticalUnits = 14,
    kHorizontalUnits = 15,
    kFacingPages = 24,
    kValue21 = 48,
  };

  // The document's path (null when it has none) is retained.
  explicit MSP_ReaderDelegate(VKFilePath *documentPath);

  void setDocument(vkReader::VK_MSPubReader *document) { document_ = document; }
  vkReader::VK_MSPubReader *document() const { return document_; }
  VKFilePath *documentPath() const { return documentPath_; }

  int32_t addPage(MSP_VKComponent *page, bool master);
  int32_t addPageEntry(MSP_VKComponent *entry, bool master, int32_t parentPage);
  int32_t addShape(MSP_VKComponent *shape, int32_t pageEntry);
  int32_t addTextStory(VKObject *story, int32_t shape, int64_t textLength);
  int32_t addImage(VKObject *image, int32_t shape);
  // Without keepDuplicates an equal font already listed answers its index.
  int32_t addFont(VKObject *font, bool keepDuplicates);
  // Names an unnamed colour first; -1 for no colour.
  int32_t addColour(MSP_VKColor *colour, bool keepDuplicates);
  int32_t addStyle(VKObject *style);
  int32_t addInlineObject(VKObject *marker);
  void addEmbeddedObject(VKObject *object);
  // Plain story texts (PubText, one a story) are read only for a collector
  // that asks for them; the conversion takes the stories with their runs.
  void setCollectsPlainStories(bool collects) { collectsPlainStories_ = collects; }
  bool collectsPlainStories() const { return collectsPlainStories_; }
  int32_t addPlainStory(VKObject *text);

  int32_t pageCount(bool master) const;
  int32_t pageEntryCount(bool master, int32_t page) const;
  void removePageEntry(int32_t index, bool master);
  int32_t shapeCount(int32_t pageEntry) const;
  int32_t textStoryCount() const;
  int32_t fontCount() const;
  int32_t colourCount() const;
  int32_t imageCount() const;
  int32_t styleCount() const;
  int32_t inlineObjectCount() const;
  int32_t embeddedObjectCount() const;
  int32_t plainStoryCount() const;

  MSP_VKComponent *pageAt(int32_t index, bool master) const;
  MSP_VKComponent *pageEntryAt(int32_t index, bool master, int32_t page) const;
  MSP_VKComponent *shapeAt(int32_t index, int32_t pageEntry) const;
  VKObject *textStoryAt(int32_t index) const;
  VKObject *fontAt(int32_t index) const;
  MSP_VKColor *colourAt(int32_t index) const;
  VKObject *imageAt(int32_t index) const;
  VKObject *styleAt(int32_t index) const;
  VKObject *inlineObjectAt(int32_t index) const;
  VKObject *embeddedObjectAt(int32_t index) const;
  VKObject *plainStoryAt(int32_t index) const;

  // The listed colour equal to the given one; null when none.
  MSP_VKColor *findColour(const MSP_VKColor *colour) const;
  // The last listed colour with that ink number; null when none.
  MSP_VKColor *colourForNumber(int32_t number) const;
  // The first colour with that document number; null when none.
  MSP_VKColor *colourById(int32_t number) const;
  // The first font with that font number; null when none.
  MSP_VKFont *fontById(int32_t number) const;

  // The name an unnamed colour gets: "Black", "Paper", "Yellow", "Magenta",
  // "Cyan" or "C=c M=m Y=y K=k" (whole percents) for CMYK colours; "Black",
  // "White", "Blue", "Green", "Red", "Yellow", "Violet" or "R=r G=g B=b"
  // (channels on 0-255, rounded) for RGB colours.
  static void nameColour(MSP_VKColor *colour);

 protected:
  ~MSP_ReaderDelegate() override;

 private:
  enum List : int {
    kMasterPages,
    kPages,
    kMasterEntries,
    kPageEntries,
    kShapes,
    kStories,
    kFonts,
    kColours,
    kImages,
    kStyles,
    kInlineObjects,
    kEmbeddedObjects,
    kPlainStories,
    kListCount
  };
  // Only the lists a reader fills are kept: three further lists with their
  // add, count and at operations would never hold anything.

  int32_t append(List list, VKObject *object);
  int32_t countOf(List list) const;
  VKObject *at(List list, int64_t index) const;

  vkReader::VK_MSPubReader *document_ = nullptr;  // not retained
  VKFilePath *documentPath_ = nullptr;
  bool collectsPlainStories_ = false;
  VKArray *lists_[kListCount] = {};
};
