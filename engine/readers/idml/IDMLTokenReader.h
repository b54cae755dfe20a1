#pragma once

// The pull tokenizer of the IDML reader and the state every part reader
// shares through it: the token buffer, the element depth, the captured-bytes
// count and the failure of the part being read, and the ids given to story
// Selfs that are no object ids.
//
// The tokenizer is no general XML parser: it leaves one token at a time in
// the token buffer and every element reader pulls tokens and decides by their
// text. Names, punctuation and element text are cut after 1,024 characters; a
// quoted value is kept whole (up to the captured-bytes limit). No DTD or
// entity is ever expanded.
//
// It touches only its own state, the part window of the file manager it is
// attached to (borrowed), and of the document it reads for: the error list
// (failures) and the object ids (fresh and used ids).

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/readers/idml/VKIDMLReadLimits.h"

class VKData;
class VKString;
struct VKDocumentDataRec;

// Replaces special-character codes ("&amp;", "%3a", "<?AID 001b?>" ...) in
// place. Any non-zero flags enable the decoding; 0x200 also turns "%20" into
// a space and 0x20 "-" into ":". Text that is no code stays byte for byte.
void VKDecodeSpecialCharCodes(VKString *string, int32_t flags);
// Replaces "%" and two hexadecimal digits by that byte, in place; a "%"
// without two digits stays.
void VKPercentDecode(VKString *string);
// The stock colour id of an IDML user-interface colour name ("LightBlue",
// "GridOrange"); 0 when the name is none of the 37.
int32_t VKStockColorIDForEnumName(const VKDocumentDataRec *record, const char *name);

namespace vkReader {

class IDMLFileMgr;
class VKDocument;

class IDMLTokenReader {
 public:
  static constexpr size_t kTokenCapacity = 1024;
  // Modes of readToken.
  static constexpr int kTokenName = 0;
  static constexpr int kTokenQuotedValue = 1;
  static constexpr int kTokenElementText = 2;
  // The tag of a string read from an internal "$ID/" name.
  static constexpr int16_t kInternalNameTag = 513;

  // Bytes come one at a time from the open part of the file manager.
  uint8_t nextChar();
  uint8_t peekChar() const;
  void skipWhitespace(bool withSpaces);
  void readToken(int mode);
  int32_t readAttributeValue();
  int32_t readElementText();
  void readLine();
  void skipLine() { readLine(); }
  // Reads tokens up to the token "/" + name (or the end of the part). The
  // part readers pass an element they do not know with skipElement instead:
  // for an element written empty, this skip would run on to a later end tag
  // of the same name, or to the end of the part, and lose every element
  // between.
  void skipToEndTag(const char *name);
  // Skips the element whose name is in the token up to its own "/>" or its
  // matching end tag, whatever it holds.
  int32_t skipElement();
  bool tokenIsEndTag(const char *name) const;
  int32_t checkElementEnd(const char *name);
  int32_t nextItem(const char *name);
  int32_t readXMLDeclaration();
  VKString *readCDataText();
  // Passes over "<!" constructs: comments, CDATA sections, declarations.
  void skipMarkupDeclaration();
  void skipPast(const char *terminator);

  // Token converters.
  bool tokenIsTrue() const;
  int32_t tokenAsInt() const;
  double tokenAsDouble() const;
  int32_t tokenAsDoubles(double *out, int32_t max) const;
  void tokenAsPoint(double out[2]);
  VKData *tokenAsIntList() const;
  // tokenAsIntList, or null for an empty token.
  VKData *tokenAsIntListIfAny() const;
  int32_t tokenAsObjectID(const char *prefix) const;
  // A story's own Self: its id, or, for a Self that is no object id (a name
  // or a path such as "../u139"), a fresh id kept for the frames that name it.
  int32_t tokenAsStoryID();
  // A frame's ParentStory: the id of the story whose Self is the token.
  int32_t tokenAsParentStoryID() const;
  VKData *readObjectIDList();
  int32_t tokenAsEnum(int32_t table) const;
  VKString *tokenAsStringWithFlags(const char *prefix, int32_t flags) const;
  VKString *tokenAsString(const char *prefix) const { return tokenAsStringWithFlags(prefix, 0); }
  VKString *tokenAsPlainString(int32_t flags) const {
    return tokenAsStringWithFlags(nullptr, flags);
  }
  int32_t tokenAsElementKind() const;
  // 0, whatever the token holds, as the format's readers define it; no
  // element of the package asks for it (a language's quotes are kept as the
  // texts the element gives).
  int32_t tokenAsQuotePair() const { return 0; }
  VKData *decodeBase64(const char *text, int64_t length);
  // The string's UTF-8 and special-character codes appended as UTF-16 units.
  // A story's content does not come through here: it arrives in pieces as
  // it is read and is decoded by the story reader's decodeContentText, which
  // also reads numeric character references, so that no content is held
  // whole as a string first.
  static void appendUTF16(const VKString *string, VKData *data);

  // The token buffer.
  const char *token() const { return token_.c_str(); }
  const std::string &tokenText() const { return token_; }
  void setToken(const char *text) { token_.assign(text != nullptr ? text : ""); }
  void setToken(std::string text) { token_ = std::move(text); }

  // The element name just read ended in "/" (an element without attributes
  // closed by "/>"): the next element loop reads nothing.
  bool emptyElement() const { return emptyElement_; }
  void setEmptyElement(bool empty) { emptyElement_ = empty; }

  // -3 once the read met damaged data or passed a limit; the tokenizer then
  // delivers only the end of data.
  int32_t failureStatus() const { return failure_; }
  // Ends the reading of the current part with -3 and one error entry.
  void failRead(const char *reason);
  // Element nesting shared by every element reader: false (and the read
  // failed) when the depth limit is passed.
  bool enterElement();
  // The name of the part being read.
  const std::string &currentPart() const { return currentPart_; }
  // The limits of the file manager read from; the defaults without one.
  VKIDMLReadLimits readLimits() const;
  void leaveElement() {
    if (depth_ > 0) --depth_;
  }

 protected:
  explicit IDMLTokenReader(VKDocument *document);

  // The file manager whose open part the tokenizer reads (null for none).
  void attachSource(IDMLFileMgr *source) { source_ = source; }
  // The part named name starts: depth, captured bytes and the empty-element
  // mark start afresh.
  void beginPart(const char *name);
  // Forgets the failure of an earlier read.
  void clearFailure() {
    failure_ = 0;
    failureReported_ = false;
  }
  // Counts count bytes against the captured-bytes limit of the part: false
  // (and the read failed) when it is passed.
  bool takeCaptured(int64_t count);
  // Passes over the attributes of a start tag whose name was read: 0 when
  // content follows, 1 when the element ended with "/>", -1 at the end of data.
  int32_t skipStartTagRest();

 private:
  VKDocument *document_;           // the document read for; it owns this reader
  IDMLFileMgr *source_ = nullptr;  // borrowed
  std::string token_;
  std::string currentPart_;
  // Story Self texts that are no object ids, and the ids given them.
  std::unordered_map<std::string, int32_t> namedStoryIDs_;
  int32_t failure_ = 0;
  bool failureReported_ = false;
  int32_t depth_ = 0;
  int64_t capturedInPart_ = 0;
  bool emptyElement_ = false;
};

}  // namespace vkReader
