#include "engine/pdf/content/objects/VKPDFFileSpecification.h"

#include <algorithm>
#include <vector>

#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFDictionaryWalk.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFReadPosition.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFTextString.h"
#include "engine/pdf/file/syntax/VKPDFValueReaders.h"
#include "engine/pdf/file/syntax/VKPDFWalkDictionary.h"

namespace {

// Specifications nested through /F deeper than this are not followed: a
// real file nests one dictionary at most.
constexpr int32_t kMaxNesting = 8;

// The names a dictionary gives, by the key that gave them.
struct Names {
  std::u16string unicode;   // /UF
  std::u16string bytes;     // /F
  std::u16string platform;  // the first of /Unix, /DOS, /Mac
  const std::u16string &best() const {
    if (!unicode.empty()) return unicode;
    return bytes.empty() ? platform : bytes;
  }
};

class SpecificationReader {
 public:
  explicit SpecificationReader(VKPDFContext *context) : context_(context) {}

  // The value at the reader: a string, a dictionary, a reference, or
  // anything else (skipped). The reference of a dictionary read at the top
  // goes into *ref.
  std::u16string readValue(int32_t depth, VKPDFObjectRef *ref) {
    VKPDFSkipWhiteSpace(context_, 1);
    if (VKPDFPeekChar(context_) == '(') {
      VKPDFReadTextString(context_, 0, 0);
      return decoded();
    }
    VKPDFNextToken(context_);
    if (VKPDFTokenIs(context_, "<<"))
      return depth < kMaxNesting ? readDictionary(depth, nullptr) : skipped();
    if (VKPDFTokenIs(context_, "<")) {
      VKPDFReadHexString(context_);
      return decoded();
    }
    if (VKPDFTokenIsNumber(context_)) return readFileSpecObject(depth, ref);
    if (VKPDFTokenIs(context_, "[")) VKPDFSkipArray(context_, 0);
    return {};
  }

 private:
  std::u16string decoded() const {
    VKUniStr1024 path = context_->token;
    VKPDFDecodeFileName(&path);
    return std::u16string(path.units, path.units + std::min<uint32_t>(path.count, 1024));
  }

  // Passes over what the token begins: a string, a dictionary, an array,
  // or, for a name in a key's place, the value after it.
  static void skipTokenValue(VKPDFContext *walking) {
    if (VKPDFTokenIs(walking, "(")) {
      VKPDFReadTextString(walking, 1, 0);
    } else if (VKPDFTokenIs(walking, "<<")) {
      VKPDFSkipDictionary(walking, 0);
    } else if (VKPDFTokenIs(walking, "<")) {
      VKPDFReadHexString(walking);
    } else if (VKPDFTokenIs(walking, "[")) {
      VKPDFSkipArray(walking, 0);
    } else if (walking->token.count > 0 && walking->token.units[0] == u'/') {
      VKPDFSkipValue(walking);
    }
  }

  std::u16string skipped() {
    VKPDFSkipDictionary(context_, 0);
    return {};
  }

  // A reference: the object it names is read as a value (a string or a
  // dictionary), and the reader goes back to just after the "R"
  // (VKPDFReadFileSpecObject).
  std::u16string readFileSpecObject(int32_t depth, VKPDFObjectRef *kept) {
    VKPDFObjectRef ref;
    VKPDFReadObjectRef(context_, &ref);
    ref.stream = nullptr;
    if (ref.number <= 0) return {};
    if (kept != nullptr) *kept = ref;
    if (depth >= kMaxNesting ||
        std::find(visiting_.begin(), visiting_.end(), ref.number) != visiting_.end())
      return {};
    const int64_t position = VKPDFTell(context_);
    visiting_.push_back(ref.number);
    std::u16string name;
    bool isDictionary = false;
    VKPDFVisitReference(context_, &ref, [&](VKPDFContext *visiting) {
      VKPDFSkipWhiteSpace(visiting, 1);
      const int32_t next = VKPDFPeekChar(visiting);
      if (next != '(' && next != '<') return;
      VKPDFNextToken(visiting);
      if (VKPDFTokenIs(visiting, "<<")) {
        isDictionary = true;
      } else if (VKPDFTokenIs(visiting, "(")) {
        VKPDFReadTextString(visiting, 1, 0);
        name = decoded();
      } else {
        VKPDFReadHexString(visiting);
        name = decoded();
      }
    });
    if (isDictionary) name = readDictionary(depth, &ref);
    visiting_.pop_back();
    VKPDFSeek(context_, position);
    return name;
  }

  // A file-specification dictionary, inline (ref null, after its "<<") or
  // the object ref names.
  std::u16string readDictionary(int32_t depth, VKPDFObjectRef *ref) {
    Names names;
    VKPDFWalkDictionary(context_, ref, [&](VKPDFContext *walking) {
      if (VKPDFTokenIs(walking, "/Filespec")) {
        // A key "/Filespec" whose value is "/F": the value after that is
        // read as /F.
        VKPDFNextToken(walking);
        if (!VKPDFTokenIs(walking, "/F")) {
          skipTokenValue(walking);
          return true;
        }
      }
      if (VKPDFTokenIs(walking, "/UF") || VKPDFTokenIs(walking, "/F")) {
        std::u16string &slot = VKPDFTokenIs(walking, "/UF") ? names.unicode : names.bytes;
        std::u16string name = readValue(depth + 1, nullptr);
        if (slot.empty()) slot = std::move(name);
      } else if (VKPDFTokenIs(walking, "/Unix") || VKPDFTokenIs(walking, "/DOS") ||
                 VKPDFTokenIs(walking, "/Mac")) {
        VKPDFSkipWhiteSpace(walking, 1);
        const int32_t next = VKPDFPeekChar(walking);
        if (next == '(' || next == '<') {
          std::u16string name = readValue(kMaxNesting, nullptr);
          if (names.platform.empty()) names.platform = std::move(name);
        } else {
          VKPDFSkipValue(walking);
        }
      } else {
        VKPDFSkipValue(walking);
      }
      return true;
    });
    return names.best();
  }

  VKPDFContext *context_;
  std::vector<int32_t> visiting_;  // object numbers being read, outermost first
};

}  // namespace

VKPDFFileSpecification VKPDFReadFileSpec(VKPDFContext *context) {
  VKPDFFileSpecification specification;
  if (context == nullptr) return specification;
  specification.name = SpecificationReader(context).readValue(0, &specification.objectRef);
  return specification;
}
