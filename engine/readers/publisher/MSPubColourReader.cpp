// The inks, the palette and the colours of a Publisher file: ink chunks and
// blocks, the colour section and "PL  ", each colour registered once with
// the document.
//
// Blocks are walked field by field while their bytes last; every reader
// counts what it moved the stream by, sub-block readers leave the stream
// just after their block, and nothing is read past a chunk's end.

#include <algorithm>
#include <cstring>

#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/readers/publisher/MSP_ReaderDelegate.h"
#include "engine/readers/publisher/MSPubColourReader.h"
#include "engine/readers/publisher/MSPubFieldReaderList.h"
#include "engine/readers/publisher/MSPubReader.h"
#include "engine/readers/publisher/PubRecord.h"
#include "engine/readers/publisher/PubTextBox.h"
#include "engine/readers/publisher/library/PubText.h"
#include "engine/readers/publisher/library/QuillChunks.h"
#include "engine/readers/publisher/model/MSP_VKBox.h"
#include "engine/readers/publisher/model/MSP_VKColor.h"
#include "engine/readers/publisher/model/MSP_VKInk.h"
#include "engine/readers/publisher/model/MSP_VKStyle.h"
#include "engine/readers/publisher/model/MSP_VKTable.h"
#include "engine/readers/publisher/model/MSP_VKTextStory.h"

namespace {

namespace section = vkPublisherSectionField;
using namespace vkPublisherColourField;
using namespace vkPublisherColourReferenceField;
using namespace vkPublisherInkField;
using namespace vkPublisherListColourField;
using namespace vkPublisherPaletteField;

int32_t readInt32(VKByteCursor *stream) { return static_cast<int32_t>(stream->next32()); }

// The chunk of the type and index; empty when absent.
VKByteCursor openChunk(const VKByteCursor *quill, const char *type, int index) {
  return findQuillChunk(quill, type, index, nullptr).bytes;
}

bool isEmpty(const VKByteCursor *chunk) { return chunk == nullptr || chunk->length() <= 0; }

}  // namespace

MSPubColourReader::~MSPubColourReader() {
  VKReleaseAndNull(&inks_);
  VKReleaseAndNull(&colourSchemeName_);
  VKReleaseAndNull(&colours_);
}

void MSPubColourReader::setInks(VKArray *inks) {
  // Retained before the old list is released, so passing the list already held does not destroy
  // it.
  if (inks != nullptr) inks->retain();
  VKReleaseAndNull(&inks_);
  inks_ = inks;
}

void MSPubColourReader::readInks() {
  // A chunk number or an offset of 0 means there is no ink chunk, and inks_ stays as it was.
  if (inkChunkNumber_ == 0 || reader_.chunkOffset(inkChunkNumber_) == 0) return;
  if (inks_ == nullptr) inks_ = new VKArray();
  auto *ink = new MSPubInk(0, nullptr);
  // A blank ink at index 0 gives readInkBlock a target for blocks that come before the chunk has
  // stated a count.
  placeInk(ink, 0);
  ink->release();
  currentInk_ = 0;
  if (reader_.seekChunk(inkChunkNumber_)) readInkChunk();
}

void MSPubColourReader::readColourSection() {
  if (reader_.record_ == nullptr || !reader_.seekChunk(reader_.record_->colourSectionChunk)) return;
  VKByteCursor *contents = reader_.stream();
  const auto length = static_cast<int32_t>(contents->next32());
  // The length counts its own four bytes: a stored 20 leaves 16 bytes of fields.
  int64_t left = int64_t{length} - 4;
  int32_t count = 0;
  // Two limits apply, the section's stated length and the end of the stream, so too large a length
  // cannot keep the loop going.
  while (left > 0 && !MSPubFieldReader::atEnd(contents)) {
    int32_t id = 0;
    const int16_t type = reader_.fields().readTag(&id);
    left -= 2;
    if (id == vkPublisherSectionField::kList && MSPubFieldReader::isBlockType(type)) {
      // The count comes from a field read earlier in the section; a list met before it is read
      // with a count of 0. Each entry's tag is left for readColourEntry to read.
      left -= reader_.fields().readList(count, [this] { readColourEntry(); });
    } else if (id == vkPublisherSectionField::kSchemeName && MSPubFieldReader::isBlockType(type)) {
      int32_t taken = 0;
      VKString *name = reader_.fields().readByteString(&taken, nullptr);
      // A repeated scheme name replaces the earlier one, and the member takes over the new
      // string's reference.
      VKReleaseAndNull(&colourSchemeName_);
      colourSchemeName_ = name;
      left -= MSPubFieldReader::blockBytes(taken);
    } else {
      int32_t value = 0;
      left -= reader_.fields().skipField(type, nullptr, &value);
      if (id == vkPublisherSectionField::kCount) count = value;
    }
  }
}

void MSPubColourReader::placeInk(MSPubInk *ink, int64_t index) {
  // An index beyond the end appends instead of leaving a gap: index 5 in a list of one ink lands
  // at 1. Filling in rising order from 0 keeps index and place equal.
  if (index >= inks_->count()) {
    inks_->addObject(ink);
    return;
  }
  VKObject *previous = inks_->replaceObjectAtIndex(ink, index);
  if (previous != nullptr) previous->release();
}

int32_t MSPubColourReader::readInkBlock() {
  VKByteCursor *contents = reader_.stream();
  const int64_t start = contents->position();
  const auto length = readInt32(contents);
  auto *ink =
      inks_ != nullptr ? dynamic_cast<MSPubInk *>(inks_->objectAtIndex(currentInk_)) : nullptr;
  // Blocks of inks the list does not hold are skipped, nested ones with them.
  if (ink == nullptr || ++reader_.readDepth_ > 32) {
    // The depth was raised only if the ink exists, because the test stops early on null, so only
    // then is it lowered again. The limit of 32 bounds the recursion through nested blocks.
    if (ink != nullptr) --reader_.readDepth_;
    contents->moveTo(start + MSPubFieldReader::blockBytes(length));
    return length;
  }
  reader_.fields().walkFields(contents, int64_t{length} - 4, [&](int32_t id, int16_t type) {
    if (type == MSPubReader::kBlockType ||
        (id == section::kList && type == MSPubReader::kOtherBlockType)) {
      // A nested block writes to the same ink, as currentInk_ does not change on the way down.
      readInkBlock();
      return true;
    }
    if (id == kInkIndex && type == MSPubReader::kInt16Type) {
      ink->setIndex(static_cast<int16_t>(contents->next16()));
      return true;
    }
    if (id >= kFirstInkValue && id <= kLastInkValue && type == MSPubReader::kInt32Type) {
      // The field id doubles as the slot number of the value. The slot kFirstInkValue is the one
      // makeColour later compares with a colour's value.
      ink->setValue(static_cast<int16_t>(id), readInt32(contents));
      return true;
    }
    if (id == kInkNames && MSPubFieldReader::isBlockType(type)) {
      VKString *names = reader_.fields().readByteString(nullptr, contents);
      ink->setNames(names->cString());
      names->release();
      return true;
    }
    return false;
  });
  --reader_.readDepth_;
  // Set from the stated length, so the stream stands behind the block however much of it the walk
  // used.
  contents->moveTo(start + MSPubFieldReader::blockBytes(length));
  return length;
}

int32_t MSPubColourReader::readInkChunk() {
  VKByteCursor *contents = reader_.stream();
  if (contents == nullptr) return 0;
  if (inks_ == nullptr) inks_ = new VKArray();
  const int64_t start = contents->position();
  const auto length = readInt32(contents);
  int32_t count = 0;
  reader_.fields().walkFields(contents, int64_t{length} - 4, [&](int32_t id, int16_t type) {
    // A block outside the list belongs to the ink currentInk_ points at, which is the blank one at
    // 0 when readInks has just started.
    if (type == MSPubReader::kBlockType && id != section::kList) {
      readInkBlock();
      return true;
    }
    if (id == section::kCount && type == MSPubReader::kInt16Type) {
      // Read as signed, so a negative count creates no inks and also fails the test for reading
      // the list.
      count = static_cast<int16_t>(contents->next16());
      // Each ink takes a tag of the array at least.
      count = static_cast<int32_t>(std::min<int64_t>(count, contents->length() / 2));
      for (int32_t j = 0; j < count; ++j) {
        auto *ink = new MSPubInk(static_cast<int16_t>(j), nullptr);
        // The first blank ink replaces the one readInks put at 0, and the rest are appended or
        // replace older ones. Anything read into those places before the count is lost.
        placeInk(ink, j);
        ink->release();
      }
      return true;
    }
    if (id == section::kList &&
        (type == MSPubReader::kOtherListType || type == MSPubReader::kListType) && count >= 1) {
      const int64_t listStart = contents->position();
      const auto listLength = readInt32(contents);
      // The list ends at its stated length or at the end of the contents, whichever comes first.
      // The loop also asks for two free bytes, the size of a tag.
      const int64_t end =
          std::min(listStart + MSPubFieldReader::blockBytes(listLength), contents->length());
      for (int32_t j = 0; j < count && contents->position() + 2 <= end; ++j) {
        int32_t elementId = 0;
        const int16_t elementType = reader_.fields().readTag(&elementId);
        if (elementType == MSPubReader::kOtherBlockType || elementType == MSPubReader::kBlockType) {
          // Selects the ink that readInkBlock fills, so the position in the list decides which ink
          // a block describes.
          currentInk_ = j;
          readInkBlock();
        } else {
          reader_.fields().skipField(type, nullptr, nullptr);
        }
      }
      contents->moveTo(listStart + MSPubFieldReader::blockBytes(listLength));
      return true;
    }
    if (id == section::kList &&
        (type == MSPubReader::kBlockType || type == MSPubReader::kOtherBlockType)) {
      readInkBlock();
      return true;
    }
    return false;
  });
  contents->moveTo(start + MSPubFieldReader::blockBytes(length));
  return length;
}

void MSPubColourReader::readColourEntry() {
  VKByteCursor *contents = reader_.stream();
  int32_t id = 0;
  const int16_t type = reader_.fields().readTag(&id);
  // An entry that is not a block keeps these defaults, and still becomes a colour so that the
  // entries after it keep their numbers.
  int32_t packed = 0;
  MSPubInk *names = nullptr;
  if (type == MSPubReader::kBlockType) {
    const int64_t start = contents->position();
    const auto length = readInt32(contents);
    reader_.fields().walkFields(
        contents, int64_t{length} - 4, [&](int32_t field, int16_t fieldType) {
          if (field == kPackedColour && fieldType == MSPubReader::kInt32Type) {
            const auto value = static_cast<uint32_t>(readInt32(contents));
            // Swaps the first and third bytes and drops the top one: 0x00112233 becomes
            // 0x00332211. The unsigned type keeps a set top bit from spreading in the shift.
            packed = static_cast<int32_t>((value & 0xFF) << 16 | (value & 0xFF00) |
                                          (value >> 16 & 0xFF));
            return true;
          }
          if (field == kColourNames && MSPubFieldReader::isBlockType(fieldType)) {
            VKString *text = reader_.fields().readByteString(nullptr, contents);
            VKReleaseAndNull(&names);
            names = new MSPubInk(0, nullptr);
            names->setNames(text->cString());
            text->release();
            return true;
          }
          return false;
        });
    contents->moveTo(start + MSPubFieldReader::blockBytes(length));
  } else {
    reader_.fields().skipField(type, nullptr, nullptr);
  }
  auto *colour = new MSP_VKColor(packed, 255);
  // An empty name is filled in from the components when addColour takes the colour.
  colour->setName(names != nullptr ? names->name() : "");
  // Duplicates are kept, so equal entries still get separate numbers. The index counts from 0 and
  // the document number from 1: a colour listed at index 0 gets number 1.
  if (reader_.delegate_ != nullptr)
    colour->setDocumentNumber(reader_.delegate_->addColour(colour, true) + 1);
  VKReleaseAndNull(&names);
  colour->release();
}

MSP_VKColor *MSPubColourReader::makeColour(int32_t value, VKObject *name, int32_t a, int32_t b) {
  MSP_VKColor *colour = nullptr;
  // This test has to come first: -1 also has its top byte set and would otherwise be taken for a
  // reference to a listed colour.
  if (value == -1) {
    colour = new MSP_VKColor();
    colour->setNoColour(true);
  } else if ((static_cast<uint32_t>(value) & 0xFF000000u) != 0) {
    // The low 12 bits are an index into the document's colours: 0x08000003 names the one at index
    // 3. The retain gives this branch a reference of its own, as the branches that create a colour
    // have.
    colour = reader_.delegate_ != nullptr ? reader_.delegate_->colourAt(value & 0xFFF) : nullptr;
    if (colour != nullptr) colour->retain();
  } else if ((a & 8) != 0 && ((a != 0 && a != -1) || (b != 0 && b != -1))) {
    // The channel bytes follow bit 9 of B:A, present channels only.
    uint64_t word = (uint64_t{static_cast<uint32_t>(b)} << 32 | static_cast<uint32_t>(a)) >> 9;
    double channels[4] = {};
    const int presentBits[4] = {8, 7, 6, 5};
    for (int i = 0; i < 4; ++i) {
      // An absent channel stays 0 and uses up no byte. With a = 0x1FF08 and b = 0, bit 3 selects
      // this case, bit 8 marks cyan as present, and the byte from bit 9 is 0xFF, so cyan is 1 and
      // the rest 0.
      if ((a >> presentBits[i] & 1) == 0) continue;
      channels[i] = static_cast<double>(word & 0xFF) / 255.0;
      word >>= 8;
    }
    colour =
        new MSP_VKColor(MSP_VKColor::kCMYK, channels[0], channels[1], channels[2], channels[3], 1);
    colour->setTint(1);
  } else {
    // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128/255 and blue 1. An a other
    // than 0 and -1 then turns the colour into CMYK.
    colour = new MSP_VKColor(MSP_VKColor::kRGB, (value & 0xFF) / 255.0, (value >> 8 & 0xFF) / 255.0,
                             (value >> 16 & 0xFF) / 255.0, 0, 1);
    colour->setTint(1);
    if (a != 0 && a != -1) colour->convertToCMYK();
  }
  auto *ink = new MSPubInk(0, nullptr);
  ink->setNamesFromString(name);
  // Only a reference can end up without a colour, when there is no delegate or nothing at that
  // index.
  if (colour == nullptr) {
    ink->release();
    return nullptr;
  }
  auto *candidate = new VKString(ink->name());
  ink->release();
  for (int64_t i = 0; inks_ != nullptr && i < inks_->count(); ++i) {
    auto *listed = dynamic_cast<MSPubInk *>(inks_->objectAtIndex(i));
    // The search runs on after a match, so the last listed ink with this value supplies the name,
    // in place of the one passed in.
    if (listed == nullptr || listed->value(kFirstInkValue) != value) continue;
    colour->setInkColour(true);
    candidate->clear();
    candidate->appendCString(listed->name());
    colour->setInkNumber(a);
  }
  if (candidate->length() > 0) {
    if (VKHasPrefix(candidate->cString(), "PANTONE", false)) colour->setPantone(true);
    colour->setName(candidate->cString());
  }
  candidate->release();
  MSP_VKColor *base =
      a > 0 && reader_.delegate_ != nullptr ? reader_.delegate_->colourForNumber(a) : nullptr;
  // A base without components (RGB black, CMYK paper) gives no tint, since
  // the share of its sum has no value; and a document colour taken by its
  // number is never made a tint of itself, which would rename it and make
  // it its own base.
  if (base != nullptr && base != colour && base->componentSum() != 0) {
    // The tint is the ratio of the component sums: 0.5 against a base of 2 gives 0.25, and the
    // name becomes the base's name followed by " 25%". This replaces a name set above.
    colour->setTint(colour->componentSum() / base->componentSum());
    auto *tintName = new VKString(base->name()->cString());
    tintName->appendCString(" ");
    MSPubFieldReader::appendNumber(tintName, colour->tint() * 100, 0);
    // One percent sign ("Blue 50%"): a doubled sign is how a format string
    // writes a single one, and a swatch named with two would show both.
    tintName->appendCString("%");
    colour->setName(tintName->cString());
    tintName->release();
    colour->setPantone(base->isPantone());
    colour->setInkColour(base->isInkColour());
    colour->setBaseColour(base);
  }
  // Done last, with name, tint and flags in place, because the colour may be exchanged here for an
  // equal one already listed.
  return registerColour(colour);
}

void MSPubColourReader::readPaletteChunk() {
  VKReleaseAndNull(&colours_);
  // Without a palette chunk the result is an empty array, not null.
  colours_ = new VKArray();
  VKByteCursor chunkBytes = openChunk(reader_.quillStream(), "PL  ", 0);
  VKByteCursor *chunk = &chunkBytes;
  if (!isEmpty(chunk)) {
    chunk->moveTo(0);
    int64_t count = readInt32(chunk);
    chunk->moveTo(chunk->position() + 8);
    // Each entry needs at least its four-byte length, so a chunk of 400 bytes holds no more than
    // 100 entries whatever the count says.
    count = std::min(count, chunk->length() / 4);
    for (int64_t i = 0; i < count && chunk->position() < chunk->length(); ++i) {
      const int64_t start = chunk->position();
      const auto length = readInt32(chunk);
      // Reset for each entry, so a missing field counts as 0 and never carries over from the entry
      // before. An entry with none of the three gives RGB black.
      int32_t value = 0, a = 0, b = 0;
      VKString *name = nullptr;
      reader_.fields().walkFields(chunk, int64_t{length} - 4, [&](int32_t id, int16_t type) {
        if (id == kColourName && MSPubFieldReader::isBlockType(type)) {
          VKReleaseAndNull(&name);
          name = reader_.fields().readByteString(nullptr, chunk);
          // An empty name is treated like a missing one.
          if (name->length() == 0) VKReleaseAndNull(&name);
          return true;
        }
        // Every field that is not a name is read here, known or not, which moves the stream on to
        // the next tag.
        const int32_t v = reader_.fields().scalar(chunk, type);
        if (id == kColourValue) value = v;
        if (id == kInkWord) a = v;
        if (id == kChannelWord) b = v;
        return true;
      });
      // The next entry starts where this one's stated length ends, even if its fields were not all
      // read.
      chunk->moveTo(start + MSPubFieldReader::blockBytes(length));
      MSP_VKColor *colour = makeColour(value, name, a, b);
      VKReleaseAndNull(&name);
      if (colour == nullptr) {
        // The entry keeps its place: later numbers keep their meaning.
        colour = new MSP_VKColor();
        colour->setNoColour(true);
      }
      colours_->addObject(colour);
      colour->release();
    }
  }
}

// --- Sub-blocks of text and style fields

MSP_VKColor *MSPubColourReader::registerColour(MSP_VKColor *colour) {
  // Takes over the caller's reference and answers one the caller must release. The answer may be
  // another object, so the pointer passed in must not be used afterwards.
  if (colour == nullptr) return nullptr;
  if (reader_.delegate_ == nullptr) return colour;
  if (MSP_VKColor *found = reader_.delegate_->findColour(colour)) {
    // If the colour found is the one passed in, the delegate's list still holds it between this
    // release and the retain.
    colour->release();
    found->retain();
    return found;
  }
  colour->setDocumentNumber(reader_.delegate_->addColour(colour, false));
  return colour;
}

// --- Pictures
