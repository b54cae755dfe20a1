/*
 * Encodes bytes as Base64 and writes the text as a CDATA element or an attribute value, broken
 * after every 76 characters; an encoder that gives no text leaves nothing written, not even the
 * tag.
 */
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKBase64.h"
#include "engine/idml_writer/output/IDMLPartWriter.h"

namespace {

constexpr int64_t kLineLength = 76;
// Characters and line breaks per CDATA section.
constexpr int64_t kSectionLength = 0x40000;

}  // namespace

int32_t IDMLPartWriter::writeBase64Data(const char *name, const void *bytes, int64_t count,
                                        bool asCDATA) {
  VKRef<VKData> text = VKRef<VKData>::adopt(VKBase64Encode(bytes, count));
  if (!text) return 0;

  if (asCDATA) {
    writeChar('<');
    writeString(name);
    writeString("><![CDATA[");
  } else {
    writeString(name);
    writeString("=\"$ID/");
  }

  int64_t column = 0;
  int64_t sectionCount = 0;
  const uint8_t *characters = text->bytes();
  for (int64_t index = 0; index < text->length(); ++index) {
    if (sectionCount == kSectionLength) {
      sectionCount = 0;
      if (asCDATA) writeString("]]><![CDATA[");
    }
    writeChar(characters[index]);
    ++column;
    ++sectionCount;
    if (column == kLineLength) {
      column = 0;
      ++sectionCount;
      // A parser turns a literal line break in an attribute value into a space, so there it goes
      // out as a character reference. 152 characters give two breaks, the second after the last
      // one.
      writeString(asCDATA ? "\n" : "&#xa;");
    }
  }

  if (asCDATA) {
    writeString("]]>");
    endElement(name);
  } else {
    writeChar('"');
  }
  return 0;
}
