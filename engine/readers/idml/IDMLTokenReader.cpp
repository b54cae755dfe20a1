// The pull tokenizer: bytes come one at a time from the file manager's
// window, tokens go into the token buffer.

#include <cstring>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentError.h"
#include "engine/readers/idml/IDMLFileMgr.h"
#include "engine/readers/idml/IDMLReadErrors.h"
#include "engine/readers/idml/IDMLTokenReader.h"

namespace vkReader {

namespace {

bool isLineEnd(uint8_t c) { return c == '\n' || c == '\r'; }

}  // namespace

IDMLTokenReader::IDMLTokenReader(VKDocument *document) : document_(document) {
  token_.reserve(kTokenCapacity + 1);
}

// Resets only the per-part counters. failure_ and failureReported_ stay as they are, so after a
// failure peekChar keeps returning 0 in later parts too.
void IDMLTokenReader::beginPart(const char *name) {
  currentPart_ = name != nullptr ? name : "";
  depth_ = 0;
  capturedInPart_ = 0;
  emptyElement_ = false;
}

// Marks the source as used up, so peekChar returns 0 from here on and the read loops run out by
// themselves. The first failure adds the one document error; later calls add none.
void IDMLTokenReader::failRead(const char *reason) {
  if (failure_ == 0) failure_ = -3;
  if (source_ != nullptr) {
    source_->endOfData = true;
    source_->position = IDMLFileMgr::kWindowSize;
  }
  if (failureReported_) return;
  failureReported_ = true;
  std::string parameters = currentPart_;
  if (reason != nullptr && *reason != 0) parameters += std::string(": ") + reason;
  VKAddDocumentError(document_, kVKDocumentErrorRead, kVKDocumentErrorFailure,
                     kVKIDMLErrorDamagedPart, parameters.c_str());
}

VKIDMLReadLimits IDMLTokenReader::readLimits() const {
  return source_ != nullptr ? source_->limits() : VKIDMLReadLimits();
}

// Depth may reach the limit but not pass it: with a limit of 3, the fourth nested element fails.
// The caller must lower depth_ again when the element ends.
bool IDMLTokenReader::enterElement() {
  const int32_t limit = readLimits().elementDepth;
  if (depth_ >= limit) {
    failRead("element depth limit");
    return false;
  }
  ++depth_;
  return true;
}

bool IDMLTokenReader::takeCaptured(int64_t count) {
  const int64_t limit = readLimits().capturedBytes;
  capturedInPart_ += count;
  if (capturedInPart_ > limit) {
    failRead("captured bytes limit");
    return false;
  }
  return true;
}

// A 0 stands for end of data or failure, so a zero byte in the data also ends reading.
uint8_t IDMLTokenReader::peekChar() const {
  if (failure_ != 0 || source_ == nullptr || source_->endOfData ||
      source_->position >= IDMLFileMgr::kWindowSize) {
    return 0;
  }
  return source_->window[source_->position];
}

uint8_t IDMLTokenReader::nextChar() {
  const uint8_t c = peekChar();
  if (c == 0) return 0;
  // The refill happens as soon as the last window byte is taken, so the next peekChar already sees
  // the new window.
  if (++source_->position == IDMLFileMgr::kWindowSize) source_->fillBuffer();
  return c;
}

void IDMLTokenReader::skipWhitespace(bool withSpaces) {
  for (;;) {
    const uint8_t c = peekChar();
    if (c == '\t' || c == '\n' || c == '\r' || (withSpaces && c == ' ')) {
      nextChar();
    } else {
      return;
    }
  }
}

// Reads `Self="u1"` as Self, then =, then u1 in quoted mode. In name mode an empty token means the
// input has ended, which callers use to stop their loops.
void IDMLTokenReader::readToken(int mode) {
  skipWhitespace(true);
  token_.clear();
  bool quoted = false;
  for (size_t step = 0;; ++step) {
    // Names, punctuation and text end after kTokenCapacity characters; an
    // open quoted value is kept whole, within the captured-bytes limit.
    if (!quoted && step >= kTokenCapacity) break;
    if (quoted && token_.size() >= kTokenCapacity && !takeCaptured(1)) break;
    const uint8_t c = peekChar();
    if (c == 0) break;
    if (step == 0) {
      if (c == '<') {
        if (mode != kTokenElementText) {
          token_.push_back(static_cast<char>(nextChar()));
          if (peekChar() == '!') token_.push_back(static_cast<char>(nextChar()));
        }
        // In text mode the "<" stays unread and the token is empty, so `<p></p>` gives empty text
        // and the next token is "<".
        break;
      }
      if (c == '>' || c == '=' || c == '?') {
        token_.push_back(static_cast<char>(nextChar()));
        break;
      }
    } else if (!quoted && (c == '<' || c == '>' || c == ' ' || c == '=' || isLineEnd(c))) {
      if (mode != kTokenElementText) break;
      if (c == ' ' || c == '=') {
        token_.push_back(static_cast<char>(nextChar()));
        continue;
      }
      // The "<" that ends non-empty text is consumed, so after `ab</p>` the next token is "/p"
      // rather than "<". checkElementEnd therefore accepts both forms.
      if (c == '<') nextChar();
      break;
    }
    nextChar();
    if (mode == kTokenQuotedValue && c == '"') {
      if (quoted) break;
      quoted = true;
      continue;
    }
    token_.push_back(static_cast<char>(c));
  }
}

// Expects the attribute name to have just been read. A 0 with an empty token is an empty value or
// the end of input.
int32_t IDMLTokenReader::readAttributeValue() {
  readToken(kTokenName);
  if (token_ != "=") return -3;
  readToken(kTokenQuotedValue);
  return 0;
}

int32_t IDMLTokenReader::readElementText() {
  readToken(kTokenName);
  if (token_ != ">") return -3;
  readToken(kTokenElementText);
  return 0;
}

void IDMLTokenReader::readLine() {
  skipWhitespace(true);
  token_.clear();
  while (token_.size() < kTokenCapacity) {
    const uint8_t c = nextChar();
    if (c == 0 || isLineEnd(c)) break;
    token_.push_back(static_cast<char>(c));
  }
}

bool IDMLTokenReader::tokenIsEndTag(const char *name) const {
  return name != nullptr && !token_.empty() && token_[0] == '/' &&
         token_.compare(1, std::string::npos, name) == 0;
}

// Stops at the first end tag of this name without counting nested elements, and leaves its ">"
// unread.
void IDMLTokenReader::skipToEndTag(const char *name) {
  for (;;) {
    readToken(kTokenName);
    if (token_.empty() || tokenIsEndTag(name)) return;
  }
}

// Classifies the current token: 1 when the start tag closes and content follows, -1 when the
// element or the input has ended, 0 otherwise. For a child `<Child`, it returns 0 with "Child"
// left in token_.
int32_t IDMLTokenReader::checkElementEnd(const char *name) {
  if (token_.empty()) return -1;
  if (token_ == ">") return 1;
  if (token_ == "<") {
    readToken(kTokenName);
    if (tokenIsEndTag(name)) {
      readToken(kTokenName);
      return token_ == ">" ? -1 : 0;
    }
    return 0;
  }
  if (token_ == "/") {
    readToken(kTokenName);
    return token_ == ">" ? -1 : 0;
  }
  return tokenIsEndTag(name) ? -1 : 0;
}

int32_t IDMLTokenReader::nextItem(const char *name) {
  readToken(kTokenName);
  if (token_.empty()) return -1;
  if (token_ == "/") {
    readToken(kTokenName);
    if (token_ == ">") return -1;
  }
  if (token_ == ">") return 1;
  return checkElementEnd(name);
}

int32_t IDMLTokenReader::readXMLDeclaration() {
  for (;;) {
    readToken(kTokenName);
    if (token_.empty() || token_ == ">") return 0;
    if (token_ == "<" || token_ == "?" || token_ == "xml") continue;
    readAttributeValue();
  }
}

void IDMLTokenReader::skipPast(const char *terminator) {
  const size_t length = std::strlen(terminator);
  // The terminators ("-->", "]]>", "?>", ">") repeat at most their first
  // character, so a mismatch restarts after that character's run.
  const bool doubledStart = length >= 3 && terminator[0] == terminator[1];
  size_t matched = 0;
  while (matched < length) {
    const uint8_t c = nextChar();
    if (c == 0) return;
    if (c == static_cast<uint8_t>(terminator[matched])) {
      ++matched;
    } else if (c == static_cast<uint8_t>(terminator[0])) {
      // For "-->" read against "--->", the third "-" keeps matched at 2, so the following ">"
      // still completes the terminator.
      matched = doubledStart && matched >= 2 ? 2 : 1;
    } else {
      matched = 0;
    }
  }
}

// Called with "<!" already consumed. Comments and character sections need their own terminators
// because a ">" or a tag inside them is plain content.
void IDMLTokenReader::skipMarkupDeclaration() {
  const uint8_t c = peekChar();
  if (c == '-') {
    skipPast("-->");
  } else if (c == '[') {
    skipPast("]]>");
  } else {
    skipPast(">");
  }
}

// Returns 0 when content follows, 1 after "/>", and -1 at the end of input. Values are read in
// quoted mode so that a ">" or "/" inside quotes does not end the tag.
int32_t IDMLTokenReader::skipStartTagRest() {
  for (;;) {
    readToken(kTokenName);
    if (token_.empty()) return -1;
    if (token_ == ">") return 0;
    if (token_ == "/") {
      readToken(kTokenName);
      return 1;
    }
    if (token_ == "=") readToken(kTokenQuotedValue);
  }
}

// Expects the element's name in token_. Nesting is tracked by depth_ alone, without comparing end
// tag names: in `<a><b/><c>t</c></a>` from depth 0, a gives 1, b/ changes nothing, c gives 2, and
// the two end tags bring it back to 0.
int32_t IDMLTokenReader::skipElement() {
  if (!token_.empty() && token_.back() == '/') {
    readToken(kTokenName);  // the ">" of "/>"
    return 0;
  }
  const int32_t outer = depth_;
  if (!enterElement()) return -3;
  int32_t state = skipStartTagRest();
  if (state != 0) {
    depth_ = outer;
    return failure_;
  }
  // Content: text is passed over byte by byte, markup by its kind, until the
  // end tag that closes the element.
  while (depth_ > outer) {
    uint8_t c = nextChar();
    while (c != 0 && c != '<') c = nextChar();
    if (c == 0) break;
    const uint8_t next = peekChar();
    if (next == '/') {
      skipPast(">");
      --depth_;
    } else if (next == '!') {
      nextChar();
      skipMarkupDeclaration();
    } else if (next == '?') {
      skipPast("?>");
    } else {
      readToken(kTokenName);
      if (!token_.empty() && token_.back() == '/') {
        readToken(kTokenName);
        continue;
      }
      if (!enterElement()) break;
      state = skipStartTagRest();
      // An element with attributes that closes itself was already counted by enterElement and has
      // no end tag to lower the depth, so its level is taken back here.
      if (state == 1) --depth_;
      if (state < 0) break;
    }
  }
  // Early exits from the loop can leave depth_ too high; restoring it keeps the caller's count
  // right.
  depth_ = outer;
  return failure_;
}

// Joins directly following character sections into one string and returns a new VKString, empty if
// no section is found. On return token_ holds the token after the last section, ready for
// checkElementEnd.
VKString *IDMLTokenReader::readCDataText() {
  auto *text = new VKString("");
  std::string bytes;
  for (;;) {
    skipWhitespace(true);
    // Up to and through "[CDATA[".
    int brackets = 0;
    while (brackets < 2) {
      const uint8_t c = nextChar();
      if (c == 0) break;
      if (c == '[') ++brackets;
    }
    if (brackets < 2) break;
    // The text, brackets included, up to "]]>": a character section holds
    // its text as it stands, so "[" and "]" inside it are text (an index
    // entry "a[1]" keeps its brackets) and only "]]>" ends it, as XML reads
    // it, rather than dropping brackets and counting their depth.
    int closing = 0;
    for (;;) {
      const uint8_t c = nextChar();
      if (c == 0) break;
      // Closing brackets are held back until the next byte shows whether they are text. For
      // `a[1]]]>` three are pending at ">", two belong to the terminator and one is appended,
      // giving "a[1]".
      if (c == ']') {
        ++closing;
        continue;
      }
      if (c == '>' && closing >= 2) {
        bytes.append(static_cast<size_t>(closing - 2), ']');
        closing = 0;
        break;
      }
      bytes.append(static_cast<size_t>(closing), ']');
      closing = 0;
      // Past the limit the source is already ended, so the next readToken yields an empty token
      // and the outer loop stops with the bytes gathered so far.
      if (!takeCaptured(1)) break;
      bytes.push_back(static_cast<char>(c));
    }
    readToken(kTokenName);
    if (token_ != "<!") break;
  }
  if (!bytes.empty()) text->appendBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
  return text;
}

}  // namespace vkReader
