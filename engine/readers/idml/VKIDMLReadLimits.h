#pragma once

// The limits an IDML package is read within. Every reader copies the
// process-wide defaults when it opens a package; a program may change them
// before it reads. Going past one ends the read with -3 (bad file) and one
// error entry naming the limit and the part.

#include <cstdint>

struct VKIDMLReadLimits {
  // Decompressed bytes of one package entry, and of all entries of a package
  // read by one reader (recounted when an entry is read again).
  int64_t entryBytes = int64_t{256} << 20;
  int64_t packageBytes = int64_t{1} << 30;
  // Elements open at once across the nested element readers, Properties
  // blocks and skipped elements included.
  int32_t elementDepth = 512;
  // The declared size of one table: rows (header, body and footer rows
  // together), columns, and cells (rows × columns). A larger table keeps no
  // grid; its rows, columns and cells are passed over with a warning.
  int64_t tableRows = 10 * 1000;
  int64_t tableColumns = 10 * 1000;
  int64_t tableCells = 1000 * 1000;
  // Bytes kept from the input in one piece: the metadata copy, CDATA text,
  // captured element XML, quoted values longer than a token, Base64 text.
  int64_t capturedBytes = int64_t{64} << 20;
  // Linked files of placed graphics: opened only when probing is on, and
  // read only when they are regular files of at most this many bytes.
  bool probeLinks = true;
  int64_t linkedFileBytes = int64_t{256} << 20;
};

VKIDMLReadLimits VKIDMLDefaultReadLimits();
void VKIDMLSetDefaultReadLimits(const VKIDMLReadLimits &limits);
