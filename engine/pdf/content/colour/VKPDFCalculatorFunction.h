#pragma once

// PostScript calculator (type 4) functions: the program between the outer
// braces is compiled once, when the function is read, into a list of
// operations with the conditional blocks turned into jumps; every
// evaluation then runs that list on a stack of its own.
//
// The whole operator set of PDF calculator functions is understood,
// including nested "if" and "ifelse" blocks: tint transforms written by
// colour tools use sqrt, and, or and nested conditions, and a program
// stopped at the first of them would give a colour from half its steps.
// A program with any other operator does not compile; the colour then comes
// from the alternate space rather than from a half-run program. Each
// evaluation has its own stack, so documents read on several threads do not
// share one.

#include <cstdint>
#include <string>
#include <vector>

class VKData;
struct VKPDFContext;
struct VKPDFColorSpace;

// Values an evaluation's stack holds at most.
constexpr int32_t kVKPDFCalculatorStackSize = 100;
// Blocks nested deeper than this do not compile.
constexpr int32_t kVKPDFCalculatorMaxNesting = 64;
// Tokens of a program beyond this do not compile.
constexpr int32_t kVKPDFCalculatorMaxTokens = 65536;
// Result of an evaluation that failed (bad operand types, too few or too
// many values, a domain error).
constexpr int32_t kVKPDFCalculatorFailed = -1;

// One compiled operation. For the jumps, jump is the number of operations
// to pass over.
struct VKPDFCalculatorOp {
  int32_t code;
  int32_t jump;
  double value;  // a pushed number
  int32_t isInteger;
};

// Compiles the tokens of a program, outer braces included. A new list of
// VKPDFCalculatorOp (released by the caller), or null when the program is
// malformed or uses an operator outside the calculator set.
VKData *VKPDFCompileCalculatorProgram(const std::vector<std::string> &tokens);

// Runs a compiled program on the inputs; the values left on the stack, bottom
// first, go to results (room for kVKPDFCalculatorStackSize). The final depth,
// or kVKPDFCalculatorFailed.
int32_t VKPDFRunCalculatorProgram(const VKData *program, const double *inputs, int32_t inputCount,
                                  double *results);

// Runs the space's program on the inputs and turns the values left into four
// 16-bit components, by the final depth n: 1 a grey level (0, 0, 0, 65535 -
// v x 65535); 2 (0, 0, 0, v x 65535) from the bottom value; 3 with a Lab
// space the space's Lab colour and its RGB; 3 otherwise three components
// and 0; more the bottom four. Values are limited to 0 ... 1 (NaN as 0)
// before they are scaled. The output starts as (0, 0, 0, 65535). Answers n,
// 0 without a program, kVKPDFCalculatorFailed when the evaluation failed
// (the output then stays as it started).
int32_t VKPDFEvaluateCalculatorFunction(VKPDFColorSpace *space, const double *inputs,
                                        int32_t inputCount, uint16_t output[4]);
