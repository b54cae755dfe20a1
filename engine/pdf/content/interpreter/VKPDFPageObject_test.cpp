/*
 * Checks dash classification on hand-built records, and the life of a page's record list through
 * the real emit and release calls. The list tests follow one order: start reading the page, set
 * the current object's kind (and path where needed), emit, then release the page's objects and at
 * the end the context. Reading has to start first because the kind and the paths live in the
 * page's reading state. The lists are judged by their record kinds in order, their capacity and
 * the fields of reused records.
 */
#include "engine/pdf/content/interpreter/VKPDFPageObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/graphics_state/VKPDFPageState.h"
#include "engine/pdf/content/graphics_state/VKPDFPathList.h"
#include "engine/pdf/file/document/VKPDFContext.h"

namespace {

TEST(VKPDFPageObject, ClassifiesDashPatterns) {
  struct Case {
    std::vector<double> lengths;
    int32_t style;
  };
  // A style the classification does not give, to see that it stays.
  constexpr int32_t kEarlier = -1;
  // A pair of 4 and 4 is dashed while 6 and 2 is long dashed. A first length of 0, or 0.0005
  // standing alone, is dotted, but 3 alone or 3 with a gap of 0 leaves the earlier style. Four
  // lengths are dashed for 2 2 1 1 and irregular for 3 1 2 2, and three lengths are irregular.
  const Case cases[] = {
      {{3, 2}, kVKPDFLineDashed},
      {{4, 4}, kVKPDFLineDashed},
      {{6, 2}, kVKPDFLineLongDashed},
      {{0, 2}, kVKPDFLineDotted},
      {{0.0005}, kVKPDFLineDotted},
      {{3}, kEarlier},
      {{3, 0}, kEarlier},
      {{2, 2, 1, 1}, kVKPDFLineDashed},
      {{3, 1, 2, 2}, kVKPDFLineIrregularDash},
      {{2, 2, 1}, kVKPDFLineIrregularDash},
  };
  for (const Case &test : cases) {
    VKPDFPageObject record = {};
    record.lineStyle = kEarlier;
    record.paint.flags = kVKPDFPaintStroke;
    record.dashPattern = new VKData(sizeof(VKPDFDashPattern), 1, 0, 1, true);
    auto *dash = reinterpret_cast<VKPDFDashPattern *>(record.dashPattern->bytes());
    dash->count = static_cast<int32_t>(test.lengths.size());
    for (size_t index = 0; index < test.lengths.size(); ++index)
      dash->lengths[index] = test.lengths[index];
    // The context is null here, so for these patterns the classification has to work from the
    // record alone.
    VKPDFClassifyDashPattern(nullptr, &record);
    EXPECT_EQ(record.lineStyle, test.style)
        << test.lengths.size() << " lengths, first " << test.lengths[0];
    // Unstroked records keep their style.
    record.lineStyle = kVKPDFLineSolid;
    // Assigning the flags, rather than adding to them, drops the stroke bit, so even a pattern
    // classified a moment ago must now leave the solid style alone.
    record.paint.flags = kVKPDFPaintFill;
    VKPDFClassifyDashPattern(nullptr, &record);
    EXPECT_EQ(record.lineStyle, kVKPDFLineSolid);
    // The record is a local that no release function sees, so its pattern holder is released by
    // hand.
    record.dashPattern->release();
  }
}

// A page without a list gives an empty vector, because the count of a null list is 0.
std::vector<int32_t> kinds(VKPDFPage *page) {
  std::vector<int32_t> result;
  for (int64_t index = 0; index < VKPDFPageObjectCount(page->objects); ++index) {
    result.push_back(VKPDFPageObjects(page->objects)[index].kind);
  }
  return result;
}

TEST(VKPDFPageObject, AnErrorEndsThePageListOnce) {
  auto context = std::make_unique<VKPDFContentContext>();
  auto page = std::make_unique<VKPDFPage>();
  VKPDFPageStartReading(page.get());
  page->reading->currentObject.kind = kVKPDFObjectPageStart;
  VKPDFEmitPageObject(context.get(), page.get());
  const VKRect square = {0, 0, 10, 10};
  VKPDFAddRectPath(context.get(), page.get(), &page->reading->paths, &square);
  page->reading->currentObject.kind = kVKPDFObjectRectangle;
  VKPDFEmitPageObject(context.get(), page.get());
  // Emission takes the path out of the reading state, so the next drawing starts without it.
  EXPECT_EQ(page->reading->paths, nullptr);

  // Stands for a failure noted earlier in the page; the following emission must report it instead
  // of appending its path.
  context->errorCode = -39;
  VKPDFAddRectPath(context.get(), page.get(), &page->reading->paths, &square);
  page->reading->currentObject.kind = kVKPDFObjectPath;
  EXPECT_EQ(VKPDFEmitPageObject(context.get(), page.get()), kVKStatusMemoryFull);
  // The path is gone although no record carries it, so a failed emission cannot pass its path on
  // to the next object.
  EXPECT_EQ(page->reading->paths, nullptr);
  // The page loop's own end record adds nothing more.
  page->reading->currentObject.kind = kVKPDFObjectPageEnd;
  VKPDFEmitPageObject(context.get(), page.get());
  EXPECT_EQ(kinds(page.get()), (std::vector<int32_t>{kVKPDFObjectPageStart, kVKPDFObjectRectangle,
                                                     kVKPDFObjectPageEnd}));
  VKPDFPageReleaseObjects(page.get());
  VKPDFContextRelease(context.get());
}

TEST(VKPDFPageObject, APageListStartsEmptyAndIsNeverOneStillHeldElsewhere) {
  auto context = std::make_unique<VKPDFContentContext>();
  const auto emit = [&](VKPDFPage *page, int32_t kind) {
    VKPDFPageStartReading(page);
    page->reading->currentObject.kind = kind;
    VKPDFEmitPageObject(context.get(), page);
  };
  // A list released while another holder keeps it must stay that holder's.
  auto first = std::make_unique<VKPDFPage>();
  emit(first.get(), kVKPDFObjectPageStart);
  emit(first.get(), kVKPDFObjectPageEnd);
  VKData *held = first->objects;
  // This second reference keeps the list alive when the page gives up its own.
  held->retain();
  VKPDFPageReleaseObjects(first.get());
  // The next pages' lists start empty, whichever list they are given.
  for (int pass = 0; pass < 2; ++pass) {
    auto page = std::make_unique<VKPDFPage>();
    emit(page.get(), kVKPDFObjectPageStart);
    EXPECT_NE(page->objects, held);
    EXPECT_EQ(kinds(page.get()), (std::vector<int32_t>{kVKPDFObjectPageStart}));
    emit(page.get(), kVKPDFObjectPageEnd);
    VKPDFPageReleaseObjects(page.get());
  }
  // Still the start and end records of the first page: the two later pages wrote nothing into the
  // held list.
  EXPECT_EQ(held->count(), 2);
  held->release();
  VKPDFContextRelease(context.get());
}

// A page of thousands of objects: its list grows by half its size at a time
// rather than a few hundred records at a time, every record appended stays
// as it was written, and the grown list serves the next page.
TEST(VKPDFPageObject, ALargePageListGrowsByHalfItsSize) {
  auto context = std::make_unique<VKPDFContentContext>();
  auto page = std::make_unique<VKPDFPage>();
  VKPDFPageStartReading(page.get());
  constexpr int kObjects = 4000;
  int growths = 0;
  int64_t capacity = 0;
  for (int index = 0; index < kObjects; ++index) {
    const VKRect square = {static_cast<double>(index), 0, 10, 10};
    VKPDFAddRectPath(context.get(), page.get(), &page->reading->paths, &square);
    // Alternating kinds make a lost, repeated or shifted record show up in the comparison below.
    page->reading->currentObject.kind = index % 2 == 0 ? kVKPDFObjectRectangle : kVKPDFObjectPath;
    VKPDFEmitPageObject(context.get(), page.get());
    // A change of capacity counts as a growth, the first allocation included, since the count
    // starts from 0. Were the first capacity 256, growing by half would give 384, 576, 864, 1296,
    // 1944, 2916 and 4374, which is 8 in all.
    if (page->objects->capacity() != capacity) {
      capacity = page->objects->capacity();
      ++growths;
    }
  }
  const std::vector<int32_t> written = kinds(page.get());
  ASSERT_EQ(written.size(), static_cast<size_t>(kObjects));
  for (int index = 0; index < kObjects; ++index) {
    ASSERT_EQ(written[index], index % 2 == 0 ? kVKPDFObjectRectangle : kVKPDFObjectPath) << index;
  }
  // Steps of a few hundred would take 17 growths.
  EXPECT_LT(growths, 12);
  VKPDFPageReleaseObjects(page.get());

  // The next page's records, written where the first page's were, start
  // from zeros: nothing of the first page's paths stays in them.
  auto next = std::make_unique<VKPDFPage>();
  VKPDFPageStartReading(next.get());
  next->reading->currentObject.kind = kVKPDFObjectPageStart;
  VKPDFEmitPageObject(context.get(), next.get());
  EXPECT_EQ(kinds(next.get()), (std::vector<int32_t>{kVKPDFObjectPageStart}));
  // One record alone would not need this much room, so the capacity shows that the first page's
  // grown list was handed on.
  EXPECT_GE(next->objects->capacity(), kObjects);
  for (int index = 1; index < kObjects; ++index) {
    // These image records are given no path, clip or text, so anything found in those fields below
    // would be left over from the first page.
    next->reading->currentObject.kind = kVKPDFObjectImage;
    VKPDFEmitPageObject(context.get(), next.get());
  }
  ASSERT_EQ(VKPDFPageObjectCount(next->objects), kObjects);
  const VKPDFPageObject *records = VKPDFPageObjects(next->objects);
  for (int index = 1; index < kObjects; ++index) {
    ASSERT_EQ(records[index].index, index);
    ASSERT_EQ(records[index].paths, nullptr) << index;
    ASSERT_EQ(records[index].clipRectangle.right, 0) << index;
    ASSERT_EQ(records[index].text.glyphs, nullptr) << index;
  }
  VKPDFPageReleaseObjects(next.get());
  VKPDFContextRelease(context.get());
}

}  // namespace
