#pragma once

// How the story-text outputs turn text into bytes, one row per output: the
// story file a conversion writes of the joined stories, and the file a
// script's story object saves (of its plain UTF-8 text for the text
// encodings, of its attributed text for the others). The conversion and the
// story object read the same rows.

#include <cstdint>
#include <optional>
#include <string>

#include "bridge/conversion/outputs/ConversionType.h"

namespace ardix::platform {
class AttributedString;
}

struct DSStoryEncoding {
  ConversionType type;
  // The bytes of the joined stories; none when they give no file.
  std::optional<std::string> (*fileBytes)(const ardix::platform::AttributedString &text);
  // The bytes of a saved story from its plain text and its attributed text
  // (either may be null); none when the story cannot be saved so.
  std::optional<std::string> (*savedBytes)(const std::string *plain,
                                           const ardix::platform::AttributedString *text);
};

// The row of a story-text output (the conversion types 12 to 17); null for
// any other type.
const DSStoryEncoding *DSStoryEncodingFor(int32_t type);
