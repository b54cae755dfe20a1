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
// One bit for each corner of a position area; the area is complete when both are set.
constexpr uint8_t kFirstPoint = 1u << 0;
constexpr uint8_t kSecondPoint = 1u << 1;

// Makes the list when the first record arrives. The index is the count after appending, so records
// are numbered from 1, and the caller's record receives it too. If no room can be had, the record
// is left out.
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

// In this section a value comes before its type and name, as in "9 /Real (BleedTopValue)". Numbers
// are therefore collected first, and the type token then decides how to read them and which names
// to expect. Returns the nonzero status of stepReadProgress when that ends the reading, else 0.
int32_t IllustratorReader::readDocumentData() {
  // Gathers one position area over several lines, as its name, ruler origin and two points arrive
  // separately.
  VKAIPositionRec pending;
  tokens.valueCount = 0;
  int32_t status = 0;
  VKDocumentPreference &setup = dataRec->documentPreference;
  char value[kTextLimit + 2];
  while (!tokens.currentText->isAtEnd()) {
    status = stepReadProgress();
    if (status != 0) break;
    tokens.skipWhitespace();
    // The section's lines are comments that start with "%_", sometimes followed by ';'. The prefix
    // is removed so that the tests below see only the content.
    if (tokens.textContinuesWith("%_", false)) {
      tokens.currentText->skip(2);
      if (tokens.textContinuesWith(";", false)) {
        tokens.currentText->skip(1);
        tokens.skipWhitespace();
      }
    }
    // A string value also stands before its type. The text is kept in value until "/UnicodeString"
    // and "(Name)" show that it names the pending area.
    if (tokens.skipWhitespace() == '(') {
      tokens.readParenString(value);
      tokens.readToken(false);
      if (sameToken(tokens.tokenBuffer, "/UnicodeString")) {
        tokens.readToken(false);
        if (sameToken(tokens.tokenBuffer, "(Name)")) std::strncpy(pending.name, value, kTextLimit);
      }
      tokens.valueCount = 0;
      tokens.skipLine();
      continue;
    }
    tokens.readToken(false);
    if (sameToken(tokens.tokenBuffer, "%AI9_EndDocumentData")) {
      // Decided only at the end of the section, because the four bleeds arrive one by one. Three
      // comparisons in a chain are enough to prove all four equal.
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
    if (VKIsNumberString(tokens.tokenBuffer)) {
      tokens.pushValue();
      // Goes on without clearing valueCount or skipping the line, so that the type token still
      // finds its numbers.
      continue;
    }
    // The count must fit exactly: a line with more or fewer numbers than the type takes is skipped
    // as unknown.
    if (sameToken(tokens.tokenBuffer, "/Real") && tokens.valueCount == 1) {
      tokens.readToken(false);
      const double bleed = VKParseDouble(tokens.valueBuffers[0]);
      if (sameToken(tokens.tokenBuffer, "(BleedTopValue)")) setup.DocumentBleedTopOffset = bleed;
      if (sameToken(tokens.tokenBuffer, "(BleedBottomValue)"))
        setup.DocumentBleedBottomOffset = bleed;
      if (sameToken(tokens.tokenBuffer, "(BleedLeftValue)"))
        setup.DocumentBleedInsideOrLeftOffset = bleed;
      if (sameToken(tokens.tokenBuffer, "(BleedRightValue)"))
        setup.DocumentBleedOutsideOrRightOffset = bleed;
    } else if (sameToken(tokens.tokenBuffer, "/RealPoint") && tokens.valueCount == 2) {
      // The first token after the type is passed over; the name is the second.
      tokens.readToken(false);
      tokens.readToken(false);
      if (sameToken(tokens.tokenBuffer, "(RulerOrigin)")) {
        pending.rulerOriginX = VKParseDouble(tokens.valueBuffers[0]);
        pending.rulerOriginY = VKParseDouble(tokens.valueBuffers[1]);
      }
    } else if (sameToken(tokens.tokenBuffer, "/RealPointRelToROrigin") && tokens.valueCount == 2) {
      tokens.readToken(false);
      tokens.readToken(false);
      if (sameToken(tokens.tokenBuffer, "(PositionPoint1)")) {
        pending.flags |= kFirstPoint;
        pending.bounds.left = VKParseDouble(tokens.valueBuffers[0]);
        pending.bounds.top = VKParseDouble(tokens.valueBuffers[1]);
      } else if (sameToken(tokens.tokenBuffer, "(PositionPoint2)")) {
        pending.flags |= kSecondPoint;
        pending.bounds.right = VKParseDouble(tokens.valueBuffers[0]);
        pending.bounds.bottom = -VKParseDouble(tokens.valueBuffers[1]);
      }
      // The two points may come in either order; the area is stored as soon as both are there.
      if ((pending.flags & (kFirstPoint | kSecondPoint)) == (kFirstPoint | kSecondPoint)) {
        appendPosition(&positionList, &pending);
        // Starts the next area from nothing, so that its name, origin and corner bits do not carry
        // over from the one just stored.
        pending = VKAIPositionRec();
      }
    } else if (sameToken(tokens.tokenBuffer, "/Bool") && tokens.valueCount == 1) {
      tokens.skipWhitespace();
      if (tokens.textContinuesWith("(kAIParametersPDFCompatibility)", true)) {
        int32_t compatibility = 0;
        VKParseInt(tokens.valueBuffers[0], &compatibility);
        // The whole number is kept, while bit 0 alone decides the reading option of the PDF
        // context.
        pdfCompatibility = compatibility;
        if ((compatibility & 1) != 0) {
          context()->readingOptions |= kVKPDFReadingPDFCompatible;
        } else {
          context()->readingOptions &= ~kVKPDFReadingPDFCompatible;
        }
      }
    } else if (sameToken(tokens.tokenBuffer, "/Int") && tokens.valueCount == 1) {
      tokens.skipWhitespace();
      // The size itself is not used. The entry only announces that the next line holds the profile
      // as binary data.
      if (tokens.textContinuesWith("(AI12 Document Profile Size)", true)) {
        tokens.skipLine();
        tokens.readToken(false);
        // This line is read straight after skipLine and not at the top of the loop, so the token
        // still carries its "%_" prefix.
        if (sameToken(tokens.tokenBuffer, "%_/Binary")) {
          tokens.readToken(false);
          VKData *block = readDataBlock("%_;");
          if (block != nullptr) {
            std::string description;
            // Text is stored only when the profile yields a description that is not empty, and the
            // flag is set along with it.
            if (VKICCProfileDescription(block->bytes(), block->length(), &description) == 1 &&
                !description.empty()) {
              VKImageInfo &info = dataRec->imageInfo;
              info.flags |= kVKImageInfoProfileDescription;
              info.members[kVKImageInfoProfileDescriptionText] =
                  VKRef<VKObject>::adopt(new VKString(description.c_str()));
            }
            // The block belongs to this function and is released whether or not a description was
            // found.
            block->release();
          }
        }
      }
    }
    // Reached for known and unknown entries alike: left-over numbers are dropped and the next
    // round starts on a new line.
    tokens.valueCount = 0;
    tokens.skipLine();
  }
  // Provides one area when the section named none. Art of 200 by 100 gives left 0, top 0, right
  // 200 and bottom -100; without any art size the record is added with no corner bits set.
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

// Returns 1 whether or not a block was found; textDocumentData is null when the section had none.
int32_t IllustratorReader::readTextDocument() {
  // A block from an earlier section is released first, since the assignment below would otherwise
  // lose it.
  VKReleaseAndNull(&textDocumentData);
  textDocumentData = readDataBlock("%AI11_EndTextDocument");
  tokens.skipWhitespace();
  for (int32_t count = 0; count < 3; ++count) tokens.readToken(false);
  return 1;
}

}  // namespace vkReader
