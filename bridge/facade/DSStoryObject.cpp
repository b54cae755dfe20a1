/*
 * Gives access to one story's text and exports it as RTF, to the clipboard or to a file. The story
 * record is found in the document data by id; plain text, length, word count and box count are
 * computed on first request and then kept. Attributed text is fetched anew each time, from the
 * display text if there is one and else from the plain text. The exports pass these results to
 * DSTextExport, whose functions take a null text as a failure or leave it to the chosen encoding.
 */
#include "bridge/facade/DSStoryObject.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "bridge/conversion/outputs/DSStoryEncodings.h"
#include "bridge/facade/DSElementFactories.h"
#include "bridge/facade/DSFacadeText.h"
#include "bridge/facade/DSLocalizedString.h"
#include "bridge/facade/DSTextBoxObject.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryPlainText.h"
#include "platform/text/AttributedTextWriters.h"
#include "platform/text/Clipboard.h"
#include "platform/text/TextServices.h"
#include "views/display/VKDisplayText.h"

using ardix::platform::AttributedString;

namespace {

// Writes beside the target and renames over it, so a failed write leaves an
// earlier file as it was.
bool writeAtomically(const std::string &path, const std::string &bytes) {
  if (path.empty()) return false;
  // The temporary file lies in the target's own directory, since a rename cannot cross file
  // systems. The process id keeps two processes saving to one path from writing the same temporary
  // file.
  const std::string temporary = path + ".tmp-" + std::to_string(getpid());
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing brings buffered write errors, such as a full disk, into the stream state before it
    // is tested. The enclosing block then closes the file before the rename.
    out.flush();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace

namespace DSTextExport {

std::optional<std::string> rtfData(const AttributedString *text) {
  if (text == nullptr) return std::nullopt;
  return ardix::platform::RTFFromAttributedString(*text);
}

bool copyToClipboard(const AttributedString *text) {
  if (text == nullptr) return false;
  ardix::platform::Clipboard &clipboard = ardix::platform::Clipboard::general();
  clipboard.clearContents();
  const std::string plain = text->utf8String();
  const std::string rtf = ardix::platform::RTFFromAttributedString(*text);
  // Both forms are offered so that a receiver can take the one it understands. The second is tried
  // even if the first fails, and the result is true only when both were stored.
  const bool plainSet = clipboard.setData(ardix::platform::kClipboardTypeText,
                                          std::vector<uint8_t>(plain.begin(), plain.end()));
  const bool rtfSet = clipboard.setData(ardix::platform::kClipboardTypeRTF,
                                        std::vector<uint8_t>(rtf.begin(), rtf.end()));
  return plainSet && rtfSet;
}

bool save(const std::string &url, ConversionType type, const std::optional<std::string> &plain,
          const AttributedString *text) {
  if (url.empty()) return false;
  // The range test relies on the enum's order from TextASCII to HTML. Outside it, the values 0 to
  // 11 are also reported on stderr, and other numbers fail silently.
  if (type < ConversionTypeTextASCII || type > ConversionTypeHTML) {
    if (type >= 0 && type <= 11)
      std::fprintf(stderr, "Unhandled Conversion Type: %i\n", static_cast<int>(type));
    return false;
  }
  const DSStoryEncoding *encoding = DSStoryEncodingFor(type);
  if (encoding == nullptr) return false;
  // Both forms are passed on, either possibly null, and the encoding decides whether it can
  // produce bytes. No bytes means that nothing is written.
  const std::optional<std::string> data = encoding->savedBytes(plain ? &*plain : nullptr, text);
  if (!data) return false;
  return writeAtomically(DSPathFromFileURL(url), *data);
}

}  // namespace DSTextExport

VKRef<DSObject> DSMakeStoryObject(uint32_t id, DSDocumentObject *document) {
  VKRef<DSStoryObject> story = DSStoryObject::create(id, document);
  return VKRef<DSObject>::retain(story.get());
}

VKRef<DSStoryObject> DSStoryObject::create(uint32_t storyId, DSDocumentObject *document) {
  return VKRef<DSStoryObject>::adopt(new DSStoryObject(storyId, document));
}

DSStoryObject::DSStoryObject(uint32_t storyId, DSDocumentObject *document) : DSObject(storyId) {
  setType(DSObjectTypeStory);
  if (document != nullptr) link_ = document->link();
}

std::optional<std::string> DSStoryObject::title() const {
  return DSLocalizedNumbered("Story: %d", objectId());
}
std::optional<std::string> DSStoryObject::name() const {
  return DSLocalizedNumbered("story_%d", objectId());
}

VKStoryRec *DSStoryObject::vkStoryInfoRecPtr() {
  if (story_ != nullptr) return story_;
  DSDocumentObject *document = documentObject();
  VKDocumentDataRec *data = document != nullptr ? document->vkDocumentDataRecPtr() : nullptr;
  if (data == nullptr || data->stories == nullptr) return nullptr;
  // The stories are searched one by one for the matching id. Only a hit is kept, so a story that
  // is not found yet is looked for again at the next call.
  for (int64_t index = 0; index < data->stories->count(); ++index) {
    auto *story = dynamic_cast<VKStory *>(data->stories->objectAtIndex(index));
    if (story != nullptr && static_cast<uint32_t>(story->record.Self) == objectId()) {
      story_ = &story->record;
      break;
    }
  }
  return story_;
}

int64_t DSStoryObject::textBoxCount() {
  // -1 marks a count not yet taken, and is also the answer without a record or frame chain. That
  // answer is not kept, whereas a count of 0 is.
  if (textBoxCount_ >= 0) return textBoxCount_;
  VKStoryRec *story = vkStoryInfoRecPtr();
  if (story == nullptr || !story->frameChain) return -1;
  textBoxCount_ = story->frameChain->count();
  return textBoxCount_;
}

DSTextBoxObject *DSStoryObject::textBox(int64_t index) {
  VKStoryRec *story = vkStoryInfoRecPtr();
  DSDocumentObject *document = documentObject();
  if (story == nullptr || document == nullptr || !story->frameChain) return nullptr;
  if (index < 0 || index >= story->frameChain->count()) return nullptr;
  // The frame chain's keys are text box ids, so the index is a position in the chain and the
  // document turns the id into its facade. The result is null if that element is not a text box.
  const auto id = static_cast<uint32_t>(story->frameChain->keyAtIndex(index));
  return dynamic_cast<DSTextBoxObject *>(document->elementWithID(DSElementKind::textBox, id));
}

std::optional<std::string> DSStoryObject::text() {
  if (text_) return text_;
  VKStoryRec *story = vkStoryInfoRecPtr();
  DSDocumentObject *document = documentObject();
  if (story == nullptr || document == nullptr || document->vkDocumentPtr() == nullptr)
    return std::nullopt;
  VKString *plain = VKStoryPlainText(document->vkDocumentPtr(), story->Self);
  if (plain == nullptr) return std::nullopt;
  // A null C string is stored as empty text, which counts as present: later calls return it
  // instead of building the text again. The copy must be made before the release below, which
  // gives up this caller's reference.
  text_ = std::string(plain->cString() != nullptr ? plain->cString() : "");
  plain->release();
  return text_;
}

std::shared_ptr<const AttributedString> DSStoryObject::attributedText() {
  VKStoryRec *story = vkStoryInfoRecPtr();
  if (story == nullptr) return nullptr;
  // Display text is preferred, and asked for at each call so that text built later is picked up.
  // The fallback wraps the plain text without any attributes.
  if (auto display = VKStoryDisplayText(story)) return display;
  std::optional<std::string> plain = text();
  if (!plain) return nullptr;
  return std::make_shared<AttributedString>(AttributedString::FromUTF8(*plain));
}

int32_t DSStoryObject::length() {
  if (length_ >= 0) return length_;
  std::optional<std::string> plain = text();
  if (!plain) return -1;
  // The length is taken after conversion from UTF-8, so it counts the attributed string's units
  // and not bytes. It measures the plain text, even when attributedText() would return display
  // text.
  length_ = static_cast<int32_t>(AttributedString::FromUTF8(*plain).length());
  return length_;
}

int32_t DSStoryObject::wordCount() {
  if (wordCount_ >= 0) return wordCount_;
  std::optional<std::string> plain = text();
  if (!plain) return -1;
  wordCount_ = ardix::platform::CountWords(AttributedString::FromUTF8(*plain).string());
  return wordCount_;
}

std::optional<std::string> DSStoryObject::rtfData() {
  // The temporary shared pointer lives until the call has returned, so the raw pointer stays valid
  // throughout. A missing text arrives as null and gives no data.
  return DSTextExport::rtfData(attributedText().get());
}
bool DSStoryObject::copyToClipboard() {
  return DSTextExport::copyToClipboard(attributedText().get());
}
bool DSStoryObject::saveToURL(const std::string &url, ConversionType type) {
  return DSTextExport::save(url, type, text(), attributedText().get());
}
