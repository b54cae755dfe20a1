#pragma once

#include "engine/foundation/strings/VKUniStr.h"

class VKFilePath;

// Finds a linked file that moved together with its document. An absolute
// link at which a file exists is kept; a relative one is looked for as it
// stands from the document's folder, never from the working directory.
// Otherwise the link's file name is looked for,
// in this order, in the document's folder, in the folder above it, and in
// each direct sub-folder of the document's folder (in name order; ".DS_Store"
// and symbolic links skipped). A hit replaces the link by the found path,
// with "file:" in front when the link had that prefix (in any case). False,
// and the link unchanged, when nothing is found.
bool VKLocateLinkedFile(const VKFilePath *document, VKUniStr1024 *link);
