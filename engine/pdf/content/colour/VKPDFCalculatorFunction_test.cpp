/*
 * Checks the calculator compiler and evaluator from program texts. The helpers split a text into
 * tokens, compile it, run it on a local stack and hand back the depth with the values, so a
 * program refused by the compiler can be told from one that fails while running. The later tests
 * put a compiled program into a colour space and check the components that come out of the final
 * stack.
 */
#include "engine/pdf/content/colour/VKPDFCalculatorFunction.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/foundation/containers/VKData.h"
#include "engine/pdf/content/colour/VKPDFColorSpace.h"

namespace {

// Splits at white space only, so every brace in a test program needs a space on its inner side;
// "{1" would arrive as one token.
std::vector<std::string> tokensOf(const std::string &program) {
  std::vector<std::string> tokens;
  std::istringstream stream(program);
  std::string token;
  while (stream >> token) tokens.push_back(token);
  return tokens;
}

// The values a program leaves, or nothing with ok false when it did not
// compile or failed.
struct ProgramRun {
  bool compiled = false;
  int32_t depth = 0;
  std::vector<double> values;
};

ProgramRun run(const std::string &program, std::vector<double> inputs = {}) {
  ProgramRun result;
  VKData *compiled = VKPDFCompileCalculatorProgram(tokensOf(program));
  result.compiled = compiled != nullptr;
  if (compiled == nullptr) return result;
  // The run may leave as many values as its stack holds, so the buffer has that full size.
  double stack[kVKPDFCalculatorStackSize];
  result.depth = VKPDFRunCalculatorProgram(compiled, inputs.data(),
                                           static_cast<int32_t>(inputs.size()), stack);
  // A failed run answers -1, which must not be used as the end of a range; values then stays
  // empty.
  if (result.depth > 0) result.values.assign(stack, stack + result.depth);
  compiled->release();
  return result;
}

TEST(VKPDFCalculatorFunction, EvaluatesTheOperatorSet) {
  struct Case {
    const char *program;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"{ 2 3 exp }", {8}},
      {"{ -2.5 abs }", {2.5}},
      {"{ 1 2 gt { 5 } { 6 } ifelse }", {6}},
      {"{ 2 1 gt { 5 } if }", {5}},
      {"{ 1 0 div }", {0}},
      {"{ 0.25 sqrt }", {0.5}},
      {"{ 7 2 idiv 7 2 mod }", {3, 1}},
      {"{ 1.5 floor 1.5 ceiling -1.5 truncate 2.5 round }", {1, 2, -1, 3}},
      {"{ 3 4 atan 90 sin 0 cos }", {36.86989764584402, 1, 1}},
      {"{ 100 log 1 ln }", {2, 0}},
      {"{ 1 2 3 3 1 roll }", {3, 1, 2}},
      {"{ 1 2 3 3 -1 roll }", {2, 3, 1}},
      {"{ 1 2 3 2 copy }", {1, 2, 3, 2, 3}},
      {"{ 1 2 3 2 index }", {1, 2, 3, 1}},
      {"{ 5 3 and 5 3 or 5 3 xor 1 4 bitshift 16 -2 bitshift 0 not }", {1, 7, 6, 16, 4, -1}},
      {"{ true false and { 1 } { 2 } ifelse }", {2}},
      {"{ 1 1 eq 1 2 ne and true not or { 9 } if }", {9}},
      {"{ 2.7 cvi 2 cvr }", {2, 2}},
      // Nested blocks.
      {"{ 1 { 2 1 gt { 3 } { 4 } ifelse } { 5 } ifelse }", {}},
      {"{ true { true { 7 } if } if }", {7}},
      {"{ 0.5 1 exch sub dup mul }", {0.25}},
  };
  for (const Case &each : cases) {
    const ProgramRun result = run(each.program);
    SCOPED_TRACE(each.program);
    ASSERT_TRUE(result.compiled);
    // An empty list marks a run that has to fail, so a program that rightly leaves nothing on the
    // stack cannot be entered in this table.
    if (each.expected.empty()) {
      // A number is not a condition: the run fails.
      EXPECT_EQ(result.depth, kVKPDFCalculatorFailed);
      continue;
    }
    ASSERT_EQ(result.depth, static_cast<int32_t>(each.expected.size()));
    for (size_t index = 0; index < each.expected.size(); ++index) {
      EXPECT_NEAR(result.values[index], each.expected[index], 1e-9);
    }
  }
}

TEST(VKPDFCalculatorFunction, RefusesMalformedProgramsAndFailsSafely) {
  for (const char *program : {"{ 0.5 foo }", "{ 1 2 add", "1 2 add }", "{ { 1 } }",
                              "{ { 1 } { 2 } if }", "{ 1.2.3 }", "{ { 1 } 2 ifelse }", ""}) {
    SCOPED_TRACE(program);
    EXPECT_FALSE(run(program).compiled);
  }
  // Too deep nesting does not compile.
  std::string deep = "{ true ";
  // This puts 66 blocks inside the outer braces, two more than the limit of 64. Each is closed by
  // its own "if", so the depth is the only thing wrong with the program.
  for (int level = 0; level < kVKPDFCalculatorMaxNesting + 2; ++level) deep += "{ true ";
  for (int level = 0; level < kVKPDFCalculatorMaxNesting + 2; ++level) deep += "} if ";
  deep += "}";
  EXPECT_FALSE(run(deep).compiled);
  // Too few values, too many values, bad types and domain errors fail the run.
  for (const char *program : {"{ pop }", "{ add }", "{ 3 1 roll }", "{ 5 index }", "{ -1 sqrt }",
                              "{ 0 ln }", "{ 1.5 2 idiv }", "{ 1 0 mod }", "{ true 1 add }",
                              "{ 1 { 2 } if }", "{ 1 2 copy }", "{ 1e300 1e300 mul cvi }"}) {
    SCOPED_TRACE(program);
    const ProgramRun result = run(program);
    // These programs are well formed, so the failure has to come from the run. For example, "3 1
    // roll" takes both numbers as its operands and finds nothing left to roll.
    ASSERT_TRUE(result.compiled);
    EXPECT_EQ(result.depth, kVKPDFCalculatorFailed);
  }
  std::string overflow = "{";
  // The loop includes the limit itself, so 101 numbers are pushed on a stack for 100.
  for (int count = 0; count <= kVKPDFCalculatorStackSize; ++count) overflow += " 1";
  EXPECT_EQ(run(overflow + " }").depth, kVKPDFCalculatorFailed);
  // The 99 is taken off as the operand, which leaves two values where copy needs 99.
  EXPECT_EQ(run("{ 1 dup 99 copy }").depth, kVKPDFCalculatorFailed);
}

TEST(VKPDFCalculatorFunction, TurnsTheFinalStackIntoComponents) {
  VKPDFColorSpace space;
  VKPDFColorSpaceReset(&space);
  struct Case {
    const char *program;
    double input;
    int32_t depth;
    uint16_t output[4];
  };
  // Scaled values are cut, not rounded: "1 exch sub" turns 0.25 into 0.75, the grey level is 65535
  // - 49151.25 = 16383.75, and 16383 is expected. The fourth program leaves 0.5 below 1, and the
  // bottom value gives 32767.
  const Case cases[] = {
      {"{ pop 0.2 0.4 0.6 0.8 }", 1, 4, {13107, 26214, 39321, 52428}},
      {"{ 1 exch sub }", 0.25, 1, {0, 0, 0, 16383}},
      {"{ pop 0.5 sqrt }", 1, 1, {0, 0, 0, 19194}},
      {"{ dup 0.5 mul exch }", 1, 2, {0, 0, 0, 32767}},
      {"{ 2 mul -1 3 }", 1, 3, {65535, 0, 65535, 0}},
      {"{ pop 0 0 div 1 }", 1, 2, {0, 0, 0, 0}},
  };
  for (const Case &each : cases) {
    SCOPED_TRACE(each.program);
    space.function.program = VKPDFCompileCalculatorProgram(tokensOf(each.program));
    ASSERT_NE(space.function.program, nullptr);
    uint16_t output[4];
    EXPECT_EQ(VKPDFEvaluateCalculatorFunction(&space, &each.input, 1, output), each.depth);
    for (int index = 0; index < 4; ++index) EXPECT_EQ(output[index], each.output[index]) << index;
    // The next round assigns a new program over this pointer. After the last round the space has
    // no program, which the check behind the loop depends on.
    VKReleaseAndNull(&space.function.program);
  }
  // Filled with other values so that the reset to the start colour can be seen.
  uint16_t output[4] = {1, 2, 3, 4};
  EXPECT_EQ(VKPDFEvaluateCalculatorFunction(&space, nullptr, 0, output), 0);
  EXPECT_EQ(output[3], 65535);
}

TEST(VKPDFCalculatorFunction, GivesLabSpacesTheirLabColour) {
  VKPDFColorSpace space;
  VKPDFColorSpaceReset(&space);
  space.color.model = kVKPDFModelLab;
  // The input is dropped by pop. Of the values left, -200 lies below the a range and is expected
  // as -128, while 20 passes unchanged.
  space.function.program = VKPDFCompileCalculatorProgram(tokensOf("{ pop 150 -200 20 }"));
  const double input = 1;
  uint16_t output[4];
  EXPECT_EQ(VKPDFEvaluateCalculatorFunction(&space, &input, 1, output), 3);
  EXPECT_EQ(space.color.lab[0], 0);
  EXPECT_EQ(space.color.lab[1], -128);
  EXPECT_EQ(space.color.lab[2], 20);
  EXPECT_EQ(output[3], 0);
  VKPDFColorSpaceFree(&space);
}

}  // namespace
