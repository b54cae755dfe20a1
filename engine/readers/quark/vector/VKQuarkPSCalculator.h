#pragma once

// PostScript calculator functions of QuarkXPress vector pictures: the tint
// transforms of separation and DeviceN colour spaces, written as a braced
// procedure such as { dup 0.5 mul exch pop }. The evaluator knows twelve
// operators, "if" and "ifelse", numbers and procedures one level deep; any
// other word stops it and the colour is formed from the stack as it stands.
// The operand stack belongs to one evaluation, so evaluations may run on
// several threads at once.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vkReader {

// A colour of a vector picture: model 0 grey, 1 RGB, 2 CMYK, 3 Lab, and four
// components (those a model does not use are 0 unless said otherwise).
struct VKQuarkPictColor {
  int32_t model = 0;
  double components[4] = {};
};

// The token list of a program: the opening "{" first. Empty means no
// program. The list's own end marks the end of the program, so it carries
// no closing empty token and no token in it is empty.
using VKQuarkPSProgram = std::vector<std::string>;

// Longest token kept; longer runs of characters are split.
constexpr size_t kVKQuarkPSMaxToken = 1024;
// Most tokens kept of a program, and most tokens one evaluation executes:
// a program comes from the file, and each "if" runs its procedure again.
constexpr size_t kVKQuarkPSMaxTokens = 4096;
constexpr int64_t kVKQuarkPSMaxSteps = 100 * 1000;
// Entries of the operand stack.
constexpr int32_t kVKQuarkPSStackSize = 32;

// Reads one token from text at *position (never past the end) and moves
// *position behind it. The token may be empty when only separators were
// read.
void VKQuarkPSNextToken(std::string_view text, size_t *position, std::string *token);

// Appends one token to the list, cut to kVKQuarkPSMaxToken characters.
void VKQuarkPSAppendToken(VKQuarkPSProgram *list, const std::string &token);

// The tokens of the first braced procedure of text, up to the "}" that
// closes it or the end of the text.
VKQuarkPSProgram VKQuarkParsePSProgram(std::string_view text);

// The operand stack of one evaluation. A procedure takes two entries: the
// positions of its "{" and "}" tokens.
struct VKQuarkPSStack {
  double entries[kVKQuarkPSStackSize] = {};
  int32_t depth = 0;
};

// Executes one token: 1 to go on, 0 to stop (an unknown word, a full stack,
// too few entries, a negative count or a bad index).
int VKQuarkPSExecToken(VKQuarkPSStack *stack, const std::string &token);

// Evaluates the program for the inputs (each outside 0 ... 1 taken as 1) and
// writes the colour the final stack describes into out: depth 1 grey
// (1 - value), 2 CMYK black, 3 RGB, any other CMYK. Returns the final depth;
// 0 and CMYK black without a program.
int VKQuarkEvalPSFunction(const VKQuarkPSProgram &program, int inputCount, const double *inputs,
                          VKQuarkPictColor *out);

}  // namespace vkReader
