/*
 * Stores, merges and compares text formatting, measures text line by line and reads style names
 * from a stream. A style passes its numbered attributes on to a property table and keeps tabs,
 * colours and an extra object as retained references beside it. mergeFrom is the one path by which
 * a style takes over another's settings, and the copying constructor uses it too. Fonts, metrics,
 * inline markers and style names stand apart from the style and share only the reference counting:
 * setters retain what they are given and destructors release it.
 */
#include "engine/readers/publisher/model/MSP_VKStyle.h"

#include <cstring>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/readers/publisher/library/PubText.h"
#include "engine/readers/publisher/model/MSP_VKColor.h"

namespace {

bool equalIgnoringAsciiCase(const char *a, const char *b) {
  for (; *a != 0 && *b != 0; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  // The loop stops at the end of the shorter string, so this holds only when both end together:
  // "Ari" and "Arial" compare a zero with an 'a' and differ.
  return *a == *b;
}

// Null equals only null; two objects are compared by the first one's isEqual.
bool equalObjects(const VKObject *a, const VKObject *b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->isEqual(b) != 0;
}

bool equalColours(const MSP_VKColor *a, const MSP_VKColor *b) {
  if (a == nullptr || b == nullptr) return a == b;
  return a->isEqualColour(b);
}

}  // namespace

MSP_VKStyle::MSP_VKStyle() : properties_(new PubPropertyTable()) {}

// Only what mergeFrom carries arrives here: the name, the range, the paragraph and character marks
// and the private attributes of the source are not copied. The ids stay 0 because the copy has not
// been converted itself.
MSP_VKStyle::MSP_VKStyle(const MSP_VKStyle *source) : properties_(new PubPropertyTable()) {
  if (source != nullptr) mergeFrom(source, true);
  paragraphStyleId = 0;
  characterStyleId = 0;
}

MSP_VKStyle::~MSP_VKStyle() {
  VKReleaseAndNull(&properties_);
  VKReleaseAndNull(&tabs_);
  VKReleaseAndNull(&name_);
  for (MSP_VKColor *&colour : colours_) VKReleaseAndNull(&colour);
  VKReleaseAndNull(&extra_);
}

void MSP_VKStyle::mergeFrom(const MSP_VKStyle *source, bool overwrite) {
  // Merging a style into itself would write to the table the loop below is walking.
  if (source == nullptr || source == this) return;
  for (int64_t i = 0; i < source->properties_->count(); ++i) {
    const PubProperty *entry = source->properties_->entryAt(i);
    if (entry == nullptr || entry->key >= kFirstPrivateAttribute) continue;
    // Without overwrite an attribute already present wins: a target with 202 = 9 keeps it against
    // a source with 202 = 20, but takes over an attribute 2 it does not have.
    if (overwrite || !properties_->has(entry->key)) properties_->setEntry(*entry);
  }
  // From here to the tabs the source wins whatever overwrite says. The two indexes are taken even
  // when they are 0, while an empty colour, object or tab slot of the source leaves the target's
  // own in place.
  sheetIndex_ = source->sheetIndex_;
  linkIndex_ = source->linkIndex_;
  for (int slot = 0; slot < 5; ++slot) {
    if (source->colours_[slot] != nullptr) setSlot(slot, source->colours_[slot]);
  }
  if (source->extra_ != nullptr) setExtraObject(source->extra_);
  if (source->tabs_ != nullptr) {
    // Colours and the extra object are shared with the source, but tabs go into a new array of new
    // objects, so a later change to one style's tab array does not reach the other. The array's
    // reference is enough for each copy, hence the release after adding it.
    auto *tabs = new VKArray();
    for (int64_t i = 0; i < source->tabs_->count(); ++i) {
      const auto *tab = dynamic_cast<const MSP_VKTab *>(source->tabs_->objectAtIndex(i));
      if (tab == nullptr) continue;
      auto *copy = new MSP_VKTab(tab->alignment(), tab->leader(), tab->position());
      tabs->addObject(copy);
      copy->release();
    }
    setTabs(tabs);
    tabs->release();
  }
  // An empty font name in the source is copied as well and clears this one.
  if (overwrite) setFontName(source->fontName_);
}

// Compares the attributes, the first three colours, the tabs and the font name. The style's name,
// range, indexes, marks and ids, the two line group colours and the extra object take no part.
bool MSP_VKStyle::isEqual(const VKObject *object) const {
  if (object == this) return 1;
  const auto *other = dynamic_cast<const MSP_VKStyle *>(object);
  if (other == nullptr) return 0;
  const int64_t count = properties_->count();
  // The counts include private attributes, so a style with one private attribute more is unequal
  // even though its value would not be looked at.
  if (count != other->properties_->count()) return 0;
  for (int64_t i = 0; i < count; ++i) {
    const PubProperty *a = properties_->entryAt(i);
    const PubProperty *b = other->properties_->entryAt(i);
    // Entries are paired by position, and a pair is passed over only when both keys are private;
    // 32500 beside 32600 is such a pair. A private key beside a public one fails the key
    // comparison below.
    if (a->key >= kFirstPrivateAttribute && b->key >= kFirstPrivateAttribute) continue;
    // A number that is not a number equals nothing.
    if (a->key != b->key || a->intValue != b->intValue || !(a->doubleValue == b->doubleValue))
      return 0;
    if (!equalObjects(a->object, b->object)) return 0;
  }
  for (int slot = 0; slot < 3; ++slot) {
    if (!equalColours(colours_[slot], other->colours_[slot])) return 0;
  }
  // No tab array and an empty tab array are different.
  if ((tabs_ == nullptr) != (other->tabs_ == nullptr)) return 0;
  if (tabs_ != nullptr) {
    if (tabs_->count() != other->tabs_->count()) return 0;
    for (int64_t i = 0; i < tabs_->count(); ++i) {
      const auto *a = dynamic_cast<const MSP_VKTab *>(tabs_->objectAtIndex(i));
      const auto *b = dynamic_cast<const MSP_VKTab *>(other->tabs_->objectAtIndex(i));
      if (a == nullptr || b == nullptr) {
        // At least one of the two is null here, so they differ unless both are; two entries that
        // are not tabs count as equal.
        if (a != b) return 0;
        continue;
      }
      if (a->alignment() != b->alignment() || !(a->position() == b->position()) ||
          a->leader() != b->leader())
        return 0;
    }
  }
  return equalIgnoringAsciiCase(fontName_, other->fontName_) ? 1 : 0;
}

void MSP_VKStyle::setIntegerAttribute(int32_t number, int32_t value) {
  properties_->setInt(number, value);
}
void MSP_VKStyle::setNumberAttribute(int32_t number, double value) {
  properties_->setDouble(number, value);
}
void MSP_VKStyle::setFlagAttribute(int32_t number, bool value) {
  properties_->setBool(number, value);
}
void MSP_VKStyle::setTextAttribute(int32_t number, const char *text) {
  properties_->setString(number, text);
}
int32_t MSP_VKStyle::integerAttribute(int32_t number, int32_t defaultValue) const {
  return properties_->intValue(number, defaultValue);
}
double MSP_VKStyle::numberAttribute(int32_t number, double defaultValue) const {
  return properties_->doubleValue(number, defaultValue);
}
bool MSP_VKStyle::flagAttribute(int32_t number, bool defaultValue) const {
  return properties_->boolValue(number, defaultValue);
}
bool MSP_VKStyle::hasAttribute(int32_t number) const { return properties_->has(number); }
int32_t MSP_VKStyle::attributeCount() const { return static_cast<int32_t>(properties_->count()); }
const PubProperty *MSP_VKStyle::attributeAt(int64_t i) const { return properties_->entryAt(i); }

// A missing attribute, or one without text, gives null and matches nothing, not even a null text.
// Case counts here, unlike in the comparison of font names.
bool MSP_VKStyle::textAttributeEquals(int32_t number, const char *text) const {
  const char *stored = properties_->stringValue(number, nullptr);
  return stored != nullptr && text != nullptr && std::strcmp(stored, text) == 0;
}

void MSP_VKStyle::setName(const char *text) {
  if (name_ == nullptr) name_ = new VKString("");
  name_->clear();
  if (text != nullptr) name_->appendCString(text);
}

const char *MSP_VKStyle::name() const { return name_ != nullptr ? name_->cString() : ""; }

void MSP_VKStyle::setFontName(const char *text) {
  // Clearing the whole buffer supplies the closing zero, since the loop writes at most the first
  // 127 of its 128 bytes. The text must not be this style's own fontName(), which would be wiped
  // before it is read.
  std::memset(fontName_, 0, sizeof fontName_);
  if (text == nullptr) return;
  for (int i = 0; i < kFontNameSize - 1 && text[i] != 0; ++i) fontName_[i] = text[i];
}

void MSP_VKStyle::setTabs(VKArray *tabs) {
  if (tabs == tabs_) return;
  if (tabs != nullptr) tabs->retain();
  VKReleaseAndNull(&tabs_);
  tabs_ = tabs;
}

// The slot must be 0 to 4; it is not checked here. Null empties the slot.
void MSP_VKStyle::setSlot(int slot, MSP_VKColor *colour) {
  if (colours_[slot] == colour) return;
  if (colour != nullptr) colour->retain();
  VKReleaseAndNull(&colours_[slot]);
  colours_[slot] = colour;
}

void MSP_VKStyle::setExtraObject(VKObject *object) {
  if (object == extra_) return;
  // The new object is retained first, in case the old one holds the last other reference to it.
  if (object != nullptr) object->retain();
  VKReleaseAndNull(&extra_);
  extra_ = object;
}

MSP_VKFont::MSP_VKFont()
    : name_(new VKString("")), secondName_(new VKString("")), list_(new VKArray()) {}

MSP_VKFont::MSP_VKFont(const char *name, int32_t number) : MSP_VKFont() {
  setName(name);
  number_ = number;
}

MSP_VKFont::~MSP_VKFont() {
  VKReleaseAndNull(&name_);
  VKReleaseAndNull(&secondName_);
  VKReleaseAndNull(&alternateName_);
  VKReleaseAndNull(&list_);
}

void MSP_VKFont::setName(const char *text) {
  name_->clear();
  if (text != nullptr) name_->appendCString(text);
}

const char *MSP_VKFont::name() const { return name_->cString(); }

// The number, the used mark and the family id are left out, so fonts numbered 1 and 7 with the
// same name and flags are equal.
bool MSP_VKFont::isEqual(const VKObject *object) const {
  if (object == this) return 1;
  const auto *other = dynamic_cast<const MSP_VKFont *>(object);
  if (other == nullptr) return 0;
  if (flag1_ != other->flag1_ || flag2_ != other->flag2_ || field12_ != other->field12_) return 0;
  if (alternateName_ != nullptr &&
      (other->alternateName_ == nullptr || !alternateName_->isEqualToString(other->alternateName_)))
    return 0;
  return name_->isEqualToString(other->name_) ? 1 : 0;
}

MSP_VKFontMetrics::MSP_VKFontMetrics() : fontName_(new VKString("Times New Roman")) {}

MSP_VKFontMetrics::~MSP_VKFontMetrics() { VKReleaseAndNull(&fontName_); }

void MSP_VKFontMetrics::setFontName(const char *text) {
  if (fontName_ == nullptr) fontName_ = new VKString("");
  fontName_->clear();
  if (text != nullptr) fontName_->appendCString(text);
}

double MSP_VKFontMetrics::measureLine(const char16_t *, int64_t, double *, double *,
                                      double *) const {
  return 100;
}

// Moves the range on to the next line, so the first call needs a range of (0, 0). For "ab", 13,
// "cde" with length 6 it gives (0, 2), then (3, 3), then false with the range unchanged.
bool MSP_VKFontMetrics::nextLine(const char16_t *text, int64_t length, MSP_Range *line) {
  int64_t start = line->start + line->length;
  // Steps over the one 13 that ended the previous line. Of two in a row the second stays and gives
  // an empty line; one at the very end of the text adds no line.
  if (start < length && text[start] == 13) ++start;
  if (start >= length) return false;
  int64_t end = start;
  while (end < length && text[end] != 13) ++end;
  line->start = start;
  line->length = end - start;
  return true;
}

double MSP_VKFontMetrics::measureText(const char16_t *text, int64_t length, double *height,
                                      bool leaveOutLeading) const {
  // measureLine leaves its outputs as they are, so these zeros are what the height is summed from.
  double ascent = 0, descent = 0, leading = 0, widest = 0, total = 0;
  MSP_Range line;
  // Null or empty text has no lines and gives width 0 and height 0.
  while (text != nullptr && nextLine(text, length, &line)) {
    const double width = measureLine(text + line.start, line.length, &ascent, &descent, &leading);
    if (width > widest) widest = width;
    total += ascent + descent + (leaveOutLeading ? 0 : leading);
  }
  if (height != nullptr) *height = total;
  return widest;
}

MSP_VKInlineStyle::MSP_VKInlineStyle(const MSP_VKInlineStyle *source) {
  if (source == nullptr) return;
  range_ = source->range_;
  ordinal_ = source->ordinal_;
  // The copy shares the source's object and holds its own reference to it.
  setObject(source->object_);
}

MSP_VKInlineStyle::~MSP_VKInlineStyle() { VKReleaseAndNull(&object_); }

void MSP_VKInlineStyle::setObject(VKObject *object) {
  if (object == object_) return;
  if (object != nullptr) object->retain();
  VKReleaseAndNull(&object_);
  object_ = object;
}

namespace {

struct BuiltInName {
  int32_t code;
  const char *name;
};

constexpr BuiltInName kBuiltInNames[] = {
    {-1, "Normal"},
    {-2, "Heading 1"},
    {-3, "Heading 2"},
    {-4, "Heading 3"},
    {-5, "Heading 4"},
    {-6, "Heading 5"},
    {-7, "Heading 6"},
    {-8, "Heading 7"},
    {-32, "Header"},
    {-49, "List Bullet"},
    {-55, "List Bullet 2"},
    {-63, "Title"},
    {-67, "Body Text"},
    {-81, "Body Text 2"},
    {-82, "Body Text 3"},
    {-91, "Plain Text"},
    {-102, "Title 2"},
    {-103, "Title 3"},
    {-104, "Title 4"},
    {-105, "Title 5"},
    {-106, "Body Text 4"},
    {-107, "Body Text 5"},
    {-108, "Accent Text"},
    {-109, "Accent Text 2"},
    {-110, "Accent Text 3"},
    {-111, "Accent Text 4"},
    {-112, "Accent Text 5"},
    {-113, "Accent Text 6"},
    {-114, "Accent Text 7"},
    {-115, "Accent Text 8"},
    {-116, "Accent Text 9"},
    {-117, "Accent Text 10"},
    {-118, "Organization Name"},
    {-119, "Organization Name 2"},
    {-120, "Personal Name"},
    {-121, "Job Title"},
    {-122, "Address"},
    {-123, "Tagline"},
};

}  // namespace

// The codes have gaps, so the table is searched, not indexed: -8 is found, -9 is not. The result
// points to constant text that must not be released.
const char *PubStylename::builtInName(int32_t code) {
  for (const BuiltInName &entry : kBuiltInNames)
    if (entry.code == code) return entry.name;
  return "Noname";
}

PubStylename::PubStylename(VKByteCursor *stream) : name_(new PubText()) {
  if (stream == nullptr) return;
  // The count is signed: 0xFFFF is -1 and leads to the built-in code, and a name has at most 32767
  // units.
  const int16_t count = static_cast<int16_t>(stream->next16());
  if (count > 0) {
    for (int16_t i = 0; i < count; ++i) {
      // A stream that ends early ends the name: the units it would still
      // deliver are end-of-stream zeros, which would become part of it.
      if (!stream->has(2)) break;
      const auto unit = static_cast<char16_t>(stream->next16());
      name_->appendUnit(unit);
    }
    // A name spelled out in the stream leaves the code at 0.
    return;
  }
  // The 32 bits are taken as a signed number: 0xFFFFFFBD is -67, "Body Text".
  code_ = static_cast<int32_t>(stream->next32());
  name_->appendCString(builtInName(code_));
}

PubStylename::~PubStylename() { VKReleaseAndNull(&name_); }
