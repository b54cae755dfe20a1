/*
 * Compiles tokenised PDF calculator functions into a flat list of ops and runs them on a typed
 * stack machine. VKPDFCompileCalculatorProgram drives the recursive Compiler, which turns if and
 * ifelse into relative jumps, and stores the ops in a VKData. VKPDFRunCalculatorProgram pushes the
 * inputs on a fresh Machine, runs the ops and copies out what is left on the stack.
 * VKPDFEvaluateCalculatorFunction does this for the program of a colour space and picks the
 * meaning of the result from the number of values left. Nothing carries over between runs except
 * the Lab values stored in the space.
 */
#include "engine/pdf/content/colour/VKPDFCalculatorFunction.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <numbers>

#include "engine/fonts_colours/colours/VKColorConversions.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/colour/VKPDFColorSpace.h"

namespace {

// The first three codes have no operator name: numbers compile to kPush, and conditionals to the
// two jumps. A new operator needs an entry in kOperators and a case in the Machine, because a code
// nobody handles ends in stackOperator and fails the run.
enum Code : int32_t {
  kPush,
  kJumpUnlessTrue,  // pops a boolean
  kJump,
  kAbs,
  kAdd,
  kAtan,
  kCeiling,
  kCos,
  kCvi,
  kCvr,
  kDiv,
  kExp,
  kFloor,
  kIdiv,
  kLn,
  kLog,
  kMod,
  kMul,
  kNeg,
  kRound,
  kSin,
  kSqrt,
  kSub,
  kTruncate,
  kAnd,
  kBitshift,
  kEq,
  kFalse,
  kGe,
  kGt,
  kLe,
  kLt,
  kNe,
  kNot,
  kOr,
  kTrue,
  kXor,
  kCopy,
  kDup,
  kExch,
  kIndex,
  kPop,
  kRoll
};

struct OperatorName {
  const char *name;
  Code code;
};

// Searched from start to end for each token that is not a number. The words if and ifelse are left
// out on purpose of the lookup: conditional consumes them, so one that does not follow a block
// makes the compilation fail.
constexpr OperatorName kOperators[] = {{"abs", kAbs},
                                       {"add", kAdd},
                                       {"atan", kAtan},
                                       {"ceiling", kCeiling},
                                       {"cos", kCos},
                                       {"cvi", kCvi},
                                       {"cvr", kCvr},
                                       {"div", kDiv},
                                       {"exp", kExp},
                                       {"floor", kFloor},
                                       {"idiv", kIdiv},
                                       {"ln", kLn},
                                       {"log", kLog},
                                       {"mod", kMod},
                                       {"mul", kMul},
                                       {"neg", kNeg},
                                       {"round", kRound},
                                       {"sin", kSin},
                                       {"sqrt", kSqrt},
                                       {"sub", kSub},
                                       {"truncate", kTruncate},
                                       {"and", kAnd},
                                       {"bitshift", kBitshift},
                                       {"eq", kEq},
                                       {"false", kFalse},
                                       {"ge", kGe},
                                       {"gt", kGt},
                                       {"le", kLe},
                                       {"lt", kLt},
                                       {"ne", kNe},
                                       {"not", kNot},
                                       {"or", kOr},
                                       {"true", kTrue},
                                       {"xor", kXor},
                                       {"copy", kCopy},
                                       {"dup", kDup},
                                       {"exch", kExch},
                                       {"index", kIndex},
                                       {"pop", kPop},
                                       {"roll", kRoll}};

// A number token: an optional sign, digits with at most one point, an
// optional exponent. Radix numbers are not part of calculator programs.
bool parseNumber(const std::string &token, double *value, bool *isInteger) {
  if (token.empty()) return false;
  const char *text = token.c_str();
  size_t index = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  bool digits = false;
  bool point = false;
  for (; index < token.size(); ++index) {
    const char character = text[index];
    if (character >= '0' && character <= '9') {
      digits = true;
    } else if (character == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // A lone sign or point, such as "-" or ".", is not a number.
  if (!digits) return false;
  bool exponent = false;
  if (index < token.size() && (text[index] == 'e' || text[index] == 'E')) {
    exponent = true;
    ++index;
    if (index < token.size() && (text[index] == '+' || text[index] == '-')) ++index;
    const size_t firstDigit = index;
    while (index < token.size() && text[index] >= '0' && text[index] <= '9') ++index;
    // An exponent mark needs at least one digit after it, so "1e" and "1e+" are refused.
    if (index == firstDigit) return false;
  }
  // Leftover characters spoil the whole token: "1.2.3" stops at its second point and is refused.
  if (index != token.size()) return false;
  *value = strtod(text, nullptr);
  *isInteger = !point && !exponent && std::fabs(*value) <= std::numeric_limits<int32_t>::max();
  return true;
}

// Recursive descent over the tokens: block and conditional call each other and share position_, so
// each must leave it just past what it consumed. On failure the position and the partly filled ops
// mean nothing, and the whole compilation is given up.
class Compiler {
 public:
  explicit Compiler(const std::vector<std::string> &tokens) : tokens_(tokens) {}

  // Compiles the block whose "{" is at position_ into ops; false when it is
  // malformed.
  bool block(std::vector<VKPDFCalculatorOp> *ops, int32_t depth) {
    // The depth limit bounds the recursion, so deeply nested braces fail here and cannot exhaust
    // the call stack.
    if (depth > kVKPDFCalculatorMaxNesting || position_ >= tokens_.size() ||
        tokens_[position_] != "{") {
      return false;
    }
    ++position_;
    while (position_ < tokens_.size()) {
      const std::string &token = tokens_[position_];
      if (token == "}") {
        ++position_;
        return true;
      }
      if (token == "{") {
        // Conditional starts at this same "{" and moves past the closing if or ifelse, so the
        // position is not advanced again here.
        if (!conditional(ops, depth)) return false;
        continue;
      }
      VKPDFCalculatorOp op = {};
      bool isInteger = false;
      if (parseNumber(token, &op.value, &isInteger)) {
        op.code = kPush;
        // "3" is an integer, while "3.0", "3e0" and "3000000000" are reals. The difference matters
        // later, because idiv, index and other operators refuse reals.
        op.isInteger = isInteger ? 1 : 0;
      } else if (!operatorCode(token, &op.code)) {
        return false;
      }
      ops->push_back(op);
      ++position_;
    }
    // The tokens ran out before the closing "}".
    return false;
  }

 private:
  // "{ a } if" or "{ a } { b } ifelse" at position_.
  bool conditional(std::vector<VKPDFCalculatorOp> *ops, int32_t depth) {
    // Each branch is compiled into its own list first, because the jump placed before it needs its
    // length. Jumps are relative, so a nested list stays valid when it is copied into its parent.
    std::vector<VKPDFCalculatorOp> first;
    std::vector<VKPDFCalculatorOp> second;
    if (!block(&first, depth + 1)) return false;
    const bool twoBlocks = position_ < tokens_.size() && tokens_[position_] == "{";
    if (twoBlocks && !block(&second, depth + 1)) return false;
    if (position_ >= tokens_.size() || tokens_[position_] != (twoBlocks ? "ifelse" : "if"))
      return false;
    ++position_;
    VKPDFCalculatorOp test = {};
    test.code = kJumpUnlessTrue;
    // The extra 1 steps over the kJump that closes the first branch. For "{ pop 1 } { pop 0 }
    // ifelse" the test jumps 3, past pop, push and kJump, to the second branch; the kJump then
    // skips the 2 ops of that branch when the first one ran.
    test.jump = static_cast<int32_t>(first.size()) + (twoBlocks ? 1 : 0);
    ops->push_back(test);
    ops->insert(ops->end(), first.begin(), first.end());
    if (twoBlocks) {
      VKPDFCalculatorOp skip = {};
      skip.code = kJump;
      skip.jump = static_cast<int32_t>(second.size());
      ops->push_back(skip);
      ops->insert(ops->end(), second.begin(), second.end());
    }
    return true;
  }

  static bool operatorCode(const std::string &token, int32_t *code) {
    for (const OperatorName &entry : kOperators) {
      if (token == entry.name) {
        *code = entry.code;
        return true;
      }
    }
    return false;
  }

  // A reference, so the tokens must outlive the compiler.
  const std::vector<std::string> &tokens_;
  size_t position_ = 0;
};

// The kind decides which operators accept a value: arithmetic refuses booleans, and idiv, mod,
// bitshift and the count operands want integers.
enum Kind : uint8_t { kReal, kInteger, kBoolean };

// A double holds a value of any kind. It represents each 32-bit integer exactly, and booleans are
// stored as 1 and 0.
struct Value {
  double number;
  Kind kind;
};

// A stack machine for one run. Each step checks its operands before it reads them, and the first
// failure ends the program, so the stack is not restored after a failed operator.
class Machine {
 public:
  // Runs the ops; false when an operation failed.
  bool run(const VKPDFCalculatorOp *ops, int64_t count) {
    for (int64_t index = 0; index < count; ++index) {
      const VKPDFCalculatorOp &op = ops[index];
      if (op.code == kJumpUnlessTrue) {
        // Only a boolean can be tested; a number on top fails, even 0 or 1.
        if (depth_ < 1 || stack_[depth_ - 1].kind != kBoolean) return false;
        const bool condition = stack_[--depth_].number != 0;
        // The loop's own increment is added to the jump. With the test at index 2 and a jump of 3,
        // index becomes 5 and the next op run is 6.
        if (!condition) index += op.jump;
      } else if (op.code == kJump) {
        index += op.jump;
      } else if (!VKPDFCalcExecuteOperator(op)) {
        return false;
      }
    }
    return true;
  }

  bool push(double number, Kind kind) {
    // The bound also covers the inputs and dup, which go through here; copy writes to the stack
    // directly and makes its own check.
    if (depth_ >= kVKPDFCalculatorStackSize) return false;
    stack_[depth_++] = {number, kind};
    return true;
  }

  int32_t depth() const { return depth_; }
  const Value &at(int32_t index) const { return stack_[index]; }

 private:
  // Executes one operator: false ends the program (a bad operand, too few
  // values, or a full stack).
  bool VKPDFCalcExecuteOperator(const VKPDFCalculatorOp &op) {
    // Operators are grouped by how many operands they take, so that unary and binary can check the
    // depth once for their whole group.
    switch (op.code) {
      case kPush:
        return push(op.value, op.isInteger != 0 ? kInteger : kReal);
      case kTrue:
        return push(1, kBoolean);
      case kFalse:
        return push(0, kBoolean);
      case kAbs:
      case kNeg:
      case kCeiling:
      case kFloor:
      case kRound:
      case kTruncate:
      case kCvi:
      case kCvr:
      case kSqrt:
      case kSin:
      case kCos:
      case kLn:
      case kLog:
      case kNot:
        return unary(op.code);
      case kAdd:
      case kSub:
      case kMul:
      case kDiv:
      case kIdiv:
      case kMod:
      case kAtan:
      case kExp:
      case kAnd:
      case kOr:
      case kXor:
      case kBitshift:
      case kEq:
      case kNe:
      case kGt:
      case kGe:
      case kLt:
      case kLe:
        return binary(op.code);
      default:
        return stackOperator(op.code);
    }
  }

  static bool numeric(const Value &value) { return value.kind != kBoolean; }

  // Integer results that leave the 32-bit range become reals.
  static Value integerOrReal(double number) {
    // The range is symmetric, so -2147483648 becomes a real although it fits in an int32_t.
    if (std::fabs(number) <= std::numeric_limits<int32_t>::max()) return {number, kInteger};
    return {number, kReal};
  }

  bool unary(int32_t code) {
    if (depth_ < 1) return false;
    // Works on the top value in place, so the depth stays the same.
    Value &top = stack_[depth_ - 1];
    // Handled before the numeric check because not also takes booleans. On integers it flips the
    // bits, so 5 gives -6; reals are refused.
    if (code == kNot) {
      if (top.kind == kBoolean) {
        top.number = top.number != 0 ? 0 : 1;
      } else if (top.kind == kInteger) {
        top.number = ~static_cast<int32_t>(top.number);
      } else {
        return false;
      }
      return true;
    }
    if (!numeric(top)) return false;
    const double x = top.number;
    switch (code) {
      case kAbs:
        top.number = std::fabs(x);
        // Negating or taking the absolute value of -2147483648, which not and bitshift can
        // produce, leaves the integer range, so the kind has to be worked out again.
        if (top.kind == kInteger) top = integerOrReal(top.number);
        return true;
      case kNeg:
        top.number = -x;
        if (top.kind == kInteger) top = integerOrReal(top.number);
        return true;
      case kCeiling:
        // Ceiling, floor, round and truncate change only the number: a real stays a real, and 2.5
        // ceiling gives the real 3. A program needs cvi to get an integer.
        top.number = std::ceil(x);
        return true;
      case kFloor:
        top.number = std::floor(x);
        return true;
      case kRound:
        // Halves go up: 2.5 gives 3 and -2.5 gives -2.
        top.number = std::floor(x + 0.5);
        return true;
      case kTruncate:
        top.number = std::trunc(x);
        return true;
      case kCvi:
        // NaN, infinities and values beyond the 32-bit range must fail here, because later
        // operators cast integers to int32_t without a check.
        if (!std::isfinite(x) || std::fabs(std::trunc(x)) > std::numeric_limits<int32_t>::max())
          return false;
        top = {std::trunc(x), kInteger};
        return true;
      case kCvr:
        top.kind = kReal;
        return true;
      case kSqrt:
        if (x < 0) return false;
        top = {std::sqrt(x), kReal};
        return true;
      case kSin:
        // Angles are in degrees, so they are converted for the C++ functions; 90 gives 1.
        top = {std::sin(x * std::numbers::pi / 180), kReal};
        return true;
      case kCos:
        top = {std::cos(x * std::numbers::pi / 180), kReal};
        return true;
      case kLn:
        if (x <= 0) return false;
        top = {std::log(x), kReal};
        return true;
      case kLog:
        if (x <= 0) return false;
        top = {std::log10(x), kReal};
        return true;
      default:
        return false;
    }
  }

  // Takes a from below the top and b from the top, so "7 2 sub" is 7 - 2. The result replaces
  // both, and its kind is real unless a case sets another.
  bool binary(int32_t code) {
    if (depth_ < 2) return false;
    const Value a = stack_[depth_ - 2];
    const Value b = stack_[depth_ - 1];
    Value result = {0, kReal};
    const bool integers = a.kind == kInteger && b.kind == kInteger;
    switch (code) {
      case kAdd:
      case kSub:
      case kMul:
        if (!numeric(a) || !numeric(b)) return false;
        result.number = code == kAdd   ? a.number + b.number
                        : code == kSub ? a.number - b.number
                                       : a.number * b.number;
        // Two integers give an integer while the result fits: 100000 times 100000 is 10000000000
        // and becomes a real.
        if (integers) result = integerOrReal(result.number);
        break;
      case kDiv:
        if (!numeric(a) || !numeric(b)) return false;
        // Division by zero gives 0 and lets the program go on, unlike idiv and mod, which fail.
        // The result is a real even for two integers: "6 2 div" gives 3.0.
        result.number = b.number == 0 ? 0 : a.number / b.number;
        break;
      case kIdiv:
      case kMod: {
        if (!integers || b.number == 0) return false;
        // 64-bit operands keep -2147483648 divided by -1 from overflowing; integerOrReal then
        // makes 2147483648 a real. Division truncates toward zero, so -7 and 2 give -3 for idiv
        // and -1 for mod.
        const int64_t dividend = static_cast<int64_t>(a.number);
        const int64_t divisor = static_cast<int64_t>(b.number);
        result = integerOrReal(
            static_cast<double>(code == kIdiv ? dividend / divisor : dividend % divisor));
        break;
      }
      case kAtan: {
        if (!numeric(a) || !numeric(b) || (a.number == 0 && b.number == 0)) return false;
        double angle = std::atan2(a.number, b.number) * 180 / std::numbers::pi;
        // atan2 returns -180 to 180 degrees, and negative angles are moved up a full turn: "-1 0
        // atan" gives 270 instead of -90.
        if (angle < 0) angle += 360;
        result.number = angle;
        break;
      }
      case kExp:
        if (!numeric(a) || !numeric(b)) return false;
        result.number = std::pow(a.number, b.number);
        // Catches overflow and results that are not real numbers, such as -8 raised to 0.5.
        if (!std::isfinite(result.number)) return false;
        break;
      case kAnd:
      case kOr:
      case kXor:
        if (a.kind == kBoolean && b.kind == kBoolean) {
          const bool x = a.number != 0;
          const bool y = b.number != 0;
          result = {static_cast<double>(code == kAnd  ? (x && y)
                                        : code == kOr ? (x || y)
                                                      : (x != y)),
                    kBoolean};
        } else if (integers) {
          const int32_t x = static_cast<int32_t>(a.number);
          const int32_t y = static_cast<int32_t>(b.number);
          result = {static_cast<double>(code == kAnd  ? (x & y)
                                        : code == kOr ? (x | y)
                                                      : (x ^ y)),
                    kInteger};
        } else {
          return false;
        }
        break;
      case kBitshift: {
        if (!integers) return false;
        // The shift works on unsigned bits, so a right shift fills with zeros: "-8 -1 bitshift"
        // gives 2147483644, while "1 3 bitshift" gives 8. The range tests keep the C++ shift
        // within 0 to 31 places, and larger shifts leave 0.
        const uint32_t bits = static_cast<uint32_t>(static_cast<int32_t>(a.number));
        const int32_t shift = static_cast<int32_t>(b.number);
        uint32_t shifted = 0;
        if (shift > 0 && shift < 32) shifted = bits << shift;
        if (shift <= 0 && shift > -32) shifted = bits >> -shift;
        result = {static_cast<double>(static_cast<int32_t>(shifted)), kInteger};
        break;
      }
      case kEq:
      case kNe: {
        // A boolean cannot be compared with a number, but an integer can with a real: 1 equals
        // 1.0.
        if ((a.kind == kBoolean) != (b.kind == kBoolean)) return false;
        const bool equal = a.number == b.number;
        result = {static_cast<double>(code == kEq ? equal : !equal), kBoolean};
        break;
      }
      default: {  // gt, ge, lt, le
        if (!numeric(a) || !numeric(b)) return false;
        bool holds = false;
        if (code == kGt) holds = a.number > b.number;
        if (code == kGe) holds = a.number >= b.number;
        if (code == kLt) holds = a.number < b.number;
        if (code == kLe) holds = a.number <= b.number;
        result = {holds ? 1.0 : 0.0, kBoolean};
        break;
      }
    }
    // Both operands were copied out, so the result can overwrite a's slot.
    --depth_;
    stack_[depth_ - 1] = result;
    return true;
  }

  // The count operand on top: a non-negative integer no larger than limit.
  bool countOperand(int32_t limit, int32_t *count) const {
    // The caller must have at least one value on the stack. A limit of -1, which index passes when
    // only the count is there, refuses every count.
    const Value &top = stack_[depth_ - 1];
    if (top.kind != kInteger || top.number < 0 || top.number > limit) return false;
    *count = static_cast<int32_t>(top.number);
    return true;
  }

  bool stackOperator(int32_t code) {
    switch (code) {
      case kDup:
        return depth_ >= 1 && push(stack_[depth_ - 1].number, stack_[depth_ - 1].kind);
      case kPop:
        if (depth_ < 1) return false;
        --depth_;
        return true;
      case kExch:
        if (depth_ < 2) return false;
        std::swap(stack_[depth_ - 1], stack_[depth_ - 2]);
        return true;
      case kCopy: {
        int32_t count = 0;
        // The limit leaves out the count itself. For "a b 2 copy" the depth is 3 and the limit 2,
        // and the stack ends as a b a b.
        if (depth_ < 1 || !countOperand(depth_ - 1, &count)) return false;
        --depth_;
        if (depth_ + count > kVKPDFCalculatorStackSize) return false;
        // Source and target do not overlap: the source ends where the target begins.
        memcpy(&stack_[depth_], &stack_[depth_ - count], count * sizeof(Value));
        depth_ += count;
        return true;
      }
      case kIndex: {
        int32_t count = 0;
        if (depth_ < 1 || !countOperand(depth_ - 2, &count)) return false;
        // The count's own slot takes the copy, so the depth does not change. For "a b c 1 index"
        // the depth is 4 and slot 4 - 2 - 1 = 1 holds b; a count of 0 copies c.
        stack_[depth_ - 1] = stack_[depth_ - 2 - count];
        return true;
      }
      case kRoll: {
        if (depth_ < 2) return false;
        const Value shift = stack_[depth_ - 1];
        if (shift.kind != kInteger) return false;
        // The shift is popped first so that countOperand finds the group size on top.
        --depth_;
        int32_t count = 0;
        if (!countOperand(depth_ - 1, &count)) return false;
        --depth_;
        // Leaving early for an empty group avoids taking the remainder by zero below.
        if (count == 0) return true;
        int64_t steps = static_cast<int64_t>(shift.number) % count;
        // The remainder keeps the sign of the shift, so a group of 3 rolled by -1 has steps of -1,
        // which becomes 2: a b c ends as b c a.
        if (steps < 0) steps += count;
        Value *group = &stack_[depth_ - count];
        // Rolling by j moves each value j places up, the top values wrapping
        // to the bottom of the group.
        Value rolled[kVKPDFCalculatorStackSize];
        for (int32_t index = 0; index < count; ++index)
          rolled[(index + steps) % count] = group[index];
        memcpy(group, rolled, count * sizeof(Value));
        return true;
      }
      default:
        return false;
    }
  }

  // Slot 0 is the bottom, so the inputs and the results are both read from index 0 upwards.
  Value stack_[kVKPDFCalculatorStackSize] = {};
  int32_t depth_ = 0;
};

// A stack value limited to at most 1 and at least 0 (NaN 0).
double unitValue(double value) {
  if (!(value > 0)) return 0;
  return value > 1 ? 1 : value;
}

// Drops the fraction: 0.5 becomes 32767.5 and is stored as 32767.
uint16_t scaled(double value) { return static_cast<uint16_t>(unitValue(value) * 65535); }

}  // namespace

// Returns a new VKData that the caller must release, or null when the token list is empty, too
// long or malformed, or when storage cannot be had. The first token must be the outer "{". An
// empty block gives a program without ops, which leaves its inputs as the results.
VKData *VKPDFCompileCalculatorProgram(const std::vector<std::string> &tokens) {
  if (tokens.empty() || tokens.size() > static_cast<size_t>(kVKPDFCalculatorMaxTokens))
    return nullptr;
  std::vector<VKPDFCalculatorOp> ops;
  Compiler compiler(tokens);
  if (!compiler.block(&ops, 0)) return nullptr;
  VKData *program =
      new VKData(sizeof(VKPDFCalculatorOp), 0, static_cast<int64_t>(ops.size()), 0, true);
  void *storage =
      ops.empty() ? nullptr : program->appendElements(static_cast<int64_t>(ops.size()), false);
  if (!ops.empty() && storage == nullptr) {
    program->release();
    return nullptr;
  }
  if (storage != nullptr) memcpy(storage, ops.data(), ops.size() * sizeof(VKPDFCalculatorOp));
  return program;
}

// Returns the number of values left, or kVKPDFCalculatorFailed; a null program returns 0. The
// results array needs room for kVKPDFCalculatorStackSize values, because a program may leave a
// full stack. It is written only after the whole run succeeded.
int32_t VKPDFRunCalculatorProgram(const VKData *program, const double *inputs, int32_t inputCount,
                                  double *results) {
  if (program == nullptr) return 0;
  Machine machine;
  for (int32_t index = 0; index < inputCount; ++index) {
    // Inputs are reals even when they are whole numbers, so a program has to apply cvi before it
    // uses one with idiv or index.
    if (!machine.push(inputs[index], kReal)) return kVKPDFCalculatorFailed;
  }
  const auto *ops = reinterpret_cast<const VKPDFCalculatorOp *>(program->bytes());
  if (!machine.run(ops, program->count())) return kVKPDFCalculatorFailed;
  for (int32_t index = 0; index < machine.depth(); ++index)
    results[index] = machine.at(index).number;
  return machine.depth();
}

// Fills the output and returns the depth the program left, or the failure code. The components are
// set to 0, 0, 0 and 65535 first, and these stand when there is no program, the run fails or the
// stack ends up empty.
int32_t VKPDFEvaluateCalculatorFunction(VKPDFColorSpace *space, const double *inputs,
                                        int32_t inputCount, uint16_t output[4]) {
  output[0] = output[1] = output[2] = 0;
  output[3] = 65535;
  if (space->function.program == nullptr) return 0;
  double stack[kVKPDFCalculatorStackSize];
  const int32_t depth =
      VKPDFRunCalculatorProgram(space->function.program, inputs, inputCount, stack);
  if (depth == kVKPDFCalculatorFailed) return depth;
  if (depth == 1) {
    // A single value is inverted: 0.25 gives 65535 - 16383.75, stored as 49151, and 1 gives 0.
    output[3] = static_cast<uint16_t>(65535 - unitValue(stack[0]) * 65535);
  } else if (depth == 2) {
    output[3] = scaled(stack[0]);
  } else if (depth == 3 && space->color.model == kVKPDFModelLab) {
    double lab[3] = {stack[0], std::clamp(stack[1], -128.0, 128.0),
                     std::clamp(stack[2], -128.0, 128.0)};
    if (!(lab[0] >= 0 && lab[0] <= 100)) lab[0] = 0;
    // std::clamp lets a NaN through because its comparisons are false, so NaN has to be replaced
    // before the conversion.
    for (double &component : lab) {
      if (std::isnan(component)) component = 0;
    }
    // The space keeps the Lab values as well as the converted output, so each Lab evaluation
    // overwrites those of the one before.
    memcpy(space->color.lab, lab, sizeof lab);
    uint16_t rgb[3];
    VKLabToRGB16(lab, space->whitePoint, rgb);
    output[0] = rgb[0];
    output[1] = rgb[1];
    output[2] = rgb[2];
    output[3] = 0;
  } else if (depth == 3) {
    for (int32_t index = 0; index < 3; ++index) output[index] = scaled(stack[index]);
    output[3] = 0;
  } else if (depth > 3) {
    // The four values are taken from the bottom of the stack, and those above them are ignored.
    for (int32_t index = 0; index < 4; ++index) output[index] = scaled(stack[index]);
  }
  return depth;
}
