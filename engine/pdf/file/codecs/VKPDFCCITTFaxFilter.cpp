#include "engine/pdf/file/codecs/VKPDFCCITTFaxFilter.h"

#include <algorithm>
#include <array>
#include <new>

#include "engine/foundation/containers/VKBytes.h"
#include "engine/pdf/file/codecs/VKPDFCCITTCodeTables.h"

namespace {

constexpr int32_t kCodeInvalid = -1;
constexpr int32_t kCodeSourceEnded = -2;
// Zero bits an EOL starts with.
constexpr int kEndOfLineZeros = 11;
// EOLs in a row that end the data: six (return to control) for T.4, two
// (end of facsimile block) for T.6.
constexpr int32_t kMaxEndOfLinesT4 = 5;
constexpr int32_t kMaxEndOfLinesT6 = 1;
// Terminating codes are below this length; make-up codes are at or above.
constexpr int32_t kFirstMakeUpRun = 64;
constexpr int kWhite = 0;
constexpr int kBlack = 1;

// Clears bits first ... end - 1 of a line, most significant bit first.
void ClearBits(uint8_t *line, int32_t first, int32_t end) {
  while (first < end && (first & 7) != 0) {
    line[first >> 3] &= static_cast<uint8_t>(~(0x80 >> (first & 7)));
    ++first;
  }
  int32_t wholeBytes = (end - first) >> 3;
  if (wholeBytes > 0) {
    VKFillBytes(line + (first >> 3), wholeBytes, 0);
    first += wholeBytes << 3;
  }
  while (first < end) {
    line[first >> 3] &= static_cast<uint8_t>(~(0x80 >> (first & 7)));
    ++first;
  }
}

// Where eight bits lead from a table's root: a code of bits bits (a leaf's
// value, or kCodeInvalid), or the node reached after all eight (value
// kCodeNode) for the walk to go on from.
constexpr int32_t kCodeNode = -3;
struct ByteStep {
  int32_t value = kCodeInvalid;
  int32_t node = 0;
  int32_t bits = 8;
};
using ByteSteps = std::array<ByteStep, 256>;

ByteSteps MakeByteSteps(const VKCCITTCodeTree &tree) {
  ByteSteps steps;
  for (uint32_t byte = 0; byte < 256; ++byte) {
    ByteStep &step = steps[byte];
    int32_t node = 0;
    for (int32_t bit = 0; bit < 8; ++bit) {
      node = tree.nodes[static_cast<size_t>(node)].child[(byte >> (7 - bit)) & 1];
      if (node < 0 || tree.nodes[static_cast<size_t>(node)].value >= 0) {
        step.value = node < 0 ? kCodeInvalid : tree.nodes[static_cast<size_t>(node)].value;
        step.bits = bit + 1;
        break;
      }
    }
    if (step.bits == 8 && node >= 0 && tree.nodes[static_cast<size_t>(node)].value < 0) {
      step.value = kCodeNode;
      step.node = node;
    }
  }
  return steps;
}

const ByteSteps &ByteStepsFor(int table) {
  static const std::array<ByteSteps, kVKCCITTTableCount> steps = {
      MakeByteSteps(VKCCITTCodeTreeFor(kVKCCITTWhiteRuns)),
      MakeByteSteps(VKCCITTCodeTreeFor(kVKCCITTBlackRuns)),
      MakeByteSteps(VKCCITTCodeTreeFor(kVKCCITTModes)),
      MakeByteSteps(VKCCITTCodeTreeFor(kVKCCITTUncompressed))};
  if (table < 0 || table >= kVKCCITTTableCount) table = kVKCCITTUncompressed;
  return steps[static_cast<size_t>(table)];
}

}  // namespace

VKPDFCCITTFaxFilter::VKPDFCCITTFaxFilter(VKPDFByteSource *source,
                                         const VKPDFDecodeParameters &parameters)
    : VKPDFDecoder(source),
      k_(parameters.k),
      endOfLine_(parameters.endOfLine),
      encodedByteAlign_(parameters.encodedByteAlign && !parameters.endOfLine),
      columns_(parameters.columns),
      rows_(parameters.endOfBlock ? 0 : std::max(parameters.rows, 0)) {
  mode_ = (endOfLine_ || k_ > 0) ? Mode::EndOfLineSearch : codingMode();
}

VKPDFCCITTFaxFilter::Mode VKPDFCCITTFaxFilter::codingMode() const {
  if (k_ < 0) return Mode::TwoDimensional;
  if (k_ == 0) return Mode::OneDimensional;
  return Mode::TagBit;
}

int VKPDFCCITTFaxFilter::readBit() {
  if (bitCount_ == 0) {
    int byte = nextSourceByte();
    if (byte < 0) return -1;
    bits_ = static_cast<uint64_t>(byte);
    bitCount_ = 8;
  }
  --bitCount_;
  ++bitsConsumed_;
  return static_cast<int>((bits_ >> bitCount_) & 1);
}

void VKPDFCCITTFaxFilter::giveBack(uint32_t value, int count) {
  bits_ &= (uint64_t{1} << bitCount_) - 1;
  bits_ |= static_cast<uint64_t>(value) << bitCount_;
  bitCount_ += count;
  bitsConsumed_ -= count;
}

void VKPDFCCITTFaxFilter::alignToByte() {
  while ((bitsConsumed_ & 7) != 0 && readBit() >= 0) {
  }
}

int32_t VKPDFCCITTFaxFilter::readCode(int table) {
  int32_t node = 0;
  // The first eight bits are looked up at once. A byte is read only where
  // the walk a bit at a time would read it: when the bits held run out
  // before the code is known (the missing bits read as 0 in the lookup,
  // which then needs more bits than are held).
  if (bitCount_ == 0) {
    const int byte = nextSourceByte();
    if (byte < 0) return kCodeSourceEnded;
    bits_ = static_cast<uint64_t>(byte);
    bitCount_ = 8;
  }
  const ByteSteps &steps = ByteStepsFor(table);
  const auto held = [this] {
    return static_cast<uint32_t>(
        (bitCount_ >= 8 ? bits_ >> (bitCount_ - 8) : bits_ << (8 - bitCount_)) & 0xFF);
  };
  const ByteStep *step = &steps[held()];
  if (step->bits > bitCount_) {
    const int byte = nextSourceByte();
    if (byte >= 0) {
      bits_ = (bits_ << 8) | static_cast<uint64_t>(byte);
      bitCount_ += 8;
      step = &steps[held()];
    }
  }
  // Past the end of the data the walk below ends the code as it would.
  if (step->bits <= bitCount_) {
    bitCount_ -= step->bits;
    bitsConsumed_ += step->bits;
    if (step->value != kCodeNode) return step->value;
    node = step->node;
  }
  // Codes longer than eight bits (and the data's end) walk the tree.
  const VKCCITTCodeTree &tree = VKCCITTCodeTreeFor(table);
  while (true) {
    int bit = readBit();
    if (bit < 0) return kCodeSourceEnded;
    node = tree.nodes[static_cast<size_t>(node)].child[bit];
    if (node < 0) return kCodeInvalid;
    int32_t value = tree.nodes[static_cast<size_t>(node)].value;
    if (value >= 0) return value;
  }
}

int32_t VKPDFCCITTFaxFilter::readRun(int colour) {
  int64_t run = 0;
  while (true) {
    int32_t code = readCode(colour == kWhite ? kVKCCITTWhiteRuns : kVKCCITTBlackRuns);
    if (code < 0 || code == kVKCCITTCodeEndOfLine || code == kVKCCITTCodeExtension) return code;
    // Runs past the line are clipped anyway; the cap keeps the sum small.
    run = std::min<int64_t>(run + code, kVKPDFMaxCCITTColumns);
    if (code < kFirstMakeUpRun) return static_cast<int32_t>(run);
  }
}

bool VKPDFCCITTFaxFilter::countEndOfLine() {
  ++endOfLineCount_;
  if (endOfLineCount_ > (k_ < 0 ? kMaxEndOfLinesT6 : kMaxEndOfLinesT4)) {
    done_ = true;
    return false;
  }
  return true;
}

void VKPDFCCITTFaxFilter::putRun(int colour, int32_t end) {
  end = std::clamp(end, a0_, columns_);
  if (end == a0_) return;
  if (colour != lineColour_) {
    changes_.push_back(a0_);
    lineColour_ = colour;
  }
  a0_ = end;
}

void VKPDFCCITTFaxFilter::findB1B2(int32_t *b1, int32_t *b2) {
  const size_t count = referenceChanges_.size();
  const int32_t *changes = referenceChanges_.data();
  // The first change right of a0 (or at it, before the line's first code).
  // The changes rise and a0 only moves right within a line, so the search
  // goes on from where the last one stopped: a line costs its changes, not
  // its changes times its codes.
  size_t index = referenceSearch_;
  while (index < count && (lineStart_ ? changes[index] < a0_ : changes[index] <= a0_)) ++index;
  referenceSearch_ = index;
  // Changes at even indexes start black runs, at odd ones white runs; b1 is
  // the first of those to the colour opposite a0's.
  if ((index & 1) != static_cast<size_t>(colour_)) ++index;
  *b1 = index < count ? changes[index] : columns_;
  *b2 = index + 1 < count ? changes[index + 1] : columns_;
}

VKPDFCCITTFaxFilter::LineResult VKPDFCCITTFaxFilter::searchEndOfLine() {
  int zeros = 0;
  while (true) {
    int bit = readBit();
    if (bit < 0) return LineResult::SourceEnded;
    if (bit == 0) {
      ++zeros;
      continue;
    }
    if (zeros >= kEndOfLineZeros) {
      if (!countEndOfLine()) return LineResult::Done;
      mode_ = codingMode();
      return LineResult::Finished;
    }
    if (endOfLine_) {
      zeros = 0;
      continue;
    }
    // Not an EOL: the bits are data of the line.
    giveBack(1, zeros + 1);
    mode_ = codingMode();
    return LineResult::Finished;
  }
}

VKPDFCCITTFaxFilter::LineResult VKPDFCCITTFaxFilter::decodeOneDimensional() {
  int32_t run = readRun(colour_);
  if (run == kCodeSourceEnded) return LineResult::SourceEnded;
  if (run == kVKCCITTCodeEndOfLine) {
    if (!countEndOfLine()) return LineResult::Done;
    mode_ = Mode::EndOfLineSearch;
    return LineResult::Finished;
  }
  if (run == kVKCCITTCodeExtension) {
    endOfLineCount_ = 0;
    uncompressedFrom_ = Mode::OneDimensional;
    mode_ = Mode::Uncompressed;
    return LineResult::Finished;
  }
  if (run < 0) {
    done_ = true;
    return LineResult::Done;
  }
  endOfLineCount_ = 0;
  putRun(colour_, a0_ + run);
  colour_ ^= 1;
  lineStart_ = false;
  return LineResult::Finished;
}

VKPDFCCITTFaxFilter::LineResult VKPDFCCITTFaxFilter::decodeTwoDimensional() {
  int32_t code = readCode(kVKCCITTModes);
  if (code == kCodeSourceEnded) return LineResult::SourceEnded;
  if (code == kVKCCITTCodeEndOfLine) {
    if (!countEndOfLine()) return LineResult::Done;
    mode_ = Mode::EndOfLineSearch;
    return LineResult::Finished;
  }
  if (code == kCodeInvalid) {
    done_ = true;
    return LineResult::Done;
  }
  endOfLineCount_ = 0;
  if (code == kVKCCITTCodeExtension) {
    uncompressedFrom_ = Mode::TwoDimensional;
    mode_ = Mode::Uncompressed;
    return LineResult::Finished;
  }
  // Pass and vertical codes are placed by the reference line; horizontal
  // runs are not, and the search for b1 goes on from where it stopped
  // whenever it is next needed.
  int32_t b1 = 0;
  int32_t b2 = 0;
  if (code != kVKCCITTCodeHorizontal) findB1B2(&b1, &b2);
  if (code == kVKCCITTCodePass) {
    putRun(colour_, b2);
  } else if (code == kVKCCITTCodeHorizontal) {
    // Both runs are read even when the first one fills the line.
    for (int step = 0; step < 2; ++step) {
      int32_t run = readRun(colour_);
      if (run == kCodeSourceEnded) return LineResult::SourceEnded;
      if (run < 0 || run == kVKCCITTCodeEndOfLine || run == kVKCCITTCodeExtension) {
        done_ = true;
        return LineResult::Done;
      }
      int32_t end = static_cast<int32_t>(std::min<int64_t>(int64_t{a0_} + run, columns_));
      putRun(colour_, end);
      colour_ ^= 1;
    }
  } else {
    // A damaged vertical code that points left of a0 writes nothing.
    int32_t a1 = b1 + (code - kVKCCITTCodeVerticalZero);
    putRun(colour_, std::max(a1, a0_));
    colour_ ^= 1;
  }
  lineStart_ = false;
  return LineResult::Finished;
}

VKPDFCCITTFaxFilter::LineResult VKPDFCCITTFaxFilter::decodeUncompressed() {
  int32_t code = readCode(kVKCCITTUncompressed);
  if (code == kCodeSourceEnded) return LineResult::SourceEnded;
  if (code < 0) {
    done_ = true;
    return LineResult::Done;
  }
  lineStart_ = false;
  if (code < kVKCCITTCodeUncompressedExit) {
    // n bits: n - 1 white pixels and a black one; six bits: five white.
    int32_t whites = code == 6 ? 5 : code - 1;
    putRun(kWhite, a0_ + whites);
    if (code != 6) putRun(kBlack, a0_ + 1);
    return LineResult::Finished;
  }
  int32_t exit = code - kVKCCITTCodeUncompressedExit;
  putRun(kWhite, a0_ + exit % 10);
  colour_ = exit >= 10 ? kBlack : kWhite;
  mode_ = uncompressedFrom_;
  return LineResult::Finished;
}

void VKPDFCCITTFaxFilter::finishLine() {
  size_t lineBytes = (static_cast<size_t>(columns_) + 7) / 8;
  output_.assign(lineBytes, 0xFF);
  outputPosition_ = 0;
  for (size_t index = 0; index < changes_.size(); index += 2) {
    int32_t end = index + 1 < changes_.size() ? changes_[index + 1] : columns_;
    ClearBits(output_.data(), changes_[index], end);
  }
  referenceChanges_.swap(changes_);
  changes_.clear();
  referenceSearch_ = 0;
  a0_ = 0;
  lineStart_ = true;
  colour_ = kWhite;
  lineColour_ = kWhite;
  ++rowsDone_;
  if (rows_ > 0 && rowsDone_ >= rows_) done_ = true;
  mode_ = (endOfLine_ || k_ > 0) ? Mode::EndOfLineSearch : codingMode();
  if (encodedByteAlign_) alignToByte();
}

VKPDFCCITTFaxFilter::LineResult VKPDFCCITTFaxFilter::decodeLine() {
  while (a0_ < columns_) {
    LineResult result = LineResult::Finished;
    switch (mode_) {
      case Mode::EndOfLineSearch:
        result = searchEndOfLine();
        break;
      case Mode::TagBit: {
        int bit = readBit();
        if (bit < 0) return LineResult::SourceEnded;
        mode_ = bit == 1 ? Mode::OneDimensional : Mode::TwoDimensional;
        break;
      }
      case Mode::OneDimensional:
        result = decodeOneDimensional();
        break;
      case Mode::TwoDimensional:
        result = decodeTwoDimensional();
        break;
      case Mode::Uncompressed:
        result = decodeUncompressed();
        break;
    }
    if (result != LineResult::Finished) return result;
  }
  finishLine();
  return LineResult::Finished;
}

int64_t VKPDFCCITTFaxFilter::decode(uint8_t *buffer, int64_t capacity) {
  int64_t count = 0;
  while (count < capacity) {
    if (outputPosition_ < output_.size()) {
      int64_t length = std::min<int64_t>(capacity - count,
                                         static_cast<int64_t>(output_.size() - outputPosition_));
      VKCopyBytes(output_.data() + outputPosition_, buffer + count, length);
      outputPosition_ += static_cast<size_t>(length);
      count += length;
      continue;
    }
    if (done_) {
      markEnded();
      break;
    }
    // A line cut short by the end of the data is not delivered.
    if (decodeLine() == LineResult::SourceEnded) {
      markFailed();
      break;
    }
  }
  return count;
}

std::unique_ptr<VKPDFDecoder> VKPDFCCITTFaxFilterCreate(VKPDFByteSource *source, bool drain,
                                                        const VKPDFDecodeParameters &parameters) {
  if (parameters.columns < 1 || parameters.columns > kVKPDFMaxCCITTColumns) return nullptr;
  return VKPDFFinishDecoder(
      std::unique_ptr<VKPDFDecoder>(new (std::nothrow) VKPDFCCITTFaxFilter(source, parameters)),
      drain);
}
