/*
 * Recognises Publisher files and describes their reader to the engine. The probe needs both the
 * compound-document signature and the file extension, because older Word and Excel files begin
 * with the same eight bytes. The descriptor ties that probe to the reader's factory, to image
 * collection for previews and to the text shown when an older format is refused.
 */
#include "engine/readers/publisher/PublisherReaderDescriptor.h"

#include <cctype>
#include <string>

#include "engine/foundation/io/VKFilePath.h"
#include "engine/model/VKDocument.h"
#include "engine/readers/publisher/VK_MSPubReader.h"

int32_t VKRecognizePublisher(VKInputStream *stream, int32_t) {
  static const uint8_t kCompoundDocument[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  if (!VKStreamStartsWith(stream, kCompoundDocument, 8) || stream->filePath() == nullptr) return -1;
  const char *text = stream->filePath()->UTF8String();
  if (text == nullptr) return -1;
  // The extension counts only when its dot lies within the last nine
  // characters and is not the path's first character.
  const std::string path(text);
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot == 0 || path.size() - dot > 9) return -1;
  std::string extension = path.substr(dot);
  for (char &character : extension) {
    // The cast matters because tolower is undefined for negative char values, which bytes of
    // non-ASCII names can be.
    character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  }
  return extension == ".pub" ? 0 : -1;
}

const VKReaderDescriptor &VKPublisherReaderDescriptor() {
  // Built once, on the first call, so the returned reference stays valid.
  static const VKReaderDescriptor descriptor{
      .name = "Publisher",
      .documentTypes = {kVKDocumentTypePublisher},
      .probes = {{kVKDocumentTypePublisher, &VKRecognizePublisher}},
      .make = &VKMakePathReader<vkReader::VK_MSPubReader>,
      // The page views show the pictures the read collected.
      .afterRead = [](vkReader::VKDocument *document,
                      const VKAfterReadContext &context) -> int64_t {
        if (context.preview) document->collectImages();
        return 0;
      },
      .openFailureText = [](const vkReader::VKDocument *reader) -> std::optional<std::string> {
        const auto *publisher = dynamic_cast<const vkReader::VK_MSPubReader *>(reader);
        // The cast gives null for another reader type, which then gets no special text.
        if (publisher != nullptr && publisher->refusedOlderFormat()) return kVKOlderPublisherText;
        return std::nullopt;
      },
  };
  return descriptor;
}
