#pragma once

// The entry points the fuzz targets drive, shared with the replay test of
// the normal build so that every seed and every regression file runs
// through the very code the fuzzers exercise. Each takes arbitrary bytes,
// must come back without a crash, a hang or an out-of-bounds access, and
// answers 0.

#include <cstddef>
#include <cstdint>

namespace ardix::fuzzing {

// Opens the bytes as a PDF file, reads the value of every object its
// cross-reference data names and decodes every stream among them.
int readPDFObjects(const uint8_t *data, size_t size);
// Opens the bytes as a PDF document and interprets the content of each page
// into its page-object records, releasing them after each page.
int interpretPDFPages(const uint8_t *data, size_t size);
// Converts the bytes, saved as a PDF file in a temporary folder, to an IDML
// package beside it through the conversion controller, then removes both.
int convertPDFToIDML(const uint8_t *data, size_t size);
// Opens the bytes as an InDesign document, reads it and describes its
// container (every object's packets included).
int readInDesign(const uint8_t *data, size_t size);
// Opens the bytes as a QuarkXPress project, reads it and runs its
// post-processing, as the conversion does after recognising one.
int readQuarkProject(const uint8_t *data, size_t size);
// Interprets the bytes as a QuarkXPress vector picture and draws its preview:
// the first byte chooses the format version (odd: 3072, even: 2816), the
// next four the opcode stream's length (little-endian), the rest is the
// picture data (opcode stream, then resources).
int interpretQuarkPicture(const uint8_t *data, size_t size);
// Opens the bytes as a Publisher document (a compound file with a
// "Contents" stream), reads it into the model as the conversion does after
// recognising one, and closes it.
int readPublisher(const uint8_t *data, size_t size);
// Opens the bytes as an Affinity Publisher file, reads it into the model as
// the conversion does after recognising one and closes it, with the document
// data held to 64 MiB.
int readAffinity(const uint8_t *data, size_t size);
// Reads the bytes as a Photoshop document (psd or psb), describes what was
// read, then builds its model (type layers as text), with the pixels a
// document may claim held to 2^24.
int readPhotoshop(const uint8_t *data, size_t size);
// Opens the bytes as a compound file (the container of Publisher
// documents), lists its catalog and reads every stream it names.
int readCompoundFile(const uint8_t *data, size_t size);
// Reads the bytes as the text of an Illustrator document: the header
// comments (thumbnail included), then the sections with their document
// data, text documents, data blocks, palettes, gradients and art layers
// (their vector art too).
int readIllustratorText(const uint8_t *data, size_t size);
// Hands the bytes to the platform image decoders (PNG, JPEG, GIF, TIFF, BMP
// by signature).
int decodeImage(const uint8_t *data, size_t size);
// Decodes the bytes after the first two through a stream's filter chain:
// the first byte chooses one or two filters and /EarlyChange, the second
// the size of the chunks the raw data is handed out in.
int decodeFilterChain(const uint8_t *data, size_t size);
// Reads the bytes after the first as one XML part of an IDML package: the
// first byte chooses the part reader (kIDMLFuzzParts), or, past them, a
// Properties block or a schema-driven style element.
int readIDMLPart(const uint8_t *data, size_t size);

// The part names readIDMLPart chooses from, in selector order.
extern const char *const kIDMLFuzzParts[];
extern const size_t kIDMLFuzzPartCount;

}  // namespace ardix::fuzzing
