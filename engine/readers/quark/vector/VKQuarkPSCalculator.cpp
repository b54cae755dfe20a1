/*
 * Turns the text of a PostScript procedure into a token list, runs that list on a stack of 32
 * doubles and maps the depth left at the end to a colour model. VKQuarkEvalPSFunction handles "{",
 * "if" and "ifelse" itself and hands other tokens to VKQuarkPSExecToken. A procedure is not
 * copied: its two brace positions go on the stack as numbers, and runProcedure turns them back
 * into a token range. A stop is not an error, since the colour is then formed from the entries
 * reached so far.
 */
#include "engine/readers/quark/vector/VKQuarkPSCalculator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/foundation/numbers/VKNarrow.h"
#include "engine/foundation/strings/VKNumberParse.h"

namespace vkReader {
namespace {

// Comparison results are plain stack numbers. "if" and "ifelse" test for exact equality with
// kTrue, so a 1 left by arithmetic counts as false.
constexpr double kTrue = 2147483647.0;
constexpr double kFalse = -2147483647.0;

// strchr also finds the terminating null of its string, so the test of c against 0 keeps a zero
// byte from counting as a delimiter.
bool isDelimiter(char c) { return std::strchr("[](){}<>/", c) != nullptr && c != 0; }

int hexDigit(char c) {
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - '0';
}

// A plus sign or an exponent is not accepted: "1e3" counts as an unknown word and stops the
// evaluation.
bool isNumber(const std::string &token) {
  return !token.empty() && std::all_of(token.begin(), token.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == '-';
  });
}

double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

// Truncates a stack value to a count or index; values no int32 holds (and
// NaN) give a value that every caller refuses.
constexpr int32_t kRefused = -1000000000;
int32_t truncated(double value) { return VKNarrow<int32_t>(value).value_or(kRefused); }

bool push(VKQuarkPSStack *stack, double value) {
  if (stack->depth >= kVKQuarkPSStackSize) return false;
  stack->entries[stack->depth++] = value;
  return true;
}

// Runs the tokens strictly between the procedure's braces at open and
// close; false when one of them stopped the evaluation, the positions do
// not name a procedure, or the evaluation's step budget (*steps left) runs
// out.
bool runProcedure(const VKQuarkPSProgram &program, VKQuarkPSStack *stack, double open, double close,
                  int64_t *steps) {
  // The positions come from the operand stack, where the program can put other numbers too, so
  // they must name a "{" and a later "}" before they are used as indices.
  const int32_t first = truncated(open);
  const int32_t last = truncated(close);
  if (first < 0 || last <= first || static_cast<size_t>(last) >= program.size() ||
      program[first] != "{" || program[last] != "}")
    return false;
  // The budget is shared with the main loop. "{", "if" and "ifelse" are unknown to
  // VKQuarkPSExecToken, so one of them inside a procedure ends the run; that is what limits
  // procedures to one level.
  for (int32_t i = first + 1; i < last; ++i)
    if (--*steps < 0 || VKQuarkPSExecToken(stack, program[i]) == 0) return false;
  return true;
}

}  // namespace

void VKQuarkPSNextToken(std::string_view text, size_t *position, std::string *token) {
  token->clear();
  size_t at = std::min(*position, text.size());
  while (at < text.size() && text[at] == ' ') ++at;
  bool name = false;
  while (token->size() < kVKQuarkPSMaxToken && at < text.size()) {
    char c = text[at];
    // The delimiter is left unread and starts the next token: "mul}" gives "mul", then "}".
    if (!token->empty() && isDelimiter(c)) break;
    if (token->empty()) {
      if (c == '(' || c == ')' || c == '{' || c == '}') {
        token->push_back(c);
        ++at;
        break;
      }
      // A doubled bracket is consumed whole but kept as one character, so "<<" and "<" give the
      // same token.
      if (c == '<' || c == '>') {
        token->push_back(c);
        ++at;
        if (at < text.size() && text[at] == c) ++at;
        break;
      }
    }
    ++at;
    if (c == '\r' && at < text.size() && text[at] == '\n') {
      ++at;
      c = '\n';
    }
    // The separator is already consumed here. After leading spaces are skipped, a tab or line
    // break in front of a word therefore yields an empty token, which the parser drops.
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '\\') break;
    // Decoding comes after the separator test, so an escaped space stays inside the name: "/a#20b"
    // becomes "/a b".
    if (name && c == '#') {
      int value = 0;
      for (int k = 0; k < 2 && at < text.size(); ++k) value = value * 16 + hexDigit(text[at++]);
      c = static_cast<char>(value);
    }
    if (c == '/' && token->empty()) name = true;
    token->push_back(c);
    if (!name && (c == '[' || c == ']')) break;
  }
  *position = at;
}

void VKQuarkPSAppendToken(VKQuarkPSProgram *list, const std::string &token) {
  list->push_back(token.size() > kVKQuarkPSMaxToken ? token.substr(0, kVKQuarkPSMaxToken) : token);
}

VKQuarkPSProgram VKQuarkParsePSProgram(std::string_view text) {
  VKQuarkPSProgram program;
  size_t position = 0;
  int depth = 0;
  std::string token;
  while (position < text.size()) {
    VKQuarkPSNextToken(text, &position, &token);
    // Separators alone make an empty token; the list keeps only words. An
    // empty token marks the program's end for the evaluator, so kept, a
    // blank line or a tab after a line break would cut the program short
    // there and leave the colour of a half-run transform.
    if (token.empty()) continue;
    if (program.size() >= kVKQuarkPSMaxTokens) break;
    VKQuarkPSAppendToken(&program, token);
    if (token == "{") {
      ++depth;
    } else if (token == "}") {
      // The brace is appended before this test, so the list keeps its closing "}". In "{ dup { pop
      // } if } x" the depth goes 1, 2, 1, 0 and x is not read.
      if (--depth <= 0) break;
    }
  }
  return program;
}

int VKQuarkPSExecToken(VKQuarkPSStack *stack, const std::string &token) {
  double *s = stack->entries;
  int32_t &depth = stack->depth;
  auto needs = [&](int32_t count) { return depth >= count; };
  // The program's own closing "}" arrives here and must not stop the run; "cvr" has nothing to do
  // because the entries are already doubles.
  if (token == "}" || token == "cvr") return 1;
  if (token == "dup") return needs(1) && push(stack, s[depth - 1]) ? 1 : 0;
  if (token == "copy") {
    if (!needs(1)) return 0;
    const int32_t n = truncated(s[depth - 1]);
    --depth;
    // The count is off the stack by now, so n is compared with the entries below it: 1 2 2 copy
    // leaves 1 2 1 2.
    if (n < 0 || n > depth || depth + n > kVKQuarkPSStackSize) return 0;
    std::copy(s + depth - n, s + depth, s + depth);
    depth += n;
    return 1;
  }
  if (token == "exch") {
    if (!needs(2)) return 0;
    std::swap(s[depth - 1], s[depth - 2]);
    return 1;
  }
  if (token == "pop") {
    if (!needs(1)) return 0;
    --depth;
    return 1;
  }
  if (token == "roll") {
    if (!needs(2)) return 0;
    const int32_t j = truncated(s[depth - 1]);
    const int32_t n = truncated(s[depth - 2]);
    depth -= 2;
    if (n < 0 || n > kVKQuarkPSStackSize || j == kRefused) return 0;
    // A window larger than the stack is filled up with 1.0 from below: entries 0.2 0.3 with n = 3
    // become 1 0.2 0.3. The ranges overlap, hence the copy from the back.
    if (n > depth) {
      const int32_t shift = n - depth;
      std::copy_backward(s, s + depth, s + n);
      std::fill(s, s + shift, 1.0);
      depth = n;
    }
    if (n == 0) return 1;
    double *window = s + depth - n;
    // Brings negative counts into 0 ... n - 1; n = 0 has returned above, as it cannot divide. For
    // a b c, j = 1 gives c a b, and j = -1 gives 2 steps and b c a.
    const int32_t steps = ((j % n) + n) % n;
    // A positive count moves the top entry to the bottom of the window.
    std::rotate(window, window + n - steps, window + n);
    return 1;
  }
  if (token == "index") {
    if (!needs(1)) return 0;
    const int32_t n = truncated(s[depth - 1]);
    // The count itself sits at depth - 1, so n = 0 names the entry just below it. The result
    // overwrites the count and the depth stays the same.
    const int32_t at = depth - 2 - n;
    if (n < 0 || at < 0) return 0;
    s[depth - 1] = s[at];
    return 1;
  }
  if (token == "add" || token == "sub" || token == "mul" || token == "div" || token == "gt") {
    if (!needs(2)) return 0;
    const double u = s[depth - 2];
    const double t = s[depth - 1];
    double result = 0;
    if (token == "add")
      result = u + t;
    else if (token == "sub")
      result = u - t;
    else if (token == "mul")
      result = u * t;
    else if (token == "div")
      result = t == 0 ? 0 : u / t;
    else
      result = u > t ? kTrue : kFalse;
    --depth;
    s[depth - 1] = result;
    return 1;
  }
  // A number that fills the stack is kept, and the evaluation stops there.
  if (isNumber(token))
    return push(stack, VKParseDouble(token.c_str())) && depth < kVKQuarkPSStackSize ? 1 : 0;
  return 0;
}

int VKQuarkEvalPSFunction(const VKQuarkPSProgram &program, int inputCount, const double *inputs,
                          VKQuarkPictColor *out) {
  *out = VKQuarkPictColor{2, {0, 0, 0, 1}};
  if (program.empty()) return 0;
  VKQuarkPSStack stack;
  for (int i = 0; i < inputCount && inputs != nullptr; ++i) {
    // An input out of range becomes 1 and is not clamped to the nearer end: -0.2 gives 1, not 0.
    const double value = inputs[i] > 1 || inputs[i] < 0 ? 1.0 : inputs[i];
    if (!push(&stack, value)) break;
  }
  double *s = stack.entries;
  // The outer brace is passed over, or the loop would take it for a procedure to push.
  size_t i = program[0] == "{" ? 1 : 0;
  int64_t steps = kVKQuarkPSMaxSteps;
  while (i < program.size() && --steps >= 0) {
    const std::string &token = program[i];
    if (token == "{") {
      // The first "}" is taken as the end, without counting nested braces.
      size_t close = i + 1;
      while (close < program.size() && program[close] != "}") ++close;
      if (close >= program.size()) break;
      if (stack.depth + 2 > kVKQuarkPSStackSize) break;
      s[stack.depth++] = static_cast<double>(i);
      s[stack.depth++] = static_cast<double>(close);
      i = close + 1;
      continue;
    }
    if (token == "if") {
      if (stack.depth < 3) break;
      stack.depth -= 3;
      // Lowering the depth leaves the entries in the array; e[1] and e[2] are passed by value
      // before the procedure's own pushes can overwrite them.
      const double *e = s + stack.depth;
      if (e[0] == kTrue && !runProcedure(program, &stack, e[1], e[2], &steps)) break;
    } else if (token == "ifelse") {
      if (stack.depth < 5) break;
      stack.depth -= 5;
      // From the bottom: the condition, the brace positions of the procedure for true, then those
      // for false.
      const double e[5] = {s[stack.depth], s[stack.depth + 1], s[stack.depth + 2],
                           s[stack.depth + 3], s[stack.depth + 4]};
      const bool ran = e[0] == kTrue ? runProcedure(program, &stack, e[1], e[2], &steps)
                                     : runProcedure(program, &stack, e[3], e[4], &steps);
      if (!ran) break;
    } else if (VKQuarkPSExecToken(&stack, token) == 0) {
      break;
    }
    ++i;
  }

  // Entries above the final depth hold nothing of this evaluation: 0.
  double v[4] = {};
  for (int k = 0; k < 4 && k < stack.depth; ++k) v[k] = s[k];
  switch (stack.depth) {
    // A single result is an amount of ink, so it is inverted for grey: 0.25 gives 0.75.
    case 1:
      *out = VKQuarkPictColor{0, {1 - clamp01(v[0]), 0, 0, 0}};
      break;
    case 2:
      *out = VKQuarkPictColor{2, {0, 0, 0, std::min(v[0], 1.0)}};
      break;
    case 3:
      *out = VKQuarkPictColor{1, {clamp01(v[0]), clamp01(v[1]), clamp01(v[2]), 1}};
      break;
    default:
      *out = VKQuarkPictColor{2, {clamp01(v[0]), clamp01(v[1]), clamp01(v[2]), clamp01(v[3])}};
      break;
  }
  return stack.depth;
}

}  // namespace vkReader
