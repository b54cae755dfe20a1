// The element loops every part reader runs: a part's root loop, the item
// loop over an element's attributes and children, named children, Properties
// blocks handed to a callback, and elements kept as their XML text.

#include "engine/readers/idml/IDMLElementReader.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/readers/idml/IDMLDesignmapSupport.h"

namespace vkReader {

IDMLElementReader::IDMLElementReader(VKDocument *document)
    : IDMLTokenReader(document), document_(document) {}

VKDocumentDataRec *IDMLElementReader::documentData() const { return document_->dataRec; }

// The result passes three filters: an attribute or child that the handler answers with 0 lets the
// loop go on, any other status ends it, and a failure recorded by the tokenizer wins over both at
// the end. A handler therefore need not check failureStatus() itself.
int32_t IDMLElementReader::readElementItems(const char *elementName, const ItemHandler &handler,
                                            const char *schemaName) {
  // The flag is cleared before anything else is read; left set, it would make the next element
  // look empty too. No handler call is made for such an element.
  if (emptyElement()) {
    setEmptyElement(false);
    readToken(kTokenName);  // the ">" of "/>"
    return failureStatus();
  }
  // Once this succeeds, the loop is left by break or a nonzero status and not by return, so that
  // leaveElement() below balances the depth count on each path.
  if (!enterElement()) return -3;
  const VKIDMLSchemaEntry *entries =
      designmap::schemaEntriesNamed(schemaName != nullptr ? schemaName : elementName);
  int32_t status = 0;
  // False while the names read are attributes of the start tag; once true, each name is a child
  // element or an end tag.
  bool content = false;
  while (status == 0) {
    const int32_t item = nextItem(elementName);
    if (item == -1) break;
    if (item == 1) {
      content = true;
      continue;
    }
    if (tokenText().empty()) break;
    // A copy is needed because readAttributeValue() puts the value into the same token buffer.
    const std::string name = tokenText();
    if (!content) {
      const bool listed = VKIDMLSchemaEntryByName(entries, name.c_str()) != nullptr;
      if (readAttributeValue() != 0) {
        if (listed) {
          // An unlisted name whose value does not read is tolerated. If the token is then ">", the
          // start tag has ended where a value was looked for, so what follows is content.
          status = -3;
        } else if (tokenText() == ">") {
          content = true;
        } else if (tokenText().empty()) {
          break;
        }
        continue;
      }
      const int32_t result = handler(name, false);
      // The value has already been consumed here, so an attribute that is not handled needs no
      // skipping, unlike a child.
      if (result != 0 && result != kItemNotHandled)
        status = result == kItemEndsElement ? 0 : result;
      if (result == kItemEndsElement) break;
      continue;
    }
    // An end tag of another element (the remains of a child): passed over.
    if (name[0] == '/') continue;
    const int32_t result = handler(name, true);
    if (result == kItemEndsElement) break;
    if (result == kItemNotHandled) {
      // skipElement() goes on from the child's name, so a handler that answers kItemNotHandled
      // must not have read past it.
      if (skipElement() != 0) status = failureStatus();
      continue;
    }
    status = result;
  }
  leaveElement();
  return failureStatus() != 0 ? failureStatus() : status;
}

// Made to be called from an item handler, whose answers it returns: kItemNotHandled for another
// child makes readElementItems skip that child whole.
int32_t IDMLElementReader::readPropertiesBlock(const char *elementName,
                                               const std::function<void(VKBinaryDict *)> &use) {
  if (tokenText() != "Properties") return kItemNotHandled;
  VKBinaryDict *block = nullptr;
  const int32_t result = readProperties(elementName, &block);
  // The block is lent for this call only and released right after, so the callback must take what
  // it needs before it returns. It may be handed a block even when the read ended with -1 or -3.
  if (block != nullptr && use) use(block);
  VKReleaseAndNull(&block);
  if (result == -1) return kItemEndsElement;
  return result == -3 ? -3 : 0;
}

// Data that simply runs out ends the loop with 0; only a child, a skip or a recorded failure makes
// the result nonzero.
int32_t IDMLElementReader::readRootLoop(const char *rootName,
                                        const std::function<int32_t()> &child) {
  std::string root = rootName != nullptr ? rootName : "";
  bool rootSeen = false;
  int32_t result = 0;
  while (result == 0) {
    readToken(kTokenName);
    if (tokenText().empty()) break;
    if (tokenText() == "<!") {
      skipMarkupDeclaration();
      continue;
    }
    if (tokenText() != "<") {
      // Stray text is dropped to the end of its line. A lone ">" is not, since more markup may
      // follow it on the same line.
      if (tokenText() != ">") readLine();
      continue;
    }
    readToken(kTokenName);
    if (tokenText().empty()) break;
    if (tokenText() == "?") {
      readToken(kTokenName);
      if (tokenText() == "xml") {
        readXMLDeclaration();
      } else {
        skipPast("?>");
      }
      continue;
    }
    // Without a rootName the first element met becomes the root. With one, an element of another
    // name that comes earlier falls through to child, like a child of the root.
    if (!rootSeen && (root.empty() || tokenText() == root || tokenText() == root + "/")) {
      rootSeen = true;
      if (root.empty()) root = tokenText();
      // A root name taken from the data keeps its slash, so "Story/" marks a root with no children
      // and nothing is left to read.
      if (!root.empty() && root.back() == '/') break;
      if (skipStartTagRest() != 0) break;
      continue;
    }
    if (tokenIsEndTag(root.c_str())) break;
    if (child) {
      const int32_t status = child();
      // Only -1 leads on to skipElement(), so a child reader must give that answer while the
      // element's name is still the current token.
      if (status != -1) {
        result = status;
        continue;
      }
    }
    result = skipElement();
  }
  return failureStatus() != 0 ? failureStatus() : result;
}

int32_t IDMLElementReader::readPartSkippingChildren(const char *rootName) {
  // The null converts to an empty function, which the loop tests before calling.
  return readRootLoop(rootName, nullptr);
}

int32_t IDMLElementReader::readNamedChild(const std::function<int32_t()> &reader) {
  // "Properties/" becomes the name "Properties" with the empty flag set, so readers compare plain
  // names. A lone "/" stays as it is.
  if (tokenText().size() > 1 && tokenText().back() == '/') {
    setToken(tokenText().substr(0, tokenText().size() - 1));
    setEmptyElement(true);
  }
  const int32_t status = reader();
  // Cleared again in case the reader never looked at the flag, which would otherwise pass to the
  // next element.
  setEmptyElement(false);
  return failureStatus() != 0 ? failureStatus() : status;
}

// Copies the element whose name was just read, from its start tag to its
// own end, as long as it is one well-formed element; otherwise null (and
// the element is passed over).
VKData *IDMLElementReader::captureElementXML(const char *name) {
  if (name == nullptr) return nullptr;
  // The "<" and the name are already consumed, so they are written anew; the whitespace after the
  // name shrinks to one space, or to none before ">" or "/".
  std::string bytes = "\t<";
  bytes += name;
  skipWhitespace(true);
  if (peekChar() != '>' && peekChar() != '/') bytes += ' ';
  std::vector<std::string> open;
  // Names of the elements still open, innermost last. It starts with the captured element, and the
  // capture is complete when it is empty.
  open.emplace_back(name);
  bool inTag = true;    // inside a start or end tag
  bool endTag = false;  // the tag is an end tag
  char quote = 0;       // the quote of an open attribute value
  std::string tagName;  // the name of the tag being read
  bool naming = false;  // tagName is still being read
  char previous = 0;
  for (;;) {
    const uint8_t c = nextChar();
    // A zero byte stands for the end of the data. Each byte copied is also charged to the capture
    // allowance, and running out of it gives null.
    if (c == 0 || !takeCaptured(1)) return nullptr;
    bytes.push_back(static_cast<char>(c));
    if (inTag) {
      // Inside quotes only the matching quote counts, so the ">" in a="x>y" does not end the tag.
      if (quote != 0) {
        if (c == static_cast<uint8_t>(quote)) quote = 0;
      } else if (naming &&
                 (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '>' || c == '/')) {
        naming = false;
        if (endTag) {
          // An end tag must name the innermost open element: "<a><b></a>" gives null at "</a>".
          if (open.empty() || open.back() != tagName) return nullptr;
          open.pop_back();
        } else {
          open.push_back(tagName);
        }
      } else if (naming) {
        tagName.push_back(static_cast<char>(c));
      } else if (c == '"' || c == '\'') {
        quote = static_cast<char>(c);
      }
      // Tested apart from the chain above because one ">" can end both the name and the tag, as in
      // "<b>". For "<b/>" the slash ends the name and pushes "b", then ">" finds it in previous
      // and pops "b" again.
      if (quote == 0 && !naming && c == '>') {
        inTag = false;
        if (previous == '/' && !endTag) open.pop_back();
        if (open.empty()) {
          bytes += "\n";
          auto *data = new VKData(1, static_cast<int64_t>(bytes.size()), 0, 64, false);
          std::memcpy(data->bytes(), bytes.data(), bytes.size());
          return data;
        }
      }
      previous = static_cast<char>(c);
      continue;
    }
    if (c != '<') continue;
    // Markup in content: a comment, CDATA or instruction is copied whole;
    // a tag starts.
    const uint8_t next = peekChar();
    if (next == '!' || next == '?') {
      const char *terminator = next == '?' ? "?>" : nullptr;
      std::string rest;
      for (;;) {
        const uint8_t d = nextChar();
        if (d == 0 || !takeCaptured(1)) return nullptr;
        bytes.push_back(static_cast<char>(d));
        rest.push_back(static_cast<char>(d));
        // The first three characters after "<" choose the terminator: "!--" a comment, "![C" a
        // CDATA section, anything else beginning with "!" a plain ">".
        if (terminator == nullptr && rest.size() == 3) {
          terminator = rest == "!--" ? "-->" : rest == "![C" ? "]]>" : ">";
        }
        // The minimum length keeps an opening from serving as its own end: "-->" needs five
        // characters, so the four of "!-->" do not close the comment.
        if (terminator != nullptr && rest.size() >= 3 + std::strlen(terminator) - 1 &&
            rest.compare(rest.size() - std::strlen(terminator), std::string::npos, terminator) ==
                0) {
          break;
        }
      }
      continue;
    }
    inTag = true;
    endTag = next == '/';
    if (endTag) {
      // The slash is taken here so that tagName collects the bare name, ready to compare with the
      // open one.
      nextChar();
      if (!takeCaptured(1)) return nullptr;
      bytes.push_back('/');
    }
    tagName.clear();
    naming = true;
    previous = 0;
  }
}

}  // namespace vkReader
