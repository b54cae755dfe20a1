// Colours, inks, borders, components and tables of the Publisher object
// model, and the reader delegate that collects them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/readers/publisher/MSP_ReaderDelegate.h"
#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/library/PubText.h"
#include "engine/readers/publisher/model/MSP_VKColor.h"
#include "engine/readers/publisher/model/MSP_VKComponent.h"
#include "engine/readers/publisher/model/MSP_VKInk.h"
#include "engine/readers/publisher/model/MSP_VKStyle.h"
#include "engine/readers/publisher/model/MSP_VKTable.h"
#include "engine/readers/publisher/model/PubBorder.h"
#include "engine/readers/publisher/testing/ContentsBuilder.h"

namespace {

using ardix::testing::Bytes;

// Holds one count of each object it is given and releases them at the end.
struct Pool {
  // Gives back one count per entry, so an object put in twice would be released twice.
  ~Pool() {
    for (VKObject *object : objects) object->release();
  }
  // Takes over the count that new or copyColour() gave the caller and does not retain. The pointer
  // comes back with its own type, so a creation can be wrapped in place.
  template <typename T>
  T *operator()(T *object) {
    objects.push_back(object);
    return object;
  }
  std::vector<VKObject *> objects;
};

TEST(MSP_VKColor, ConversionAndPackedValues) {
  Pool pool;
  MSP_VKColor *colour = pool(new MSP_VKColor(MSP_VKColor::kRGB, 0.5, 0.25, 1, 0, 1));
  colour->convertToCMYK();
  EXPECT_EQ(colour->model(), MSP_VKColor::kCMYK);
  // The expected values fit channels cut to whole 255ths before they are inverted: 0.5 * 255 =
  // 127.5 becomes 127 and leaves 128, and 0.25 * 255 = 63.75 becomes 63 and leaves 192. Rounding
  // to the nearest would give 191 for magenta.
  EXPECT_DOUBLE_EQ(colour->cyan(), 128 / 255.0);
  EXPECT_DOUBLE_EQ(colour->magenta(), 192 / 255.0);
  EXPECT_DOUBLE_EQ(colour->yellow(), 0);
  EXPECT_DOUBLE_EQ(colour->black(), 0);
  // The RGB components outlive the conversion: red still answers its old value beside the new CMYK
  // ones.
  EXPECT_DOUBLE_EQ(colour->red(), 0.5);
  // Grey takes no black: the channels are inverted, as everywhere else.
  MSP_VKColor *grey = pool(new MSP_VKColor(MSP_VKColor::kRGB, 0.5, 0.5, 0.5, 0, 1));
  grey->convertToCMYK();
  EXPECT_DOUBLE_EQ(grey->cyan(), 128 / 255.0);
  EXPECT_DOUBLE_EQ(grey->yellow(), 128 / 255.0);
  EXPECT_DOUBLE_EQ(grey->black(), 0);

  // The packed form holds red in its top byte, and the second argument is an opacity out of 255,
  // so 255 becomes 1.
  MSP_VKColor *red = pool(new MSP_VKColor(0xFF0000, 255));
  EXPECT_EQ(red->model(), MSP_VKColor::kRGB);
  EXPECT_DOUBLE_EQ(red->red(), 1);
  EXPECT_DOUBLE_EQ(red->green(), 0);
  EXPECT_DOUBLE_EQ(red->blue(), 0);
  EXPECT_DOUBLE_EQ(red->opacity(), 1);

  MSP_VKColor *cmyk = pool(new MSP_VKColor(MSP_VKColor::kCMYK, 0.1, 0.2, 0.3, 0.4, 0.5));
  cmyk->setName("Named");
  cmyk->setPantone(true);
  MSP_VKColor *copy = pool(cmyk->copyColour());
  EXPECT_DOUBLE_EQ(copy->cyan(), 0.1);
  EXPECT_DOUBLE_EQ(copy->magenta(), 0.2);
  EXPECT_DOUBLE_EQ(copy->yellow(), 0.3);
  EXPECT_DOUBLE_EQ(copy->black(), 0.4);
  EXPECT_TRUE(copy->isPantone());
  // A copy takes the components and the Pantone mark but not the name.
  EXPECT_EQ(copy->name()->length(), 0);
  // The sum is 0.1 + 0.2 + 0.3 + 0.4; the opacity of 0.5 stays out of it.
  EXPECT_DOUBLE_EQ(cmyk->componentSum(), 1.0);
}

TEST(MSP_VKColor, Equality) {
  Pool pool;
  MSP_VKColor *a = pool(new MSP_VKColor(MSP_VKColor::kCMYK, 0.1, 0.2, 0.3, 0.4, 1));
  // Differs from a in opacity, and below in name and tint as well. None of the three counts for
  // equality.
  MSP_VKColor *b = pool(new MSP_VKColor(MSP_VKColor::kCMYK, 0.1, 0.2, 0.3, 0.4, 0.3));
  b->setName("Other");
  b->setTint(0.5);
  EXPECT_TRUE(a->isEqual(b));
  MSP_VKColor *rgb = pool(new MSP_VKColor(MSP_VKColor::kRGB, 0, 0, 0, 0, 1));
  MSP_VKColor *blackCMYK = pool(new MSP_VKColor(MSP_VKColor::kCMYK, 0, 0, 0, 0, 1));
  // All components are zero on both sides, so the model alone makes these differ.
  EXPECT_FALSE(rgb->isEqual(blackCMYK));
  MSP_VKColor *nan = pool(new MSP_VKColor(MSP_VKColor::kRGB, std::nan(""), 0, 0, 0, 1));
  // Equality compares values and takes no shortcut for the same pointer: NaN differs from itself,
  // and so does a colour that holds it.
  EXPECT_FALSE(nan->isEqual(nan));

  // Gradients: equal stop counts and equal stops in order.
  MSP_VKColor *g1 = pool(new MSP_VKColor());
  MSP_VKColor *g2 = pool(new MSP_VKColor());
  g1->addGradientStop(a);
  g1->addGradientStop(rgb);
  g2->addGradientStop(a);
  EXPECT_FALSE(g1->isEqual(g2));
  g2->addGradientStop(rgb);
  EXPECT_TRUE(g1->isEqual(g2));
  MSP_VKColor *g3 = pool(new MSP_VKColor());
  g3->addGradientStop(rgb);
  g3->addGradientStop(a);
  // g3 has the same two stops as g1 in reverse, so a comparison that ignored their order would
  // fail here.
  EXPECT_FALSE(g1->isEqual(g3));
}

TEST(MSP_VKInk, ValueSlots) {
  auto *ink = new MSPubInk(3, nullptr);
  ink->setValue(2, 77);
  // An index past the slots is not refused but lands in slot 0, and reading at -1 below answers
  // slot 0 too. A caller therefore can't tell a bad index from a real value.
  ink->setValue(12, 5);  // slot 0
  EXPECT_EQ(ink->value(2), 77);
  EXPECT_EQ(ink->value(0), 5);
  EXPECT_EQ(ink->value(-1), 5);
  EXPECT_EQ(ink->index(), 3);
  EXPECT_STREQ(ink->name(), "");
  ink->release();
}

TEST(PubBorder, ReadsLengthsAndName) {
  Bytes entry;
  // Field 5 comes back as length 1, with 914400 units read as 1, and the block with id 3 holds the
  // name in 16-bit characters. The int16 field after the name has to be consumed as well for the
  // final position to be right.
  entry.tag(17, 0).block(
      Bytes().int32Field(5, 914400).tag(16, 3).block(Bytes().u16('A').u16('b')).int16Field(9, 1));
  VKData *stream = ardix::testing::memoryData(entry.data);
  auto *reader = new MSPubReader();
  reader->setStream(stream, VKByteOrder::littleEndian);
  auto *border = new PubBorder(reader);
  EXPECT_DOUBLE_EQ(border->length(0), 0);
  EXPECT_DOUBLE_EQ(border->length(1), 1);
  EXPECT_DOUBLE_EQ(border->length(2), 0);
  ASSERT_NE(border->name(), nullptr);
  EXPECT_STREQ(border->name()->cString(), "Ab");
  // The constructor leaves the stream just behind the entry: a 2-byte tag, a 4-byte length and 6 +
  // 10 + 4 bytes of fields make 26.
  EXPECT_EQ(reader->stream()->position(), static_cast<int64_t>(entry.size()));
  PubBorder *copy = PubBorder::copyBorder(border);
  // The pointers are compared, not the text: a copy shares the name object of its source.
  EXPECT_EQ(copy->name(), border->name());
  copy->release();
  border->release();

  // An entry that is not a block is skipped whole.
  stream->release();
  stream = ardix::testing::memoryData(Bytes().int32Field(1, 5).data);
  reader->setStream(stream, VKByteOrder::littleEndian);
  border = new PubBorder(reader);
  EXPECT_EQ(border->name(), nullptr);
  // Skipping takes the 2-byte tag and the 4-byte value. Without it, the next entry would be read
  // from the middle of this one.
  EXPECT_EQ(reader->stream()->position(), 6);
  border->release();
  reader->release();
  stream->release();
}

TEST(MSP_VKComponent, SortsChildrenByOrder) {
  Pool pool;
  MSP_VKComponent *parent = pool(new MSP_VKComponent());
  MSP_VKComponent *inner = nullptr;
  for (int32_t order : {3, 1, 2}) {
    MSP_VKComponent *child = pool(new MSP_VKComponent());
    child->setOrder(order);
    parent->addChild(child);
    // The child of order 3 gets children of its own, stored as 2, 1, to show whether a sort goes
    // down a level.
    if (order == 3) inner = child;
  }
  for (int32_t order : {2, 1}) {
    MSP_VKComponent *child = pool(new MSP_VKComponent());
    child->setOrder(order);
    inner->addChild(child);
  }
  auto orders = [](MSP_VKComponent *component) {
    std::vector<int32_t> values;
    for (int32_t i = 0; i < component->childCount(); ++i)
      values.push_back(component->childAt(i)->order());
    return values;
  };
  // The first argument turns the order round and the second includes the children's children. With
  // both false the parent becomes ascending and the inner list keeps its 2, 1.
  parent->sortChildren(false, false);
  EXPECT_EQ(orders(parent), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(orders(inner), (std::vector<int32_t>{2, 1}));
  // The inner list was already descending, so this call cannot show that the sort went down; the
  // ascending one after it does, by turning 2, 1 into 1, 2.
  parent->sortChildren(true, true);
  EXPECT_EQ(orders(parent), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(orders(inner), (std::vector<int32_t>{2, 1}));
  parent->sortChildren(false, true);
  EXPECT_EQ(orders(inner), (std::vector<int32_t>{1, 2}));
  // Three children have indexes 0 to 2, and an index on either side of that answers null.
  EXPECT_EQ(parent->childAt(3), nullptr);
  EXPECT_EQ(parent->childAt(-1), nullptr);
}

TEST(MSP_VKTable, GridPlacesAndCellOperations) {
  auto *table = new MSP_VKTable(2, 3);
  EXPECT_EQ(table->cellCount(), 6);
  EXPECT_EQ(table->dimension1(), 2);
  EXPECT_EQ(table->dimension2(), 3);
  // The first argument runs along dimension2 and the second along dimension1, so the place is 1 *
  // 3 + 2 = 5.
  EXPECT_EQ(table->cellAt(2, 1), table->cellAtPlace(5));
  // Each index is checked by itself: 3 * 1 + 0 would be a valid place, yet 3 is past the last
  // column and the answer is null rather than the first cell of the next row.
  EXPECT_EQ(table->cellAt(3, 0), nullptr);
  EXPECT_EQ(table->cellAt(0, 2), nullptr);
  EXPECT_EQ(table->cellAt(-1, 0), nullptr);

  table->setColumnWidth(1, 1.5);
  for (int64_t place = 0; place < 6; ++place) {
    // Column 1 holds places 1 and 1 + 3 = 4; the other four cells must keep a width of 0.
    EXPECT_DOUBLE_EQ(table->cellAtPlace(place)->width(), place == 1 || place == 4 ? 1.5 : 0)
        << place;
  }
  table->setColumnWidth(7, 9);  // outside: nothing
  table->setCellText(0, 0, u"hi", 2);
  EXPECT_EQ(table->cellAt(0, 0)->text()->length(), 2);

  MSP_VKTableCell *cell = table->cellAt(1, 1);
  // Side -1 stands for all four sides, while 0 to 3 set one and leave the rest, as the width of 5
  // on side 3 shows.
  cell->setBorderWidth(-1, 2);
  for (int side = 0; side < 4; ++side) EXPECT_DOUBLE_EQ(cell->borderWidth(side), 2);
  cell->setBorderWidth(3, 5);
  EXPECT_DOUBLE_EQ(cell->borderWidth(3), 5);
  EXPECT_DOUBLE_EQ(cell->borderWidth(0), 2);
  auto *colour = new MSP_VKColor();
  cell->setBorderColour(colour, -1);
  // One count from new and one for each of the four sides. Setting a side to null gives back that
  // side's count only, which leaves 4.
  EXPECT_EQ(colour->retainCount(), 5);
  cell->setBorderColour(nullptr, 2);
  EXPECT_EQ(colour->retainCount(), 4);
  colour->release();
  table->release();
}

TEST(MSP_ReaderDelegate, DuplicatesAndColourNames) {
  auto *delegate = new MSP_ReaderDelegate(nullptr);
  Pool pool;

  VKString *font = pool(new VKString("Arial"));
  VKString *sameFont = pool(new VKString("Arial"));
  EXPECT_EQ(delegate->addFont(font, false), 0);
  // The fonts are separate objects with the same name, so the match goes by content. Without
  // keeping duplicates the index of the first is the answer; with it, the font is appended.
  EXPECT_EQ(delegate->addFont(sameFont, false), 0);
  EXPECT_EQ(delegate->fontCount(), 1);
  EXPECT_EQ(delegate->addFont(sameFont, true), 1);
  // Fonts by their font number: the first that has it.
  MSP_VKFont *seven = pool(new MSP_VKFont("Verdana", 7));
  MSP_VKFont *otherSeven = pool(new MSP_VKFont("Georgia", 7));
  // Puts a font with another number first, so the search for 7 has to pass over it and can't
  // succeed by taking the first font it meets.
  delegate->addFont(pool(new MSP_VKFont("Tahoma", 3)), true);
  delegate->addFont(seven, true);
  delegate->addFont(otherSeven, true);
  EXPECT_EQ(delegate->fontById(7), seven);
  EXPECT_EQ(delegate->fontById(9), nullptr);

  // Expected names by model and components. Full black wins over any cyan, CMYK percentages are
  // whole (0.153 gives 15), and RGB channels are rounded to 255ths, so 0.5 gives 128. All zeros
  // mean "Paper" in CMYK but "Black" in RGB.
  const struct {
    int32_t model;
    double c1, c2, c3, c4;
    const char *name;
  } names[] = {
      {MSP_VKColor::kCMYK, 0.5, 0, 0, 1, "Black"},
      {MSP_VKColor::kCMYK, 0.153, 0, 0, 0, "C=15 M=0 Y=0 K=0"},
      {MSP_VKColor::kCMYK, 0, 0, 0, 0, "Paper"},
      {MSP_VKColor::kCMYK, 1, 0, 0, 0, "Cyan"},
      {MSP_VKColor::kRGB, 1, 0.5, 0, 0, "R=255 G=128 B=0"},
      {MSP_VKColor::kRGB, 0.5, 0, 0, 0, "R=128 G=0 B=0"},
      {MSP_VKColor::kRGB, 1, 0, 1, 0, "Violet"},
      {MSP_VKColor::kRGB, 0, 0, 0, 0, "Black"},
  };
  for (const auto &row : names) {
    MSP_VKColor *colour = pool(new MSP_VKColor(row.model, row.c1, row.c2, row.c3, row.c4, 1));
    // Keeping duplicates appends each row, so a row's position in the table is its colour index;
    // the checks on index 1 below rely on that.
    delegate->addColour(colour, true);
    EXPECT_STREQ(colour->name()->cString(), row.name);
  }
  MSP_VKColor *named = pool(new MSP_VKColor(MSP_VKColor::kRGB, 0.2, 0.2, 0.2, 0, 1));
  // A colour that already has a name keeps it; only unnamed ones get a name made from their
  // values.
  named->setName("Slate");
  delegate->addColour(named, true);
  EXPECT_STREQ(named->name()->cString(), "Slate");

  // Without keeping duplicates an equal colour answers the first index, and
  // is named all the same.
  MSP_VKColor *again = pool(new MSP_VKColor(MSP_VKColor::kCMYK, 0.153, 0, 0, 0, 0.5));
  const int32_t colours = delegate->colourCount();
  // Index 1 is the 0.153 cyan row. The new colour differs from it in opacity, which equality
  // ignores.
  EXPECT_EQ(delegate->addColour(again, false), 1);
  EXPECT_STREQ(again->name()->cString(), "C=15 M=0 Y=0 K=0");
  EXPECT_EQ(delegate->colourCount(), colours);
  EXPECT_EQ(delegate->addColour(nullptr, false), -1);
  // The search answers the stored object, not the equal one it was given.
  EXPECT_EQ(delegate->findColour(again), delegate->colourAt(1));
  EXPECT_EQ(delegate->colourAt(colours), nullptr);

  // Pages, entries and shapes.
  MSP_VKComponent *page = pool(new MSP_VKComponent());
  MSP_VKComponent *entry = pool(new MSP_VKComponent());
  MSP_VKComponent *shape = pool(new MSP_VKComponent());
  EXPECT_EQ(delegate->addPage(page, false), 0);
  EXPECT_EQ(delegate->addPageEntry(entry, false, 0), 0);
  EXPECT_EQ(delegate->addShape(shape, 0), 0);
  // With one page in the delegate, -1 as the last argument finds the same entry as 0.
  EXPECT_EQ(delegate->pageEntryAt(0, false, -1), entry);
  EXPECT_EQ(delegate->pageEntryAt(0, false, 0), entry);
  EXPECT_EQ(delegate->shapeAt(0, 0), shape);
  EXPECT_EQ(delegate->shapeAt(0, -1), shape);
  // The page was added with false, so asking with true finds neither the page nor a count.
  EXPECT_EQ(delegate->pageAt(0, true), nullptr);
  EXPECT_EQ(delegate->pageCount(true), 0);
  VKString *story = pool(new VKString("story"));
  // Adding a story also reaches the shape added above, which takes the story object itself and the
  // length 5.
  EXPECT_EQ(delegate->addTextStory(story, 0, 5), 0);
  EXPECT_EQ(shape->story(), story);
  EXPECT_EQ(shape->textRangeLength(), 5);
  EXPECT_EQ(delegate->textStoryAt(1), nullptr);

  // Settings.
  delegate->setDouble(MSP_ReaderDelegate::kPageWidth, 8.5);
  EXPECT_DOUBLE_EQ(delegate->doubleValue(MSP_ReaderDelegate::kPageWidth, 0), 8.5);
  // The delegate goes before the pool does, so the objects it collected still exist while it lets
  // go of them.
  delegate->release();
}

}  // namespace
