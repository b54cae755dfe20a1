#include "engine/pdf/content/interpreter/VKPDFInterpreter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKNumberParse.h"
#include "engine/pdf/content/VKPDFContentState.h"
#include "engine/pdf/content/graphics_state/VKPDFPageReading.h"
#include "engine/pdf/content/interpreter/VKPDFColourOperators.h"
#include "engine/pdf/content/interpreter/VKPDFInterpreterInternal.h"
#include "engine/pdf/content/interpreter/VKPDFOperators.h"
#include "engine/pdf/content/interpreter/VKPDFTextOperators.h"
#include "engine/pdf/content/text/VKPDFGlyphAnalysis.h"
#include "engine/pdf/file/document/VKPDFContext.h"
#include "engine/pdf/file/syntax/VKPDFLexer.h"
#include "engine/pdf/file/syntax/VKPDFSkippers.h"
#include "engine/pdf/file/syntax/VKPDFStream.h"

namespace {

// The units of a number token: the digits, '.', ',' and '-', all below 64,
// as bits of one word (tested for every unit of most tokens).
constexpr uint64_t kNumberUnits = 0x3FFull << '0' | 1ull << '.' | 1ull << ',' | 1ull << '-';

bool isNumberUnit(char16_t unit) { return unit < 64 && ((kNumberUnits >> unit) & 1) != 0; }

bool tokenStartsWith(const VKPDFContext *context, char16_t unit) {
  return context->token.count > 0 && context->token.units[0] == unit;
}

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
// The most digits of a plain decimal: its digits make an exact double.
constexpr uint32_t kMostPlainDigits = 15;

// When the token is a number (VKPDFTokenIsOperand), puts it into the next
// operand slot and answers true. A leading "+" is dropped (PDF numbers may
// carry a sign of either kind, and "+1" taken for an operator would lose the
// operands before it) and a token longer than a slot is cut; with every slot
// taken the number is dropped. Checked in one pass, as most tokens of a
// content stream are numbers, which also reads the value of a plain decimal
// ("-12.5", ".5", "3.") of at most 15 digits: its digits as an integer
// divided by a power of ten, both exact doubles, the division VKParseDouble
// makes for such a text, so the value is the same. Only the text of any
// other number is copied into the slot, where VKPDFOperandReal reads it with
// VKParseDouble; a plain number's slot holds its value alone.
bool pushIfOperand(VKPDFContext *context) {
  const VKUniStr1024 &token = context->token;
  const uint32_t start = token.count > 0 && token.units[0] == '+' ? 1 : 0;
  if (token.count <= start) return false;
  VKPDFInterpreterState &state = context->content->interpreter;
  const int32_t next = state.operandCount < 0 ? 0 : state.operandCount;
  if (next >= kVKPDFOperandSlotCount) {
    if (!VKPDFTokenIsOperand(context)) return false;
    state.operandCount = next;
    return true;
  }
  VKPDFOperand &slot = state.operands[next];
  const uint32_t length = token.count - start;
  const uint32_t kept = std::min(length, static_cast<uint32_t>(kVKPDFOperandMaxLength));
  const char16_t *units = token.units + start;
  // The plain decimal first, as most numbers are: an optional "-", digits,
  // an optional "." and digits, filling the kept units.
  uint32_t index = units[0] == '-' ? 1 : 0;
  uint64_t digits = 0;
  const auto takeDigits = [&] {
    const uint32_t first = index;
    for (; index < kept; ++index) {
      const uint32_t digit = static_cast<uint32_t>(units[index]) - '0';
      if (digit >= 10) break;
      digits = digits * 10 + digit;
    }
    return index - first;
  };
  const uint32_t wholeDigits = takeDigits();
  const bool point = index < kept && units[index] == '.';
  uint32_t fractionDigits = 0;
  if (point) {
    ++index;
    fractionDigits = takeDigits();
  }
  const uint32_t digitCount = wholeDigits + fractionDigits;
  const bool plain = index == kept;
  // The units taken so far are a number's; the rest must be too.
  for (uint32_t at = index; at < length; ++at) {
    if (!isNumberUnit(units[at])) return false;
  }
  slot.count = kept;
  slot.plain = plain && digitCount > 0 && digitCount <= kMostPlainDigits;
  if (slot.plain) {
    const double magnitude = static_cast<double>(digits) / kPowersOfTen[fractionDigits];
    slot.value = units[0] == '-' ? -magnitude : magnitude;
  } else {
    std::memcpy(slot.units, units, kept * sizeof(char16_t));
    slot.units[kept] = 0;
  }
  state.operandCount = next + 1;
  return true;
}

// Copies a record's text: its count and units with the 0 after them. The
// rest of the 2 KB record is never read, and names and TJ strings are many.
void copyTokenText(VKUniStr1024 *to, const VKUniStr1024 &from) {
  constexpr uint32_t kCapacity = sizeof from.units / sizeof from.units[0];
  const uint32_t units = from.count < kCapacity ? from.count + 1 : kCapacity;
  std::memcpy(to->units, from.units, units * sizeof(char16_t));
  to->count = from.count;
}

void setLastName(VKPDFContext *context) {
  VKPDFInterpreterState &state = context->content->interpreter;
  copyTokenText(&state.previousName, state.lastName);
  const uint32_t count = context->token.count > 0 ? context->token.count - 1 : 0;
  VKUniStrSetChars(&state.lastName, context->token.units + 1, count);
}

int32_t handleName(VKPDFContext *context, VKPDFPage *page) {
  // The glyph analysis takes a name as the last name only: marked content,
  // inline state keys and rectangles are the page loop's.
  if (context->content->glyphAnalysis.analysisPass != 0) {
    setLastName(context);
    context->content->interpreter.operandCount = 0;
    return kVKPDFTokenDone;
  }
  const int32_t marked = VKPDFHandleMarkedContentName(context, page);
  if (marked >= 0) return marked;
  if (VKPDFHandleInlineStateKey(context, page)) return kVKPDFTokenDone;
  if (VKPDFHandleRectName(context, page)) return kVKPDFTokenDone;
  // A plain name operand: numbers before it still count (c1 ... cn /P scn).
  setLastName(context);
  return kVKPDFTokenDone;
}

// The token is exactly the two units given (second 0: the one unit).
bool tokenIsShort(const VKPDFContext *context, char16_t first, char16_t second) {
  const VKUniStr1024 &token = context->token;
  return second == 0 ? token.count == 1 && token.units[0] == first
                     : token.count == 2 && token.units[0] == first && token.units[1] == second;
}

void appendPendingDash(VKPDFInterpreterState &state, double value) {
  if (state.pendingDashCount < 0) state.pendingDashCount = 0;
  if (state.pendingDashCount < kVKPDFMaxDashEntries)
    state.pendingDash[state.pendingDashCount++] = value;
}

// The array scan: one parser for TJ arrays and dash arrays,
// since the operator comes after the array. The numbers are collected as
// pending dash entries that only d takes into the graphics state: cleared in
// the state itself, every TJ array would undo the dash pattern in force and
// the next stroke would be drawn solid.
int32_t scanArray(VKPDFContext *context, VKPDFPage *page) {
  VKPDFInterpreterState &state = context->content->interpreter;
  state.operandCount = 0;
  VKReleaseAndNull(&page->reading->currentObject.characters);
  VKUniStr1024 pending;
  VKUniStrClear(&pending);
  state.pendingDashCount = 0;
  int32_t result = kVKPDFTokenDone;
  while (VKPDFAtEnd(context) == 0 && context->errorCode == 0) {
    VKPDFNextToken(context);
    if (context->token.count == 0) continue;
    if (pushIfOperand(context)) {
      const double adjustment = VKPDFOperandReal(context, 0);
      state.operandCount = 0;
      VKPDFShowTextString(context, page, &pending, adjustment);
      if (pending.count == 0) {
        appendPendingDash(state, adjustment);
      } else {
        state.pendingDashCount = 0;
      }
      VKUniStrClear(&pending);
      continue;
    }
    if (pending.count > 0) {
      VKPDFShowTextString(context, page, &pending, 0);
      state.pendingDashCount = 0;
      VKUniStrClear(&pending);
    }
    // Told apart by their units: this runs for every string of a TJ array.
    if (tokenIsShort(context, ']', 0)) break;
    if (context->token.units[0] == 'e' &&
        (VKPDFTokenIs(context, "endstream") || VKPDFTokenIs(context, "endobj"))) {
      result = kVKPDFTokenStop;
      break;
    }
    if (VKPDFTokenIsComment(context)) {
      VKPDFSkipComment(context);
      continue;
    }
    if (tokenIsShort(context, '(', 0) || tokenIsShort(context, '<', 0)) {
      VKPDFReadStringToken(context, page);
      copyTokenText(&pending, context->token);
      continue;
    }
    // A number glued to other characters ("-250abc"): the rest is shown
    // with the number as its adjustment.
    const VKUniStr1024 &token = context->token;
    uint32_t split = 0;
    while (split < token.count && isNumberUnit(token.units[split])) ++split;
    if (split > 0 && split < token.count && isNumberUnit(token.units[0])) {
      VKUniStr1024 number;
      VKUniStrSetChars(&number, token.units, split);
      VKUniStr1024 rest;
      VKUniStrSetChars(&rest, token.units + split, token.count - split);
      VKPDFShowTextString(context, page, &rest, VKUniStrToDouble(&number));
      state.pendingDashCount = 0;
      if (VKPDFPeekChar(context) == ')') VKPDFNextChar(context);
    }
  }
  state.operandCount = 0;
  return result;
}

// True once the page has run more operators than its limit allows; the
// first time, the document is told.
bool operatorLimitReached(VKPDFContext *context) {
  VKPDFInterpreterState &state = context->content->interpreter;
  if (state.operatorCount <= context->limits.operatorsPerPage) return false;
  if ((state.limitsReported & kVKPDFOperatorLimitReported) == 0) {
    state.limitsReported |= kVKPDFOperatorLimitReported;
    VKPDFReportLimitReached(context, "operators per page");
  }
  return true;
}

// An operator and whether the glyph analysis runs it.
struct OperatorEntry {
  const VKPDFOperator *handler;
  bool textScan;
};

const OperatorEntry *findOperator(const VKUniStr1024 *token);
void passDroppedOperations(VKPDFContext *context);

bool analysing(const VKPDFContext *context) {
  return context->content->glyphAnalysis.analysisPass != 0;
}

void runOperator(VKPDFContext *context, VKPDFPage *page, int32_t nested) {
  ++context->content->interpreter.operatorCount;
  if (operatorLimitReached(context)) return;
  const OperatorEntry *found = findOperator(&context->token);
  const VKPDFOperator *entry = found != nullptr ? found->handler : nullptr;
  // The glyph analysis interprets text only.
  if (entry != nullptr && analysing(context) && !found->textScan) entry = nullptr;
  // An operator short of its operands is dropped: run, it would read the
  // numbers an earlier operator left in the slots and draw with them.
  if (entry != nullptr && context->content->interpreter.operandCount >= entry->operandCount) {
    entry->handler(context, page, nested);
  }
  context->content->interpreter.operandCount = 0;
  if (entry == nullptr && analysing(context)) passDroppedOperations(context);
}

int32_t handleToken(VKPDFContext *context, VKPDFPage *page, int32_t nested) {
  if (context->token.count == 0) return kVKPDFTokenDone;
  // Sorted by the first unit: this runs for every token of every page.
  switch (context->token.units[0]) {
    case '%':
      VKPDFSkipComment(context);
      return kVKPDFTokenDone;
    case 'e':
      if (VKPDFTokenIs(context, "endobj") || VKPDFTokenIs(context, "endstream"))
        return kVKPDFTokenStop;
      break;
    case '<':
      if (tokenIsShort(context, '<', '<')) {
        VKPDFSkipDictionary(context, 0);
        return kVKPDFTokenDone;
      }
      break;
    case '>':
      if (tokenIsShort(context, '>', '>')) return kVKPDFTokenDone;
      break;
    case '[':
      if (tokenIsShort(context, '[', 0)) return scanArray(context, page);
      break;
    default:
      break;
  }
  if (pushIfOperand(context)) {
    // Tried once for an operation, at its first number.
    if (analysing(context) && context->content->interpreter.operandCount == 1)
      passDroppedOperations(context);
    return kVKPDFTokenDone;
  }
  if (tokenStartsWith(context, '/')) return handleName(context, page);
  if (tokenIsShort(context, '(', 0) || tokenIsShort(context, '<', 0)) {
    // Shown at once, before its operator; the numbers before it stay the
    // operands of that operator (aw ac string ").
    VKPDFReadStringToken(context, page);
    VKUniStr1024 text;
    VKUniStrCopy(&text, &context->token);
    VKPDFShowTextString(context, page, &text, 0);
    return kVKPDFTokenDone;
  }
  runOperator(context, page, nested);
  return kVKPDFTokenDone;
}

}  // namespace

bool VKPDFTokenIsOperand(const VKPDFContext *context) {
  const VKUniStr1024 &token = context->token;
  uint32_t start = 0;
  if (token.count > 0 && token.units[0] == '+') start = 1;
  if (token.count <= start) return false;
  for (uint32_t index = start; index < token.count; ++index) {
    if (!isNumberUnit(token.units[index])) return false;
  }
  return true;
}

void VKPDFInterpretContent(VKPDFContext *context, VKPDFPage *page, int32_t nested) {
  if (context == nullptr || page == nullptr) return;
  while (VKPDFAtEnd(context) == 0 && context->errorCode == 0) {
    VKPDFNextToken(context);
    int32_t result = handleToken(context, page, nested);
    while (result == kVKPDFTokenRedispatch && context->errorCode == 0)
      result = handleToken(context, page, nested);
    if (result == kVKPDFTokenStop || operatorLimitReached(context)) break;
  }
  // The outer operator has finished with its operands by the time an inner
  // run returns.
  context->content->interpreter.operandCount = 0;
}

double VKPDFOperandReal(const VKPDFContext *context, int32_t index) {
  const VKPDFInterpreterState &state = context->content->interpreter;
  if (index < 0 || index >= state.operandCount || index >= kVKPDFOperandSlotCount) return 0;
  const VKPDFOperand &slot = state.operands[index];
  if (slot.plain) return slot.value;
  char text[kVKPDFOperandMaxLength + 2];
  uint32_t count = slot.count > static_cast<uint32_t>(kVKPDFOperandMaxLength)
                       ? kVKPDFOperandMaxLength
                       : slot.count;
  for (uint32_t unit = 0; unit < count; ++unit)
    text[unit] = static_cast<char>(slot.units[unit] & 0xFF);
  text[count] = 0;
  const double value = VKParseDouble(text);
  return std::isfinite(value) ? value : 0;
}

int32_t VKPDFOperandInteger(const VKPDFContext *context, int32_t index) {
  const double value = std::trunc(VKPDFOperandReal(context, index));
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t VKPDFOperandCount(const VKPDFContext *context) {
  return context->content->interpreter.operandCount;
}

const VKUniStr1024 *VKPDFLastName(const VKPDFContext *context) {
  return &context->content->interpreter.lastName;
}

void VKPDFLastNameUTF8(const VKPDFContext *context, char *destination) {
  VKUniStrToUTF8(&context->content->interpreter.lastName, destination);
}

void VKPDFClearLastName(VKPDFContext *context) {
  VKUniStrClear(&context->content->interpreter.lastName);
}

void VKPDFClearOperands(VKPDFContext *context) { context->content->interpreter.operandCount = 0; }

namespace {

// An operator name of up to three ASCII characters packed into one number,
// first character highest; 0 for any other name.
uint32_t packedOperatorName(const char *name) {
  uint32_t key = 0;
  uint32_t length = 0;
  for (; name[length] != 0; ++length) {
    const auto unit = static_cast<unsigned char>(name[length]);
    if (length == 3 || unit > 0x7F) return 0;
    key = (key << 8) | unit;
  }
  return key;
}

// Every family's entries by packed name, sorted; the first family that
// names an operator keeps it. Names of one or two units, nearly every
// operator a page runs, are also found by their units in a table.
struct OperatorIndex {
  std::vector<std::pair<uint32_t, OperatorEntry>> entries;
  // By first unit (0 for a one-unit name) and last unit: the entry's
  // position, kNoEntry for none.
  static constexpr uint8_t kNoEntry = 0xFF;
  static constexpr uint32_t kShortKeys = 128 * 128;
  std::array<uint8_t, kShortKeys> shortEntries{};

  // The table position of a packed name of one or two ASCII units; beyond
  // the table for a longer one.
  static uint32_t shortPosition(uint32_t key) { return (key >> 8) * 128 + (key & 0xFF); }

  OperatorIndex() {
    const VKPDFOperatorFamily families[] = {
        VKPDFGraphicsStateOperators(), VKPDFPathOperators(),    VKPDFColourOperators(),
        VKPDFTextOperators(),          VKPDFXObjectOperators(), VKPDFInlineImageOperators(),
        VKPDFMarkedContentOperators()};
    for (const VKPDFOperatorFamily &family : families) {
      for (int32_t index = 0; index < family.count; ++index) {
        const VKPDFOperator &entry = family.operators[index];
        const uint32_t key = packedOperatorName(entry.name);
        if (key != 0) entries.push_back({key, {&entry, VKPDFIsTextScanOperator(entry.name)}});
      }
    }
    // Sorted by name with the families' order kept among equal names, then
    // only the first of each name stays.
    const auto byKey = [](const auto &a, const auto &b) { return a.first < b.first; };
    std::stable_sort(entries.begin(), entries.end(), byKey);
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const auto &a, const auto &b) { return a.first == b.first; }),
                  entries.end());
    shortEntries.fill(kNoEntry);
    for (size_t position = 0; position < entries.size() && position < kNoEntry; ++position) {
      const uint32_t key = entries[position].first;
      if (key < 0x8000 && (key & 0xFF) < 0x80)
        shortEntries[shortPosition(key)] = static_cast<uint8_t>(position);
    }
  }

  const OperatorEntry *find(uint32_t key) const {
    // The names findOperator packs hold units below 0x80 only.
    if (key < 0x8000 && (key & 0xFF) < 0x80 && entries.size() < kNoEntry) {
      const uint8_t position = shortEntries[shortPosition(key)];
      return position != kNoEntry ? &entries[position].second : nullptr;
    }
    const auto found = std::lower_bound(entries.begin(), entries.end(), key,
                                        [](const std::pair<uint32_t, OperatorEntry> &entry,
                                           uint32_t wanted) { return entry.first < wanted; });
    return found != entries.end() && found->first == key ? &found->second : nullptr;
  }
};

const OperatorIndex &operatorIndex() {
  static const OperatorIndex index;
  return index;
}

const OperatorEntry *findOperator(const VKUniStr1024 *token) {
  if (token->count == 0 || token->count > 3) return nullptr;
  const OperatorIndex &index = operatorIndex();
  uint32_t key = 0;
  for (uint32_t unit = 0; unit < token->count; ++unit) {
    // A NUL unit ends the name as it would a C string.
    if (token->units[unit] > 0x7F) return nullptr;
    if (token->units[unit] == 0) break;
    key = (key << 8) | token->units[unit];
  }
  return key == 0 ? nullptr : index.find(key);
}

// The bytes of a content stream as passDroppedOperations tells them apart:
// the white space the lexer skips, the delimiters that end a token without
// being part of it, the number units, '+' (a number's sign, else part of a
// name), and the letters, '*' and the quotes of operator names. Any other
// byte ends the passing.
enum class PassedByte : uint8_t { other, separator, delimiter, numberUnit, plus, nameUnit };

struct PassedBytes {
  PassedByte kinds[256] = {};
  constexpr PassedBytes() {
    for (int byte = 0; byte < 256; ++byte) {
      PassedByte kind = PassedByte::other;
      if (byte == ' ' || byte == '\n' || byte == '\r' || byte == '\t') {
        kind = PassedByte::separator;
      } else if (byte == '(' || byte == ')' || byte == '/' || byte == '<' || byte == '>' ||
                 byte == '[' || byte == ']' || byte == '{' || byte == '}') {
        kind = PassedByte::delimiter;
      } else if (byte < 64 && ((kNumberUnits >> byte) & 1) != 0) {
        kind = PassedByte::numberUnit;
      } else if (byte == '+') {
        kind = PassedByte::plus;
      } else if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte == '*' ||
                 byte == '\'' || byte == '"') {
        kind = PassedByte::nameUnit;
      }
      kinds[byte] = kind;
    }
  }
};
constexpr PassedBytes kPassedBytes;

// The glyph analysis runs the text operators only. The operations that
// follow in the lexer's window and that it would drop (numbers and one
// known operator it does not run: paths, colours, marked content ...) are
// passed over in the window's bytes, without making tokens of them, each
// left as the interpreter leaves it: the operator counted towards the
// page's limit and no operands. The passing stops short of anything else (a
// name, a string, an array, a comment, an operator the analysis runs, a
// token that may run on past the window's last byte), which the interpreter
// reads as before; an operation not passed whole is not passed at all.
void passDroppedOperations(VKPDFContext *context) {
  const VKPDFStream *stream = context->currentStream;
  if (stream != nullptr && (stream->flags & kVKPDFStreamEndOfData) != 0) return;
  // Reading the window's last byte refills it: the bytes stop short of it.
  const int64_t end = context->windowCount - 1;
  const uint8_t *window = context->window;
  const PassedByte *kinds = kPassedBytes.kinds;
  VKPDFInterpreterState &state = context->content->interpreter;
  int64_t position = context->windowPosition;
  while (position < end) {
    while (position < end && kinds[window[position]] == PassedByte::separator) ++position;
    const int64_t start = position;
    // A number as pushIfOperand takes one: an optional leading '+', then
    // number units only.
    if (position < end && window[position] == '+') ++position;
    const int64_t units = position;
    bool number = true;
    for (; position < end; ++position) {
      const PassedByte kind = kinds[window[position]];
      if (kind == PassedByte::numberUnit) continue;
      if (kind != PassedByte::plus && kind != PassedByte::nameUnit) break;
      number = false;
    }
    const int64_t length = position - start;
    if (length == 0 || position >= end) return;
    const PassedByte after = kinds[window[position]];
    if (after != PassedByte::separator && after != PassedByte::delimiter) return;
    if (number && position > units) {
      if (after == PassedByte::delimiter) return;
      continue;
    }
    if (length > 3) return;
    uint32_t key = 0;
    for (int64_t at = start; at < position; ++at) key = (key << 8) | window[at];
    const OperatorEntry *entry = operatorIndex().find(key);
    if (entry == nullptr || entry->textScan) return;
    // The operation is passed: as runOperator leaves a dropped operator.
    context->windowPosition = position;
    ++state.operatorCount;
    state.operandCount = 0;
    if (operatorLimitReached(context) || after == PassedByte::delimiter) return;
  }
}

}  // namespace

const VKPDFOperator *VKPDFFindOperator(const VKUniStr1024 *token) {
  const OperatorEntry *entry = findOperator(token);
  return entry != nullptr ? entry->handler : nullptr;
}
