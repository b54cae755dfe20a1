#pragma once

// File specifications: the external file that a link, a file attachment,
// an OPI proxy or a launch action names, given as a string or as a
// file-specification dictionary (inline or by reference) whose /F holds the
// name as a string, a further dictionary or a further reference.

#include <string>

#include "engine/pdf/file/syntax/VKPDFObjectRef.h"

struct VKPDFContext;

struct VKPDFFileSpecification {
  std::u16string name;  // decoded as file names are; empty when none was found
  // The file-specification dictionary's reference when the value was one;
  // its stream is never set.
  VKPDFObjectRef objectRef;
};

// Reads the file specification that follows the key just read and leaves
// the reader after the value (after the "R" of a reference).
//
// The name comes from /UF, else /F, else the platform keys /Unix, /DOS and
// /Mac: /UF is the Unicode form that writers add for names /F cannot hold,
// and /F then carries a lossy byte form of the same name; an old file that
// names its file only under a platform key still finds it. A key "/Filespec"
// followed by "/F" reads the value after it as /F. Embedded file streams
// (/EF, /RF) are not read.
//
// One reader serves the value and a referenced dictionary alike, returning
// the record instead of filling one: it follows the references a
// specification nests and stops at a cycle, which separate readers of the
// value and of the object could not see. The referenced object is read by
// the reader's readFileSpecObject, the same walk as an inline dictionary.
VKPDFFileSpecification VKPDFReadFileSpec(VKPDFContext *context);
