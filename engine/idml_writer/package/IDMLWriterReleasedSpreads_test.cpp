/*
 * The same one-page document is written twice, once keeping the spread's items and once letting
 * them go after writing, and the spread parts must come out byte for byte the same. A helper
 * builds the document, writes it and returns the parts' text with the number of items left, so the
 * test can also tell that the release took place.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/idml_writer/IDMLWriter.h"
#include "engine/model/VKDocument.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/defaults/VKDefaultStylesAndSwatches.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "testing/ScopedEnvironment.h"
#include "testing/ToolOutput.h"

namespace {

namespace fs = std::filesystem;

class ReleasedSpreadsDocument : public vkReader::VKDocument {
 public:
  explicit ReleasedSpreadsDocument(VKFilePath *path)
      : VKDocument(path, nullptr, kVKDocumentTypePDF) {}

 protected:
  ~ReleasedSpreadsDocument() override = default;
};

struct WrittenPackage {
  std::string spreads;     // every spread part, in package order
  int64_t itemsAfter = 0;  // items left on the spread once written
};

// A one-page document with a rectangle, written into folder/out.
WrittenPackage writeRectanglePage(const fs::path &folder, bool release) {
  // The file itself is not needed; its name makes the package Page.idml.
  auto source =
      VKRef<VKFilePath>::adopt(new VKFilePath((folder / "in" / "Page.pdf").string(), false, false));
  auto document = VKRef<ReleasedSpreadsDocument>::adopt(new ReleasedSpreadsDocument(source.get()));
  VKDocumentDataRec *record = document->dataRec;
  VKInitDocumentDefaults(record);
  VKCreateDefaultStylesAndSwatches(record, 0);
  record->documentPreference.PageWidth = 612;
  record->documentPreference.PageHeight = 792;
  VKSpread *spread = VKAddSpread(document.get());
  auto *layer = spread->record.itemLayers && spread->record.itemLayers->count() > 0
                    ? static_cast<VKSpreadLayer *>(spread->record.itemLayers->objectAtIndex(0))
                    : nullptr;
  if (layer == nullptr) {
    // gtest's ASSERT macros need a function that returns void, so the failure is added by hand.
    // The empty result then stops the test at its search for the rectangle.
    ADD_FAILURE() << "the new spread has no item layer";
    return {};
  }
  VKPageItem *frame = VKAppendRectangleFrame(record, spread, layer, 0);
  frame->record.geometricBounds = VKRect{72, 72, 144, 216};
  VKFinishPlainFrame(record, frame);

  auto writer = VKRef<IDMLWriter>::adopt(new IDMLWriter(document.get(), 0, nullptr));
  // Has to be asked for before write, which is when the items are let go.
  if (release) writer->releaseSpreadsOnceWritten();
  auto destination =
      VKRef<VKFilePath>::adopt(new VKFilePath((folder / "out").string(), true, false));
  WrittenPackage written;
  EXPECT_EQ(writer->write(source.get(), destination.get(), nullptr), 0);
  // The quotes leave the pattern to unzip instead of the shell. unzip -p then joins all matching
  // entries into one text.
  written.spreads = ardix::testing::toolOutput(
      "unzip -p '" + (folder / "out" / "Page.idml").string() + "' 'Spreads/*'");
  // The document is still alive and owns the layer, so the pointer holds after the write. A
  // released layer may have no list at all, which counts as 0.
  written.itemsAfter = layer->record.items ? layer->record.items->count() : 0;
  return written;
}

TEST(ReleasedSpreadsTest, ASpreadLetGoOnceWrittenIsWrittenAsBefore) {
  // Two folders, because in a shared one the second package would become Page_1.idml and the
  // helper would read the first again.
  ardix::testing::TemporaryDirectory kept;
  ardix::testing::TemporaryDirectory released;
  const WrittenPackage before = writeRectanglePage(kept.path(), false);
  const WrittenPackage after = writeRectanglePage(released.path(), true);
  // Makes sure that there is a rectangle to compare; two empty texts would be equal too.
  ASSERT_NE(before.spreads.find("<Rectangle "), std::string::npos);
  EXPECT_EQ(after.spreads, before.spreads);
  EXPECT_EQ(before.itemsAfter, 1);
  // The list is empty after the release, against one item when kept, so equal parts do not come
  // from an option without effect.
  EXPECT_EQ(after.itemsAfter, 0);
}

}  // namespace
