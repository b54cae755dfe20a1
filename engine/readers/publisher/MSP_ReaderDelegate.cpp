/*
 * Collects what the Publisher record readers find and gives it back by position. Each kind of
 * object has its own VKArray in lists_, reached through append, countOf and at. An add that
 * answers an index gives the place in that flat list, and later calls pass it as the parent page,
 * page entry or shape, so a parent has to be added before its children. Shapes and ordinary page
 * entries are held twice, in the flat list and under their parent, which lets lookups cover the
 * whole document or one parent. Unnamed colours are named as they come in.
 */
#include "engine/readers/publisher/MSP_ReaderDelegate.h"

#include <cmath>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/readers/publisher/model/MSP_VKColor.h"
#include "engine/readers/publisher/model/MSP_VKStyle.h"

namespace {

// A component as a whole number (truncated toward 0), "-" kept for values
// between -1 and 0.
std::string wholePart(double value) {
  // NaN and the infinities have no integer form, so they leave before the cast at the end.
  if (!std::isfinite(value)) return "0";
  const double whole = std::trunc(value);
  // An integer zero carries no sign, so a value such as -0.4 gets its text here.
  if (whole == 0 && value < 0) return "-0";
  // A damaged component far outside 0 to 1 is written capped, where the
  // whole number would not fit the integer it is printed from.
  if (std::fabs(whole) > 1e9) return whole < 0 ? "-1000000000" : "1000000000";
  return std::to_string(static_cast<int64_t>(whole));
}

// An RGB channel of a colour's name on the 0 to 255 scale the name shows,
// rounded: times 256 and cut, full red would be named "R=256", a value no
// RGB colour has, and 0.5 would still give 128.
std::string channel(double value) {
  if (!std::isfinite(value)) return "0";
  // Small negatives are rounded to zero before wholePart sees them: -0.001 gives "0" here, where
  // wholePart alone would give "-0".
  return wholePart(std::round(value * 255));
}

}  // namespace

MSP_ReaderDelegate::MSP_ReaderDelegate(VKFilePath *documentPath) : documentPath_(documentPath) {
  if (documentPath_ != nullptr) documentPath_->retain();
}

MSP_ReaderDelegate::~MSP_ReaderDelegate() {
  // Lists that never received an object are still null at this point, since append makes them on
  // demand.
  for (VKArray *&list : lists_) VKReleaseAndNull(&list);
  VKReleaseAndNull(&documentPath_);
}

int32_t MSP_ReaderDelegate::append(List list, VKObject *object) {
  // Made on the first add, which is why countOf and at read a null list as an empty one.
  if (lists_[list] == nullptr) lists_[list] = new VKArray();
  lists_[list]->addObject(object);
  // The index of the object just added, counted from 0.
  return static_cast<int32_t>(lists_[list]->count() - 1);
}

int32_t MSP_ReaderDelegate::countOf(List list) const {
  return lists_[list] != nullptr ? static_cast<int32_t>(lists_[list]->count()) : 0;
}

VKObject *MSP_ReaderDelegate::at(List list, int64_t index) const {
  return lists_[list] != nullptr ? lists_[list]->objectAtIndex(index) : nullptr;
}

int32_t MSP_ReaderDelegate::addPage(MSP_VKComponent *page, bool master) {
  return append(master ? kMasterPages : kPages, page);
}

int32_t MSP_ReaderDelegate::addPageEntry(MSP_VKComponent *entry, bool master, int32_t parentPage) {
  // Master entries go into their flat list only; parentPage is not used for them.
  if (master) return append(kMasterEntries, entry);
  // A parentPage outside the list attaches the entry to no page, yet it still enters the flat
  // list. The answer is the flat index, not the position among the page's children.
  if (MSP_VKComponent *page = pageAt(parentPage, false)) page->addChild(entry);
  return append(kPageEntries, entry);
}

int32_t MSP_ReaderDelegate::addShape(MSP_VKComponent *shape, int32_t pageEntry) {
  // pageEntry is an index into the ordinary page entries, never the master ones.
  if (auto *entry = static_cast<MSP_VKComponent *>(at(kPageEntries, pageEntry)))
    entry->addChild(shape);
  return append(kShapes, shape);
}

int32_t MSP_ReaderDelegate::addTextStory(VKObject *story, int32_t shape, int64_t textLength) {
  // The story hangs on its shape as well as in the flat list; with an unknown shape it is
  // reachable through the list alone.
  if (auto *owner = static_cast<MSP_VKComponent *>(at(kShapes, shape)))
    owner->setStory(story, true, textLength);
  return append(kStories, story);
}

int32_t MSP_ReaderDelegate::addImage(VKObject *image, int32_t shape) {
  if (auto *owner = static_cast<MSP_VKComponent *>(at(kShapes, shape))) owner->setPicture(image);
  return append(kImages, image);
}

int32_t MSP_ReaderDelegate::addFont(VKObject *font, bool keepDuplicates) {
  if (font == nullptr) return -1;
  if (!keepDuplicates) {
    // The first equal font wins, and its index is returned without adding the new object.
    for (int32_t i = 0; i < countOf(kFonts); ++i) {
      if (at(kFonts, i)->isEqual(font)) return i;
    }
  }
  return append(kFonts, font);
}

int32_t MSP_ReaderDelegate::addColour(MSP_VKColor *colour, bool keepDuplicates) {
  if (colour == nullptr) return -1;
  // Naming comes before the comparison, so the colour is compared and listed with its final name.
  // The caller's object itself is changed, even when an equal one is then found.
  if (colour->name()->length() == 0) nameColour(colour);
  if (!keepDuplicates) {
    for (int32_t i = 0; i < countOf(kColours); ++i) {
      if (at(kColours, i)->isEqual(colour)) return i;
    }
  }
  return append(kColours, colour);
}

int32_t MSP_ReaderDelegate::addStyle(VKObject *style) { return append(kStyles, style); }

int32_t MSP_ReaderDelegate::addInlineObject(VKObject *marker) {
  return append(kInlineObjects, marker);
}

void MSP_ReaderDelegate::addEmbeddedObject(VKObject *object) { append(kEmbeddedObjects, object); }

int32_t MSP_ReaderDelegate::addPlainStory(VKObject *text) { return append(kPlainStories, text); }

int32_t MSP_ReaderDelegate::pageCount(bool master) const {
  return countOf(master ? kMasterPages : kPages);
}

int32_t MSP_ReaderDelegate::pageEntryCount(bool master, int32_t page) const {
  // Once there are master entries, all of them are counted whatever page is asked for. Otherwise
  // the page's own children count, and without such a page the whole flat list does.
  if (master && countOf(kMasterEntries) > 0) return countOf(kMasterEntries);
  if (MSP_VKComponent *owner = pageAt(page, master)) return owner->childCount();
  return countOf(kPageEntries);
}

void MSP_ReaderDelegate::removePageEntry(int32_t index, bool master) {
  VKArray *list = lists_[master ? kMasterEntries : kPageEntries];
  // Only the flat list is changed: a page that holds the entry as a child keeps it. Entries behind
  // the removed one move down by one, so indexes taken earlier no longer fit them.
  if (list != nullptr && index >= 0 && index < list->count()) list->removeObjectAtIndex(index);
}

int32_t MSP_ReaderDelegate::shapeCount(int32_t pageEntry) const {
  // An index with no entry, such as -1, gives the count of all shapes in the document.
  if (auto *entry = static_cast<MSP_VKComponent *>(at(kPageEntries, pageEntry)))
    return entry->childCount();
  return countOf(kShapes);
}

int32_t MSP_ReaderDelegate::textStoryCount() const { return countOf(kStories); }
int32_t MSP_ReaderDelegate::fontCount() const { return countOf(kFonts); }
int32_t MSP_ReaderDelegate::colourCount() const { return countOf(kColours); }
int32_t MSP_ReaderDelegate::imageCount() const { return countOf(kImages); }
int32_t MSP_ReaderDelegate::styleCount() const { return countOf(kStyles); }
int32_t MSP_ReaderDelegate::inlineObjectCount() const { return countOf(kInlineObjects); }
int32_t MSP_ReaderDelegate::embeddedObjectCount() const { return countOf(kEmbeddedObjects); }

int32_t MSP_ReaderDelegate::plainStoryCount() const { return countOf(kPlainStories); }

MSP_VKComponent *MSP_ReaderDelegate::pageAt(int32_t index, bool master) const {
  return static_cast<MSP_VKComponent *>(at(master ? kMasterPages : kPages, index));
}

MSP_VKComponent *MSP_ReaderDelegate::pageEntryAt(int32_t index, bool master, int32_t page) const {
  if (master) return static_cast<MSP_VKComponent *>(at(kMasterEntries, index));
  // A negative page reads the flat list of the whole document; from 0 up, index counts among that
  // page's children.
  if (page < 0) return static_cast<MSP_VKComponent *>(at(kPageEntries, index));
  MSP_VKComponent *owner = pageAt(page, false);
  return owner != nullptr ? owner->childAt(index) : nullptr;
}

MSP_VKComponent *MSP_ReaderDelegate::shapeAt(int32_t index, int32_t pageEntry) const {
  // The same convention as in pageEntryAt: a negative parent means the flat list.
  if (pageEntry >= 0) {
    auto *entry = static_cast<MSP_VKComponent *>(at(kPageEntries, pageEntry));
    return entry != nullptr ? entry->childAt(index) : nullptr;
  }
  return static_cast<MSP_VKComponent *>(at(kShapes, index));
}

VKObject *MSP_ReaderDelegate::textStoryAt(int32_t index) const { return at(kStories, index); }
VKObject *MSP_ReaderDelegate::fontAt(int32_t index) const { return at(kFonts, index); }
MSP_VKColor *MSP_ReaderDelegate::colourAt(int32_t index) const {
  // The cast relies on addColour being the one method that fills this list.
  return static_cast<MSP_VKColor *>(at(kColours, index));
}
VKObject *MSP_ReaderDelegate::imageAt(int32_t index) const { return at(kImages, index); }
VKObject *MSP_ReaderDelegate::styleAt(int32_t index) const { return at(kStyles, index); }
VKObject *MSP_ReaderDelegate::inlineObjectAt(int32_t index) const {
  return at(kInlineObjects, index);
}
VKObject *MSP_ReaderDelegate::embeddedObjectAt(int32_t index) const {
  return at(kEmbeddedObjects, index);
}

VKObject *MSP_ReaderDelegate::plainStoryAt(int32_t index) const { return at(kPlainStories, index); }

MSP_VKColor *MSP_ReaderDelegate::findColour(const MSP_VKColor *colour) const {
  if (colour == nullptr) return nullptr;
  for (int32_t i = 0; i < colourCount(); ++i) {
    // Compares with isEqualColour, while addColour uses isEqual to spot duplicates.
    if (colourAt(i)->isEqualColour(colour)) return colourAt(i);
  }
  return nullptr;
}

MSP_VKColor *MSP_ReaderDelegate::colourForNumber(int32_t number) const {
  // Searched from the end, so of several colours with one ink number the latest added answers.
  for (int32_t i = colourCount() - 1; i >= 0; --i) {
    if (colourAt(i)->inkNumber() == number) return colourAt(i);
  }
  return nullptr;
}

MSP_VKColor *MSP_ReaderDelegate::colourById(int32_t number) const {
  for (int32_t i = 0; i < colourCount(); ++i) {
    if (colourAt(i)->documentNumber() == number) return colourAt(i);
  }
  return nullptr;
}

MSP_VKFont *MSP_ReaderDelegate::fontById(int32_t number) const {
  for (int32_t i = 0; i < fontCount(); ++i) {
    // The font list takes any VKObject, so entries of another class are passed over here.
    auto *font = dynamic_cast<MSP_VKFont *>(fontAt(i));
    if (font != nullptr && font->number() == number) return font;
  }
  return nullptr;
}

void MSP_ReaderDelegate::nameColour(MSP_VKColor *colour) {
  if (colour == nullptr) return;
  std::string name;
  if (colour->model() == MSP_VKColor::kCMYK) {
    const double c = colour->cyan(), m = colour->magenta(), y = colour->yellow(),
                 k = colour->black();
    // Black is asked first, through the colour's own test. The other names need exact components:
    // cyan at 0.999 is no longer "Cyan" but "C=99 M=0 Y=0 K=0".
    if (colour->isBlack())
      name = "Black";
    else if (c == 0 && m == 0 && y == 0 && k == 0)
      name = "Paper";
    else if (c == 0 && m == 0 && y == 1 && k == 0)
      name = "Yellow";
    else if (c == 0 && m == 1 && y == 0 && k == 0)
      name = "Magenta";
    else if (c == 1 && m == 0 && y == 0 && k == 0)
      name = "Cyan";
    else
      name = "C=" + wholePart(c * 100) + " M=" + wholePart(m * 100) + " Y=" + wholePart(y * 100) +
             " K=" + wholePart(k * 100);
  } else {
    const double r = colour->red(), g = colour->green(), b = colour->blue();
    if (colour->isBlack())
      name = "Black";
    else if (r == 1 && g == 1 && b == 1)
      name = "White";
    else if (r == 0 && g == 0 && b == 1)
      name = "Blue";
    else if (r == 0 && g == 1 && b == 0)
      name = "Green";
    else if (r == 1 && g == 0 && b == 0)
      name = "Red";
    else if (r == 1 && g == 1 && b == 0)
      name = "Yellow";
    else if (r == 1 && g == 0 && b == 1)
      name = "Violet";
    else
      name = "R=" + channel(r) + " G=" + channel(g) + " B=" + channel(b);
  }
  colour->setName(name.c_str());
}
