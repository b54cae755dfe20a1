#include "engine/pdf/content/colour/VKPDFFunctionReaders.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentError.h"
#include "engine/pdf/content/colour/VKPDFCalculatorFunction.h"
#include "engine/pdf/content/colour/VKPDFColorList.h"
#include "engine/pdf/content/colour/VKPDFColorReadingDepth.h"
#include "engine/pdf/content/colour/VKPDFColorSpace.h"
#include "engine/pdf/content/colour/VKPDFColorSpaceReaders.h"
#include "engine/pdf/content/colour/VKPDFMultiInkColor.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkStreamObject.h"

namespace {

// The function objects read in the current function reading, with their own
// values as first read.
struct FunctionReading {
  int32_t scopes = 0;
  std::vector<std::pair<int32_t, VKPDFFunction>> read;
};

FunctionReading &functionReading() {
  // One document is read per thread.
  thread_local FunctionReading reading;
  return reading;
}

const VKPDFFunction *alreadyRead(int32_t number) {
  for (const auto &[objectNumber, values] : functionReading().read) {
    if (objectNumber == number) return &values;
  }
  return nullptr;
}

// A function's own values: what a function object sets of the record it is
// read into, besides what its caller holds (coordinates, encode, bounds).
void copyOwnValues(VKPDFFunction *to, const VKPDFFunction &from) {
  to->functionType = from.functionType;
  to->order = from.order;
  to->bitsPerSample = from.bitsPerSample;
  to->exponent = from.exponent;
  to->size = from.size;
  to->c0 = from.c0;
  to->c1 = from.c1;
  to->hasEndpoints = from.hasEndpoints;
}

constexpr int64_t kSubFunctionCapacity = 2;
constexpr int64_t kSubFunctionGrowStep = 64;

// Reads samples of bitsPerSample bits (1, 2, 4, 8, 12, 16, 24 or 32; other
// values read bytes) from the open stream as 16-bit values. Sampled functions
// of 16 bits are common (and 4-bit ones occur); read a byte per sample, every
// sample after the first would be taken from the wrong place.
class SampleReader {
 public:
  SampleReader(VKPDFContext *context, int32_t bitsPerSample) : context_(context) {
    static constexpr int32_t kWidths[] = {1, 2, 4, 8, 12, 16, 24, 32};
    bits_ = 8;
    for (int32_t width : kWidths) {
      if (width == bitsPerSample) bits_ = width;
    }
    maximum_ = (uint64_t{1} << bits_) - 1;
  }

  // False when the data ends before the sample.
  bool read(uint16_t *value) {
    uint64_t sample = 0;
    if (!readBits(&sample)) return false;
    *value = scaled(sample);
    return true;
  }
  // The sample as it stands in the data; false when the data ends before it.
  bool readBits(uint64_t *sample) {
    while (available_ < bits_) {
      uint8_t byte = 0;
      if (!takeByte(&byte)) return false;
      buffer_ = (buffer_ << 8) | byte;
      available_ += 8;
    }
    available_ -= bits_;
    *sample = (buffer_ >> available_) & maximum_;
    buffer_ &= (uint64_t{1} << available_) - 1;
    return true;
  }
  // A sample as a 16-bit value.
  uint16_t scaled(uint64_t sample) const {
    return static_cast<uint16_t>(sample * 65535 / maximum_);
  }
  int32_t bitsPerSample() const { return bits_; }
  // The bits taken from the data but not yet read, as the low heldBits()
  // bits of heldValue(), the first of them highest.
  int32_t heldBits() const { return available_; }
  uint64_t heldValue() const { return buffer_; }
  // Appends the data's next bytes, up to count of them, to bytes: the bytes
  // readBits would take one at a time, taken where they stand in the window
  // a run at a time. Stops short where the data ends.
  void takeBytes(int64_t count, std::vector<uint8_t> *bytes) {
    VKPDFContext *context = context_;
    int64_t left = count;
    while (left > 0) {
      const VKPDFStream *stream = context->currentStream;
      const int64_t run = context->windowCount - context->windowPosition - 1;
      if (context->cancelFlag == 0 && context->errorCode == 0 &&
          (stream == nullptr || (stream->flags & kVKPDFStreamEndOfData) == 0) && run > 0) {
        const int64_t taken = std::min(run, left);
        const uint8_t *start = context->window + context->windowPosition;
        bytes->insert(bytes->end(), start, start + taken);
        context->windowPosition += taken;
        left -= taken;
        continue;
      }
      uint8_t byte = 0;
      if (!VKPDFTakeDataByte(context, &byte)) return;
      bytes->push_back(byte);
      --left;
    }
  }

 private:
  // VKPDFTakeDataByte with its common case spelled out: short of the
  // window's last byte, in a stream that goes on, the byte is taken as it
  // stands (a sampled function holds thousands of samples).
  bool takeByte(uint8_t *byte) {
    VKPDFContext *context = context_;
    const VKPDFStream *stream = context->currentStream;
    if (context->cancelFlag == 0 && context->errorCode == 0 &&
        (stream == nullptr || (stream->flags & kVKPDFStreamEndOfData) == 0) &&
        context->windowPosition + 1 < context->windowCount) {
      *byte = context->window[context->windowPosition++];
      return true;
    }
    return VKPDFTakeDataByte(context, byte);
  }

  VKPDFContext *context_;
  int32_t bits_;
  uint64_t maximum_;
  uint64_t buffer_ = 0;
  int32_t available_ = 0;
};

// A value limited to 0 ... 65535 (NaN 0) and truncated.
uint16_t clamped16(double value) {
  if (!(value > 0)) return 0;
  return value >= 65535 ? 65535 : static_cast<uint16_t>(value);
}

void labFromSample(VKPDFColorEntry *color, const uint16_t *slots) {
  color->lab[0] = slots[0] / 65536.0 * 100;
  color->lab[1] = slots[1] / 65536.0 * 256 - 128;
  color->lab[2] = slots[2] / 65536.0 * 256 - 128;
}

void readSize(VKPDFContext *context, VKPDFFunction *function) {
  VKPDFNextToken(context);
  if (VKPDFTokenIsNumber(context)) {
    function->size =
        static_cast<int32_t>(std::clamp<int64_t>(VKPDFTokenToInt64(context), 0, INT32_MAX));
    return;
  }
  if (!VKPDFTokenIs(context, "[")) return;
  bool first = true;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "]") || VKPDFTokenIs(context, "endobj")) return;
    if (first && VKPDFTokenIsNumber(context)) {
      function->size =
          static_cast<int32_t>(std::clamp<int64_t>(VKPDFTokenToInt64(context), 0, INT32_MAX));
      first = false;
    }
  }
}

// The keys shading functions and tint transforms share; false for others.
bool readCommonKey(VKPDFContext *context, VKPDFColorSpace *space) {
  VKPDFFunction &function = space->function;
  if (VKPDFTokenIs(context, "/FunctionType")) {
    function.functionType = VKPDFReadInteger(context);
  } else if (VKPDFTokenIs(context, "/Order")) {
    function.order = VKPDFReadInteger(context);
  } else if (VKPDFTokenIs(context, "/BitsPerSample")) {
    function.bitsPerSample = VKPDFReadInteger(context);
  } else if (VKPDFTokenIs(context, "/N")) {
    function.exponent = VKPDFReadReal(context);
  } else if (VKPDFTokenIs(context, "/Size")) {
    readSize(context, &function);
  } else if (VKPDFTokenIs(context, "/Range")) {
    VKPDFReadNumberPairs(context, &function.range[0][0], &function.outputCount, 4);
  } else if (VKPDFTokenIs(context, "/C0") || VKPDFTokenIs(context, "/C1")) {
    VKPDFReadEndpointColor(context, space);
  } else {
    return false;
  }
  return true;
}

// The colour of one sample in the model of the space's colour.
void applySample(VKPDFColorEntry *copy, const uint16_t *sample, int32_t model, int32_t outputs) {
  if (model == kVKPDFModelLab) {
    labFromSample(copy, sample);
  } else if (model == kVKPDFModelRGB) {
    memcpy(copy->rgb, sample, sizeof copy->rgb);
    VKPDFColorEntryCMYKFromRGB(copy);
  } else if (model == kVKPDFModelGray) {
    copy->cmyk[0] = copy->cmyk[1] = copy->cmyk[2] = 0;
    copy->cmyk[3] = static_cast<uint16_t>(65535 - sample[0]);
    VKPDFColorEntryRGBFromCMYK(copy);
  } else if (outputs == 1) {
    copy->cmyk[0] = copy->cmyk[1] = copy->cmyk[2] = 0;
    copy->cmyk[3] = sample[0];
    VKPDFColorEntryRGBFromCMYK(copy);
  } else if (outputs == 3) {
    memcpy(copy->rgb, sample, sizeof copy->rgb);
    VKPDFColorEntryCMYKFromRGB(copy);
  } else {
    memcpy(copy->cmyk, sample, sizeof copy->cmyk);
    VKPDFColorEntryRGBFromCMYK(copy);
  }
}

// The samples of a shading function: c0 from the first, c1 from the last
// complete one. Only those two are converted: a sample's colour depends on
// the sample alone.
void readShadingSamples(VKPDFContext *context, VKPDFColorSpace *space) {
  VKPDFFunction &function = space->function;
  VKPDFColorEntry copy = space->color;
  double low[4];
  double high[4];
  for (int output = 0; output < 4; ++output) {
    low[output] = std::trunc(65535 * function.range[output][0]);
    high[output] = std::trunc(65535 * function.range[output][1]);
    if (high[output] == 0) high[output] = 65535;
  }
  const int32_t model = copy.model;
  const int32_t outputs = std::clamp(function.outputCount, 0, 4);
  SampleReader reader(context, function.bitsPerSample);
  // The slots of a sample as its colour takes them: its outputs scaled and
  // limited to the range, the slots beyond them as they start.
  auto converted = [&](const uint64_t *bits, uint16_t *sample) {
    for (int32_t output = 0; output < outputs; ++output) {
      const uint16_t value = reader.scaled(bits[output]);
      sample[output] = model == kVKPDFModelLab
                           ? value
                           : clamped16(std::clamp<double>(value, low[output], high[output]));
    }
  };
  uint64_t bits[4] = {};
  uint64_t lastComplete[4] = {};
  const int32_t count = std::min(function.size, kVKPDFMaxFunctionSamples);
  int32_t completeCount = 0;
  if (count > 0) {
    bool complete = true;
    for (int32_t output = 0; output < outputs && complete; ++output)
      complete = reader.readBits(&bits[output]);
    if (complete) {
      completeCount = 1;
      memcpy(lastComplete, bits, sizeof lastComplete);
      uint16_t sample[4] = {0, 0, 0, 65535};
      converted(bits, sample);
      applySample(&copy, sample, model, outputs);
      if (function.hasEndpoints == 0) function.c0 = copy;
    }
  }
  // The samples after the first only count, but for the last complete one:
  // the bytes they would take are taken at once, the complete samples
  // among them counted, and the last one's bits read from them.
  if (completeCount == 1 && count > 1) {
    const auto width = static_cast<uint64_t>(reader.bitsPerSample());
    const uint64_t sampleBits = static_cast<uint64_t>(outputs) * width;
    const auto rest = static_cast<uint64_t>(count - 1);
    uint64_t complete = rest;
    if (sampleBits > 0) {
      const auto held = static_cast<uint64_t>(reader.heldBits());
      const uint64_t wanted = rest * sampleBits;
      std::vector<uint8_t> bytes;
      if (wanted > held) reader.takeBytes(static_cast<int64_t>((wanted - held + 7) / 8), &bytes);
      complete = std::min(rest, (held + 8 * static_cast<uint64_t>(bytes.size())) / sampleBits);
      // The bit at an offset into the held bits and then the bytes.
      const auto bitAt = [&](uint64_t offset) -> uint64_t {
        if (offset < held) return (reader.heldValue() >> (held - 1 - offset)) & 1;
        const uint64_t inBytes = offset - held;
        return (bytes[inBytes / 8] >> (7 - inBytes % 8)) & 1;
      };
      if (complete > 0) {
        const uint64_t start = (complete - 1) * sampleBits;
        for (int32_t output = 0; output < outputs; ++output) {
          uint64_t value = 0;
          for (uint64_t bit = 0; bit < width; ++bit)
            value = value << 1 | bitAt(start + static_cast<uint64_t>(output) * width + bit);
          lastComplete[output] = value;
        }
      }
    }
    completeCount += static_cast<int32_t>(complete);
    // As the first incomplete sample leaves the size.
    if (complete < rest) function.size = completeCount - 1;
  }
  if (completeCount > 1) {
    uint16_t sample[4] = {0, 0, 0, 65535};
    converted(lastComplete, sample);
    applySample(&copy, sample, model, outputs);
  }
  if (function.hasEndpoints == 0) {
    function.c1 = copy;
    space->color = function.c0;
  }
}

// The inputs a tint transform is run with at full tint: one per colourant
// ("None" at 0), one for a Separation or Indexed space, else one per
// component of the model.
std::vector<double> fullTintInputs(const VKPDFColorSpace *space) {
  const int64_t colorants = VKPDFColorSpaceColorantRecords(space);
  if (colorants > 0) {
    std::vector<double> inputs(
        static_cast<size_t>(std::min<int64_t>(colorants, kVKPDFCalculatorStackSize)), 1.0);
    for (size_t index = 0; index < inputs.size(); ++index) {
      if (VKPDFColorEntryNameIs(&VKPDFColorSpaceColorant(space, static_cast<int64_t>(index))->color,
                                "None")) {
        inputs[index] = 0;
      }
    }
    return inputs;
  }
  if (space->family == kVKPDFFamilySeparation || space->family == kVKPDFFamilyIndexed) return {1.0};
  const int32_t model = space->color.model;
  if (model == kVKPDFModelRGB || model == kVKPDFModelLab) return {1.0, 1.0, 1.0};
  return model == kVKPDFModelCMYK ? std::vector<double>(4, 1.0) : std::vector<double>{1.0};
}

void reportUnusableProgram(VKPDFContext *context) {
  if (context->owner == nullptr) return;
  VKPDFAwaitModel(context);
  VKAddDocumentError(context->owner, vkReader::kVKDocumentErrorRead, vkReader::kVKDocumentErrorWarn,
                     kVKPDFErrorCorruptData, kVKPDFCalculatorWarningText);
}

// The program of a calculator tint transform, from its "{", and the
// space's colour at full tint. A program that does not compile leaves the
// colour of the alternate space. Each token is kept as a copy of its text
// (the token-copy step, VKPDFAppendTokenCopy) and the program is compiled
// from those copies rather than stored as them.
void readCalculatorProgram(VKPDFContext *context, VKPDFColorSpace *space) {
  std::vector<std::string> tokens;
  int32_t depth = 0;
  bool complete = false;
  while (VKPDFAtEnd(context) == 0 && !complete) {
    VKPDFNextToken(context);
    if (VKPDFTokenIsEmpty(context)) continue;
    if (VKPDFTokenIs(context, "endobj") || VKPDFTokenIs(context, "endstream") ||
        VKPDFTokenIs(context, ">>"))
      break;
    if (tokens.size() >= static_cast<size_t>(kVKPDFCalculatorMaxTokens)) break;
    std::string text;
    for (uint32_t index = 0; index < context->token.count; ++index) {
      text.push_back(static_cast<char>(context->token.units[index] & 0xFF));
    }
    if (text == "{") ++depth;
    if (text == "}") complete = --depth < 1;
    if (depth > 0 || complete) tokens.push_back(text);
  }
  VKReleaseAndNull(&space->function.program);
  if (complete) space->function.program = VKPDFCompileCalculatorProgram(tokens);
  if (space->function.program == nullptr) {
    reportUnusableProgram(context);
    return;
  }
  const std::vector<double> inputs = fullTintInputs(space);
  VKPDFColorEntry &color = space->color;
  uint16_t output[4];
  const int32_t outputs = VKPDFEvaluateCalculatorFunction(
      space, inputs.data(), static_cast<int32_t>(inputs.size()), output);
  if (outputs == kVKPDFCalculatorFailed) {
    reportUnusableProgram(context);
  } else if (outputs == 3) {
    memcpy(color.rgb, output, sizeof color.rgb);
    VKPDFColorEntryCMYKFromRGB(&color);
  } else if (outputs != 0) {
    memcpy(color.cmyk, output, sizeof color.cmyk);
    VKPDFColorEntryRGBFromCMYK(&color);
  }
}

// A sample cut off by the end of the data is replaced by one extrapolated
// from the samples before it.
VKPDFSample replacementSample(const VKPDFSample *table, int32_t index, const VKPDFSample &current) {
  if (index > 16) return table[index - 16];
  if (index < 3) return index > 0 ? table[index - 1] : current;
  VKPDFSample sample;
  for (int slot = 0; slot < 4; ++slot) {
    sample.slots[slot] =
        clamped16(2.0 * table[index - 2].slots[slot] - table[index - 3].slots[slot]);
  }
  return sample;
}

// The samples of a sampled tint transform, and the space's colour from the
// last (full tint).
void readTintSamples(VKPDFContext *context, VKPDFColorSpace *space) {
  VKPDFFunction &function = space->function;
  VKPDFColorEntry &color = space->color;
  VKReleaseAndNull(&function.samples);
  const int32_t count = std::clamp(function.size, 0, kVKPDFMaxFunctionSamples);
  function.size = count;
  function.samples = new VKData(sizeof(VKPDFSample), 0, count + 1, 0, true);
  auto *table = static_cast<VKPDFSample *>(function.samples->appendElements(count + 1, true));
  if (table == nullptr) {
    VKReleaseAndNull(&function.samples);
    return;
  }
  VKPDFSample current = {{0, 0, 0, 65535}};
  const int32_t outputs = std::clamp(function.outputCount, 0, 4);
  SampleReader reader(context, function.bitsPerSample);
  int32_t index = 0;
  for (; index < count; ++index) {
    int32_t output = 0;
    for (; output < outputs; ++output) {
      uint16_t value = 0;
      if (!reader.read(&value)) break;
      const double maximum = function.range[output][1];
      const bool scaled = maximum != 0 && (output > 2 || color.model != kVKPDFModelLab);
      current.slots[output] = scaled ? clamped16(std::trunc(value * maximum)) : value;
    }
    if (output == outputs) {
      table[index] = current;
      continue;
    }
    if (output > 0 && index > 0) current = replacementSample(table, index, current);
    if (index > 0 && output == 0) current = table[index - 1];
    for (int32_t rest = std::max(index - 1, 0); rest <= count; ++rest) table[rest] = current;
    break;
  }
  if (index == count) table[count] = current;
  const uint16_t *slots = current.slots;
  const bool all = VKPDFColorEntryNameIs(&color, "All");
  if (outputs == 1) {
    // A one-output alternate is grey: a level of 1 is no ink.
    color.cmyk[0] = color.cmyk[1] = color.cmyk[2] = 0;
    color.cmyk[3] = static_cast<uint16_t>(65535 - slots[0]);
    VKPDFColorEntryRGBFromCMYK(&color);
  } else if (all) {
    VKPDFSetRegistrationColor(context, &color);
    VKPDFClassifyNamedColor(context, &color);
  } else if (outputs == 3 && color.model == kVKPDFModelLab) {
    labFromSample(&color, slots);
    VKLabToRGB16(color.lab, space->whitePoint, color.rgb);
    VKPDFColorEntryCMYKFromRGB(&color);
  } else if (outputs == 3) {
    memcpy(color.rgb, slots, sizeof color.rgb);
    VKPDFColorEntryCMYKFromRGB(&color);
  } else {
    memcpy(color.cmyk, slots, sizeof color.cmyk);
    VKPDFColorEntryRGBFromCMYK(&color);
  }
}

// The /Functions array of a shading function (or a reference to one).
void readSubFunctions(VKPDFContext *context, VKPDFColorSpace *space) {
  auto walk = [space](VKPDFContext *reading) {
    int32_t depth = 1;
    while (VKPDFAtEnd(reading) == 0) {
      VKPDFNextToken(reading);
      if (VKPDFTokenIs(reading, "[")) {
        ++depth;
      } else if (VKPDFTokenIs(reading, "]")) {
        if (--depth <= 0) return;
      } else if (VKPDFTokenIs(reading, "endobj")) {
        return;
      } else if (!VKPDFTokenIsEmpty(reading)) {
        VKPDFFunction &function = space->function;
        if (function.subFunctions != nullptr &&
            function.subFunctions->count() >= kVKPDFMaxSubFunctions) {
          if (VKPDFTokenIs(reading, "<<")) VKPDFSkipDictionary(reading, 0);
          continue;
        }
        VKPDFForEachReference(reading, VKPDFReadShadingFunctionCallback, space, 0);
        // Nested stitching functions append to the same list.
        if (function.subFunctions != nullptr &&
            function.subFunctions->count() >= kVKPDFMaxSubFunctions)
          continue;
        if (function.subFunctions == nullptr) {
          function.subFunctions = new VKData(sizeof(VKPDFFunction), 0, kSubFunctionCapacity,
                                             kSubFunctionGrowStep, true);
        }
        auto *copy = static_cast<VKPDFFunction *>(function.subFunctions->appendElements(1, false));
        if (copy != nullptr) {
          memcpy(static_cast<void *>(copy), &function, sizeof function);
          copy->subFunctions = nullptr;
        }
      }
    }
  };
  VKPDFNextToken(context);
  if (VKPDFTokenIs(context, "[")) {
    walk(context);
  } else if (VKPDFTokenIsNumber(context)) {
    VKPDFObjectRef ref;
    VKPDFReadObjectRef(context, &ref);
    VKPDFVisitReference(context, &ref, [&](VKPDFContext *visiting) {
      VKPDFNextToken(visiting);
      if (VKPDFTokenIs(visiting, "[")) walk(visiting);
    });
  }
}

}  // namespace

VKPDFFunctionReadingScope::VKPDFFunctionReadingScope() {
  if (functionReading().scopes++ == 0) functionReading().read.clear();
}

VKPDFFunctionReadingScope::~VKPDFFunctionReadingScope() {
  if (--functionReading().scopes == 0) functionReading().read.clear();
}

void VKPDFReadShadingFunctionCallback(VKPDFContext *context, VKPDFObjectRef *ref, void *space) {
  VKPDFReadShadingFunction(context, ref, static_cast<VKPDFColorSpace *>(space));
}

void VKPDFReadTintTransformCallback(VKPDFContext *context, VKPDFObjectRef *ref, void *space) {
  VKPDFReadTintTransform(context, ref, static_cast<VKPDFColorSpace *>(space));
}

void VKPDFReadEndpointColor(VKPDFContext *context, VKPDFColorSpace *space) {
  const bool first = VKPDFTokenIs(context, "/C0");
  VKPDFNextToken(context);
  if (!VKPDFTokenIs(context, "[")) return;
  VKPDFFunction &function = space->function;
  VKPDFColorEntry copy = space->color;
  memset(copy.cmyk, 0, sizeof copy.cmyk);
  const bool multiInk = VKPDFColorSpaceIsMultiInk(space);
  const int32_t model = copy.model;
  std::vector<double> operands;
  int32_t count = 0;
  uint16_t last = 0;
  int32_t depth = 1;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIs(context, "[")) {
      ++depth;
      continue;
    }
    if (VKPDFTokenIs(context, "]")) {
      if (--depth <= 0) break;
      continue;
    }
    if (VKPDFTokenIs(context, "endobj")) break;
    if (!VKPDFTokenIsNumber(context)) continue;
    const double value = VKUniStrToDouble(&context->token);
    last = VKPDFUnitTo16(value);
    if (multiInk && operands.size() < static_cast<size_t>(kVKPDFCalculatorStackSize))
      operands.push_back(value);
    if (model == kVKPDFModelLab) {
      if (count < 3) copy.lab[count] = std::isfinite(value) ? value : 0;
    } else if (count < 4) {
      copy.cmyk[count] = last;
    }
    ++count;
  }
  if (multiInk) {
    VKPDFComputeMultiInkColor(context, space, &copy, operands.data(),
                              static_cast<int64_t>(operands.size()), 0);
  } else if (model == kVKPDFModelLab) {
    VKLabToRGB16(copy.lab, space->whitePoint, copy.rgb);
    VKPDFColorEntryCMYKFromRGB(&copy);
  } else if (model == kVKPDFModelRGB) {
    memcpy(copy.rgb, copy.cmyk, sizeof copy.rgb);
    VKPDFColorEntryCMYKFromRGB(&copy);
  } else if (model == kVKPDFModelGray) {
    last = static_cast<uint16_t>(65535 - last);
    copy.cmyk[0] = copy.cmyk[1] = copy.cmyk[2] = 0;
    copy.cmyk[3] = last;
    VKPDFColorEntryRGBFromCMYK(&copy);
  } else if (count == 1) {
    copy.cmyk[0] = copy.cmyk[1] = copy.cmyk[2] = 0;
    copy.cmyk[3] = static_cast<uint16_t>(65535 - last);
    if (copy.cmyk[3] == 0) {
      copy.name.count = 0;
      copy.name.units[0] = 0;
    }
    VKPDFColorEntryRGBFromCMYK(&copy);
  } else if (function.outputCount == 3) {
    memcpy(copy.rgb, copy.cmyk, sizeof copy.rgb);
    VKPDFColorEntryCMYKFromRGB(&copy);
  } else {
    VKPDFColorEntryRGBFromCMYK(&copy);
  }
  function.hasEndpoints = 1;
  VKPDFColorEntry &end = first ? function.c0 : function.c1;
  // One number is a tint of the space's colour (a Separation's ink); a
  // grey space's colour is white, so a grey level is its own black ink.
  if (count == 1 && model != kVKPDFModelGray) {
    end = space->color;
    end.tint = VKNormalizeTint(last / 65535.0);
  } else {
    end = copy;
    space->color = copy;
  }
}

void VKPDFReadShadingFunction(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFColorSpace *space) {
  VKPDFColorReadingDepth level;
  if (level.tooDeep()) return;
  VKPDFFunction &function = space->function;
  const int32_t number = ref != nullptr ? ref->number : 0;
  const bool tracked = number > 0 && functionReading().scopes > 0;
  if (tracked) {
    if (const VKPDFFunction *values = alreadyRead(number)) {
      copyOwnValues(&function, *values);
      return;
    }
    // Marked before reading, so that a chain back to it ends here.
    functionReading().read.emplace_back(number, function);
  }
  auto onKey = [&](VKPDFContext *reading) {
    if (readCommonKey(reading, space)) return true;
    if (VKPDFTokenIs(reading, "/Coords")) {
      VKPDFReadNumberPairs(reading, &function.coords[0][0], &function.coordsCount, 4);
    } else if (VKPDFTokenIs(reading, "/Decode")) {
      VKPDFReadNumberPairs(reading, &function.decode[0][0], &function.decodeCount, 8);
    } else if (VKPDFTokenIs(reading, "/Encode")) {
      VKPDFReadNumberPairs(reading, &function.encode[0][0], &function.encodeCount, 8);
    } else if (VKPDFTokenIs(reading, "/Bounds")) {
      VKPDFReadNumberArray(reading, function.bounds, &function.boundsCount, 16);
    } else if (VKPDFTokenIs(reading, "/Matrix")) {
      VKPDFReadMatrix(reading, &function.matrix);
    } else if (VKPDFTokenIs(reading, "/Domain") || VKPDFTokenIs(reading, "/Extend") ||
               VKPDFTokenIs(reading, "/Background")) {
      VKPDFSkipArray(reading, 1);
    } else if (VKPDFTokenIs(reading, "/Pattern")) {
      space->color.flags |= kVKPDFColorPattern;
    } else if (VKPDFTokenIs(reading, "/Functions")) {
      readSubFunctions(reading, space);
    } else {
      return false;
    }
    return true;
  };
  VKPDFWalkStreamObject(context, ref, onKey,
                        [&](VKPDFContext *reading) { readShadingSamples(reading, space); });
  if (tracked) {
    for (auto &[objectNumber, values] : functionReading().read) {
      if (objectNumber == number) copyOwnValues(&values, function);
    }
  }
}

void VKPDFReadTintTransform(VKPDFContext *context, VKPDFObjectRef *ref, VKPDFColorSpace *space) {
  VKPDFColorReadingDepth level;
  if (level.tooDeep()) return;
  auto onKey = [&](VKPDFContext *reading) {
    if (readCommonKey(reading, space)) return true;
    if (VKPDFTokenIs(reading, "/Coords") || VKPDFTokenIs(reading, "/Decode") ||
        VKPDFTokenIs(reading, "/Domain") || VKPDFTokenIs(reading, "/Encode") ||
        VKPDFTokenIs(reading, "/Bounds") || VKPDFTokenIs(reading, "/Extend")) {
      VKPDFSkipArray(reading, 1);
    } else if (VKPDFTokenIs(reading, "/Subtype")) {
      VKPDFReadValueToken(reading);
    } else if (VKPDFTokenIs(reading, "/Colorants")) {
      VKPDFForEachReference(reading, VKPDFReadColorantsCallback, space, 1);
    } else if (VKPDFTokenIs(reading, "/Process")) {
      VKPDFNextToken(reading);
      if (VKPDFTokenIsNumber(reading)) {
        VKPDFForEachReference(reading, VKPDFReadColorSpaceObjectCallback, space, 0);
      } else if (VKPDFTokenIs(reading, "<<")) {
        VKPDFSkipDictionary(reading, 0);
      } else if (VKPDFTokenIs(reading, "/Components")) {
        VKPDFSkipValue(reading);
      }
    } else {
      return false;
    }
    return true;
  };
  auto onData = [&](VKPDFContext *reading) {
    if (space->function.functionType == 4) {
      readCalculatorProgram(reading, space);
    } else {
      readTintSamples(reading, space);
    }
  };
  VKPDFWalkStreamObject(context, ref, onKey, onData);
}
