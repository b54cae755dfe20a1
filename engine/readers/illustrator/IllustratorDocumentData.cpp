// The document-data section of the Illustrator body (bleeds, position
// areas, PDF compatibility, the colour profile's description) and the
// text-document section, whose data block is kept uninterpreted.

#include <cstring>
#include <string>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKNumberParse.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/images/VKImageHeaderInfo.h"
#include "engine/model/VKDocumentData.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/document/VKPDFPrivateData.h"
#include "engine/readers/illustrator/IllustratorReader.h"

namespace {

constexpr int64_t kPositionListCapacity = 64;
constexpr int64_t kPositionListGrowStep = 64;
// Each bit marks one corner of the pending position as read. A record is complete when both are
// set (1 | 2 = 3), so the two points may come in either order.
constexpr uint8_t kFirstPoint = 1u << 0;
constexpr uint8_t kSecondPoint = 1u << 1;

// Creates the list on first use, so a null list means that no position has been stored; the end of
// readDocumentData relies on this. The index is the list's count taken after the append, which
// numbers the first record 1. If no slot can be appended, the record is dropped.
void appendPosition(VKData **list, VKAIPositionRec *record) {
  if (*list == nullptr) {
    *list =
        new VKData(sizeof(VKAIPositionRec), 0, kPositionListCapacity, kPositionListGrowStep, true);
  }
  auto *slot = static_cast<VKAIPositionRec *>((*list)->appendElements(1, false));
  if (slot == nullptr) return;
  record->index = static_cast<int32_t>((*list)->count());
  *slot = *record;
}

}  // namespace

namespace vkReader {

// Reads lines in which the value comes before its type and its name. For "%_9 /Real
// (BleedTopValue) ," the prefix is skipped, 9 is pushed, /Real finds one value, and the name
// selects the top bleed, which becomes 9. Positions are gathered in pending over several lines. A
// nonzero progress status ends the loop and is returned, but the fallback position below is still
// added.
int32_t IllustratorReader::readDocumentData() {
  VKAIPositionRec pending;
  valueCount = 0;
  int32_t status = 0;
  VKDocumentPreference &setup = dataRec->documentPreference;
  char value[kTextLimit + 2];
  while (!currentText->isAtEnd()) {
    status = stepReadProgress();
    if (status != 0) break;
    skipWhitespace();
    // Lines may start with "%_" or "%_;". Both are stepped over so that the value behind them is
    // read as an ordinary token.
    if (textContinuesWith("%_", false)) {
      currentText->skip(2);
      if (textContinuesWith(";", false)) {
        currentText->skip(1);
        skipWhitespace();
      }
    }
    // A line that starts with a string holds its value first, then the type and the name. A name
    // goes into the pending position, so it belongs to the record completed after it, not to one
    // already appended.
    if (skipWhitespace() == '(') {
      readParenString(value);
      readToken(false);
      if (sameToken(tokenBuffer, "/UnicodeString")) {
        readToken(false);
        if (sameToken(tokenBuffer, "(Name)")) std::strncpy(pending.name, value, kTextLimit);
      }
      valueCount = 0;
      skipLine();
      continue;
    }
    readToken(false);
    if (sameToken(tokenBuffer, "%AI9_EndDocumentData")) {
      // The four bleeds are compared only at the end marker, because their lines may come in any
      // order. The comparison is exact: 9, 9, 9, 9 sets the flag, while 9, 9, 9, 0 clears it.
      const bool uniform =
          setup.DocumentBleedTopOffset == setup.DocumentBleedBottomOffset &&
          setup.DocumentBleedBottomOffset == setup.DocumentBleedInsideOrLeftOffset &&
          setup.DocumentBleedInsideOrLeftOffset == setup.DocumentBleedOutsideOrRightOffset;
      if (uniform) {
        setup.flags |= VKDocumentPreference::kDocumentBleedUniformSize;
      } else {
        setup.flags &= ~VKDocumentPreference::kDocumentBleedUniformSize;
      }
      break;
    }
    // A number must not reach the reset at the bottom of the loop: the operator that uses it is
    // still to come.
    if (VKIsNumberString(tokenBuffer)) {
      pushValue();
      continue;
    }
    if (sameToken(tokenBuffer, "/Real") && valueCount == 1) {
      readToken(false);
      const double bleed = VKParseDouble(valueBuffers[0]);
      if (sameToken(tokenBuffer, "(BleedTopValue)")) setup.DocumentBleedTopOffset = bleed;
      if (sameToken(tokenBuffer, "(BleedBottomValue)")) setup.DocumentBleedBottomOffset = bleed;
      if (sameToken(tokenBuffer, "(BleedLeftValue)")) setup.DocumentBleedInsideOrLeftOffset = bleed;
      if (sameToken(tokenBuffer, "(BleedRightValue)"))
        setup.DocumentBleedOutsideOrRightOffset = bleed;
    } else if (sameToken(tokenBuffer, "/RealPoint") && valueCount == 2) {
      // The name is the second token after the type; the first is read and overwritten.
      readToken(false);
      readToken(false);
      if (sameToken(tokenBuffer, "(RulerOrigin)")) {
        pending.rulerOriginX = VKParseDouble(valueBuffers[0]);
        pending.rulerOriginY = VKParseDouble(valueBuffers[1]);
      }
    } else if (sameToken(tokenBuffer, "/RealPointRelToROrigin") && valueCount == 2) {
      readToken(false);
      readToken(false);
      if (sameToken(tokenBuffer, "(PositionPoint1)")) {
        pending.flags |= kFirstPoint;
        pending.bounds.left = VKParseDouble(valueBuffers[0]);
        pending.bounds.top = VKParseDouble(valueBuffers[1]);
      } else if (sameToken(tokenBuffer, "(PositionPoint2)")) {
        pending.flags |= kSecondPoint;
        pending.bounds.right = VKParseDouble(valueBuffers[0]);
        pending.bounds.bottom = -VKParseDouble(valueBuffers[1]);
      }
      // Once both corners are known the record is copied into the list and pending starts afresh,
      // so that no flag, name or ruler origin carries over to the next position.
      if ((pending.flags & (kFirstPoint | kSecondPoint)) == (kFirstPoint | kSecondPoint)) {
        appendPosition(&positionList, &pending);
        pending = VKAIPositionRec();
      }
    } else if (sameToken(tokenBuffer, "/Bool") && valueCount == 1) {
      skipWhitespace();
      if (textContinuesWith("(kAIParametersPDFCompatibility)", true)) {
        int32_t compatibility = 0;
        VKParseInt(valueBuffers[0], &compatibility);
        pdfCompatibility = compatibility;
        // Bit 0 alone decides the reading option: 1 and 3 set it, 0 and 2 clear it. Clearing
        // matters as much as setting, since the option may already be on when this section is
        // read. The whole number stays in pdfCompatibility.
        if ((compatibility & 1) != 0) {
          context()->readingOptions |= kVKPDFReadingPDFCompatible;
        } else {
          context()->readingOptions &= ~kVKPDFReadingPDFCompatible;
        }
      }
    } else if (sameToken(tokenBuffer, "/Int") && valueCount == 1) {
      skipWhitespace();
      if (textContinuesWith("(AI12 Document Profile Size)", true)) {
        // The size itself is not used. The profile's data begin on the next line, so the rest of
        // this one is skipped first.
        skipLine();
        readToken(false);
        if (sameToken(tokenBuffer, "%_/Binary")) {
          readToken(false);
          VKData *block = readDataBlock("%_;");
          if (block != nullptr) {
            std::string description;
            if (VKICCProfileDescription(block->bytes(), block->length(), &description) == 1 &&
                !description.empty()) {
              VKImageInfo &info = dataRec->imageInfo;
              info.flags |= kVKImageInfoProfileDescription;
              // The new string's reference passes to the image info, while the data block is
              // released here whether or not it gave a description.
              info.members[kVKImageInfoProfileDescriptionText] =
                  VKRef<VKObject>::adopt(new VKString(description.c_str()));
            }
            block->release();
          }
        }
      }
    }
    // Values never outlive their line's operator. If two were left from an unknown type, the next
    // /Real would count three and be ignored.
    valueCount = 0;
    skipLine();
  }
  // The list never stays null unless its append was not reached: without a stored position the art
  // size gives one. Art of 600 by 400 becomes left 0, top 0, right 600, bottom -400; with both
  // sizes zero a default record is added.
  if (positionList == nullptr) {
    VKAIPositionRec record;
    if (artWidth != 0 || artHeight != 0) {
      record.flags = kFirstPoint | kSecondPoint;
      record.bounds.left = 0;
      record.bounds.top = 0;
      record.bounds.right = artWidth;
      record.bounds.bottom = -artHeight;
    }
    appendPosition(&positionList, &record);
  }
  return status;
}

// Drops the block of an earlier call before keeping the new one, then reads three tokens past it.
// The result is 1 even when no block was read.
int32_t IllustratorReader::readTextDocument() {
  VKReleaseAndNull(&textDocumentData);
  textDocumentData = readDataBlock("%AI11_EndTextDocument");
  skipWhitespace();
  for (int32_t count = 0; count < 3; ++count) readToken(false);
  return 1;
}

}  // namespace vkReader
