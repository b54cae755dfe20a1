/*
 * Turns lists of codes, written as strings of 0 and 1, into binary trees that are walked bit by
 * bit. MakeTree creates the root, AddCode lays each code down as a path whose last node holds the
 * value, and LoopFillZeros then adds the fill loop, which needs the end-of-line path to be in
 * place. All four trees are built together on the first request and shared, unchanged, from then
 * on. A collision between codes does not stop the build; it only clears the tree's consistent
 * flag.
 */
#include "engine/pdf/file/codecs/VKPDFCCITTCodeTables.h"

#include <array>
#include <cstring>

namespace {

// The value must be 0 or more, because -1 marks an inner node. The string may hold only "0" and
// "1", since each character is turned directly into a child index.
struct Code {
  int32_t value;
  const char *bits;
};

// Values 0 to 63 end a run; multiples of 64 are make-up codes that another code must follow. A
// white run of 200 is 192 ("010111") and then 8 ("10011"); a run of exactly 64 still needs the
// code for 0.
constexpr Code kWhiteCodes[] = {
    {0, "00110101"},     {1, "000111"},       {2, "0111"},         {3, "1000"},
    {4, "1011"},         {5, "1100"},         {6, "1110"},         {7, "1111"},
    {8, "10011"},        {9, "10100"},        {10, "00111"},       {11, "01000"},
    {12, "001000"},      {13, "000011"},      {14, "110100"},      {15, "110101"},
    {16, "101010"},      {17, "101011"},      {18, "0100111"},     {19, "0001100"},
    {20, "0001000"},     {21, "0010111"},     {22, "0000011"},     {23, "0000100"},
    {24, "0101000"},     {25, "0101011"},     {26, "0010011"},     {27, "0100100"},
    {28, "0011000"},     {29, "00000010"},    {30, "00000011"},    {31, "00011010"},
    {32, "00011011"},    {33, "00010010"},    {34, "00010011"},    {35, "00010100"},
    {36, "00010101"},    {37, "00010110"},    {38, "00010111"},    {39, "00101000"},
    {40, "00101001"},    {41, "00101010"},    {42, "00101011"},    {43, "00101100"},
    {44, "00101101"},    {45, "00000100"},    {46, "00000101"},    {47, "00001010"},
    {48, "00001011"},    {49, "01010010"},    {50, "01010011"},    {51, "01010100"},
    {52, "01010101"},    {53, "00100100"},    {54, "00100101"},    {55, "01011000"},
    {56, "01011001"},    {57, "01011010"},    {58, "01011011"},    {59, "01001010"},
    {60, "01001011"},    {61, "00110010"},    {62, "00110011"},    {63, "00110100"},
    {64, "11011"},       {128, "10010"},      {192, "010111"},     {256, "0110111"},
    {320, "00110110"},   {384, "00110111"},   {448, "01100100"},   {512, "01100101"},
    {576, "01101000"},   {640, "01100111"},   {704, "011001100"},  {768, "011001101"},
    {832, "011010010"},  {896, "011010011"},  {960, "011010100"},  {1024, "011010101"},
    {1088, "011010110"}, {1152, "011010111"}, {1216, "011011000"}, {1280, "011011001"},
    {1344, "011011010"}, {1408, "011011011"}, {1472, "010011000"}, {1536, "010011001"},
    {1600, "010011010"}, {1664, "011000"},    {1728, "010011011"},
};

// The same run lengths as for white but with other codes, up to 13 bits long, so the reader has to
// pick the tree by the current colour: "10" is a complete run of 3 here but only the start of
// longer codes in the white table.
constexpr Code kBlackCodes[] = {
    {0, "0000110111"},
    {1, "010"},
    {2, "11"},
    {3, "10"},
    {4, "011"},
    {5, "0011"},
    {6, "0010"},
    {7, "00011"},
    {8, "000101"},
    {9, "000100"},
    {10, "0000100"},
    {11, "0000101"},
    {12, "0000111"},
    {13, "00000100"},
    {14, "00000111"},
    {15, "000011000"},
    {16, "0000010111"},
    {17, "0000011000"},
    {18, "0000001000"},
    {19, "00001100111"},
    {20, "00001101000"},
    {21, "00001101100"},
    {22, "00000110111"},
    {23, "00000101000"},
    {24, "00000010111"},
    {25, "00000011000"},
    {26, "000011001010"},
    {27, "000011001011"},
    {28, "000011001100"},
    {29, "000011001101"},
    {30, "000001101000"},
    {31, "000001101001"},
    {32, "000001101010"},
    {33, "000001101011"},
    {34, "000011010010"},
    {35, "000011010011"},
    {36, "000011010100"},
    {37, "000011010101"},
    {38, "000011010110"},
    {39, "000011010111"},
    {40, "000001101100"},
    {41, "000001101101"},
    {42, "000011011010"},
    {43, "000011011011"},
    {44, "000001010100"},
    {45, "000001010101"},
    {46, "000001010110"},
    {47, "000001010111"},
    {48, "000001100100"},
    {49, "000001100101"},
    {50, "000001010010"},
    {51, "000001010011"},
    {52, "000000100100"},
    {53, "000000110111"},
    {54, "000000111000"},
    {55, "000000100111"},
    {56, "000000101000"},
    {57, "000001011000"},
    {58, "000001011001"},
    {59, "000000101011"},
    {60, "000000101100"},
    {61, "000001011010"},
    {62, "000001100110"},
    {63, "000001100111"},
    {64, "0000001111"},
    {128, "000011001000"},
    {192, "000011001001"},
    {256, "000001011011"},
    {320, "000000110011"},
    {384, "000000110100"},
    {448, "000000110101"},
    {512, "0000001101100"},
    {576, "0000001101101"},
    {640, "0000001001010"},
    {704, "0000001001011"},
    {768, "0000001001100"},
    {832, "0000001001101"},
    {896, "0000001110010"},
    {960, "0000001110011"},
    {1024, "0000001110100"},
    {1088, "0000001110101"},
    {1152, "0000001110110"},
    {1216, "0000001110111"},
    {1280, "0000001010010"},
    {1344, "0000001010011"},
    {1408, "0000001010100"},
    {1472, "0000001010101"},
    {1536, "0000001011010"},
    {1600, "0000001011011"},
    {1664, "0000001100100"},
    {1728, "0000001100101"},
};

// Make-up codes shared by both colours, and the EOL.
constexpr Code kSharedRunCodes[] = {
    {1792, "00000001000"},
    {1856, "00000001100"},
    {1920, "00000001101"},
    {1984, "000000010010"},
    {2048, "000000010011"},
    {2112, "000000010100"},
    {2176, "000000010101"},
    {2240, "000000010110"},
    {2304, "000000010111"},
    {2368, "000000011100"},
    {2432, "000000011101"},
    {2496, "000000011110"},
    {2560, "000000011111"},
    {kVKCCITTCodeEndOfLine, "000000000001"},
    // The one-dimensional extension code.
    {kVKCCITTCodeExtension, "000000001111"},
};

// The vertical codes take the values 0 to 6, so subtracting kVKCCITTCodeVerticalZero gives the
// signed offset: "000010" has the value 1, which is two pixels left of b1. The end-of-line code is
// listed again because the shared run codes are not added to this tree.
constexpr Code kModeCodes[] = {
    {kVKCCITTCodeVerticalZero - 3, "0000010"}, {kVKCCITTCodeVerticalZero - 2, "000010"},
    {kVKCCITTCodeVerticalZero - 1, "010"},     {kVKCCITTCodeVerticalZero, "1"},
    {kVKCCITTCodeVerticalZero + 1, "011"},     {kVKCCITTCodeVerticalZero + 2, "000011"},
    {kVKCCITTCodeVerticalZero + 3, "0000011"}, {kVKCCITTCodePass, "0001"},
    {kVKCCITTCodeHorizontal, "001"},           {kVKCCITTCodeExtension, "0000001111"},
    {kVKCCITTCodeEndOfLine, "000000000001"},
};

// Pixel codes: the value is the number of bits; exit codes carry the count
// of white pixels and the colour of the next run (the last bit).
constexpr Code kUncompressedCodes[] = {
    {1, "1"},
    {2, "01"},
    {3, "001"},
    {4, "0001"},
    {5, "00001"},
    {6, "000001"},
    {kVKCCITTCodeUncompressedExit + 0, "00000010"},
    {kVKCCITTCodeUncompressedExit + 10, "00000011"},
    {kVKCCITTCodeUncompressedExit + 1, "000000010"},
    {kVKCCITTCodeUncompressedExit + 11, "000000011"},
    {kVKCCITTCodeUncompressedExit + 2, "0000000010"},
    {kVKCCITTCodeUncompressedExit + 12, "0000000011"},
    {kVKCCITTCodeUncompressedExit + 3, "00000000010"},
    {kVKCCITTCodeUncompressedExit + 13, "00000000011"},
    {kVKCCITTCodeUncompressedExit + 4, "000000000010"},
    {kVKCCITTCodeUncompressedExit + 14, "000000000011"},
};

// Follows the nodes that earlier codes with the same prefix created and adds the missing ones, so
// the order of the codes does not matter as long as none collide.
void AddCode(VKCCITTCodeTree *tree, const Code &code) {
  int32_t node = 0;
  size_t length = std::strlen(code.bits);
  for (size_t index = 0; index < length; ++index) {
    // A leaf on the way means that a shorter code is a prefix of this one. A walk stops at that
    // leaf and could never reach the longer code, so it is not added.
    if (tree->nodes[node].value >= 0) {
      tree->consistent = false;
      return;
    }
    int bit = code.bits[index] - '0';
    int32_t next = tree->nodes[node].child[bit];
    if (next < 0) {
      // Children are indexes rather than pointers because growing the vector may move its nodes.
      // For the same reason the parent is looked up again after emplace_back.
      next = static_cast<int32_t>(tree->nodes.size());
      tree->nodes.emplace_back();
      tree->nodes[node].child[bit] = next;
    }
    node = next;
  }
  VKCCITTCodeTree::Node &leaf = tree->nodes[node];
  // Catches a duplicate code, or one that is a prefix of a longer code added earlier. The new
  // value is stored even then.
  if (leaf.value >= 0 || leaf.child[0] >= 0 || leaf.child[1] >= 0) tree->consistent = false;
  leaf.value = code.value;
}

template <size_t Count>
void AddCodes(VKCCITTCodeTree *tree, const Code (&codes)[Count]) {
  for (const Code &code : codes) AddCode(tree, code);
}

// Makes the node of eleven zeros accept further zeros as fill.
void LoopFillZeros(VKCCITTCodeTree *tree) {
  // Eleven zeros are the end-of-line code without its final 1, and no code in the tables goes on
  // with a twelfth zero, so that child is free. Once it points back to its own node, 15 zeros and
  // a 1 reach the end-of-line leaf just as 11 zeros and a 1 do.
  int32_t node = 0;
  for (int index = 0; index < 11 && node >= 0; ++index) node = tree->nodes[node].child[0];
  // From here on the tree contains a cycle: code that visits every node should go through the
  // vector rather than follow the children.
  if (node >= 0) tree->nodes[node].child[0] = node;
}

// The run codes of one colour and the shared codes go into one tree, so a single walk can end in a
// run length, an end of line or an extension.
VKCCITTCodeTree MakeTree(int table) {
  VKCCITTCodeTree tree;
  // The root must exist before any code is added: AddCode starts at node 0.
  tree.nodes.emplace_back();
  switch (table) {
    case kVKCCITTWhiteRuns:
      AddCodes(&tree, kWhiteCodes);
      AddCodes(&tree, kSharedRunCodes);
      LoopFillZeros(&tree);
      break;
    case kVKCCITTBlackRuns:
      AddCodes(&tree, kBlackCodes);
      AddCodes(&tree, kSharedRunCodes);
      LoopFillZeros(&tree);
      break;
    case kVKCCITTModes:
      AddCodes(&tree, kModeCodes);
      LoopFillZeros(&tree);
      break;
    // This table has no end-of-line code and no path of eleven zeros, so there is no fill loop; an
    // eleventh zero is an invalid code.
    default:
      AddCodes(&tree, kUncompressedCodes);
      break;
  }
  return tree;
}

}  // namespace

// Initialising a function's static variable is thread-safe in C++, so concurrent first calls build
// the trees once. The initialisers must stay in the order of the enum values, which serve as
// indexes.
const VKCCITTCodeTree &VKCCITTCodeTreeFor(int table) {
  static const std::array<VKCCITTCodeTree, kVKCCITTTableCount> trees = {
      MakeTree(kVKCCITTWhiteRuns), MakeTree(kVKCCITTBlackRuns), MakeTree(kVKCCITTModes),
      MakeTree(kVKCCITTUncompressed)};
  // An unknown table number falls back to the uncompressed codes, which keeps the index inside the
  // array.
  if (table < 0 || table >= kVKCCITTTableCount) table = kVKCCITTUncompressed;
  return trees[static_cast<size_t>(table)];
}
