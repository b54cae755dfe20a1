#pragma once

// The Self values written into one package, for catching a value written
// twice. Nearly all of them are object references ("u" and the id in
// lower-case hexadecimal, as IDMLPartWriter::writeObjectRefAttribute writes
// them), and a long document writes a hundred thousand: those are kept as
// one bit per id, any other value as its text. A reference and its bit name
// each other one to one, so the set answers as a set of the texts would.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class IDMLSelfSet {
 public:
  // True when the value was not in the set before.
  bool insert(std::string_view value);
  bool contains(std::string_view value) const;
  bool empty() const { return referenceCount == 0 && texts.empty(); }
  // Empties the set and lets go of its memory.
  void clear();
  // Adds every value of other and empties it. When *duplicate is empty, the
  // first value found in both sets (any one of them) is put there.
  void absorb(IDMLSelfSet &other, std::string *duplicate);

 private:
  // The id of an object reference that is kept as a bit: "u", then one to
  // six lower-case hexadecimal digits without a leading zero (or "0").
  static bool referenceID(std::string_view value, uint32_t *id);
  // The text of the reference with that id.
  static std::string referenceText(uint32_t id);

  std::vector<uint64_t> referenceBits;  // bit id % 64 of word id / 64
  int64_t referenceCount = 0;
  std::unordered_set<std::string> texts;
};
