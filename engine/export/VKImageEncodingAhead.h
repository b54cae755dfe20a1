#pragma once

// Encodes pictures' image files while their document is still being read,
// on a few threads that live for the process: a reader hands over each
// picture's bytes with the slot the writer will take the file from. The
// reader waits while too many handed-over bytes wait for a worker, so the
// memory held stays bounded whatever the number of pictures.

#include <cstdint>
#include <memory>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/images/VKImageFileAhead.h"
#include "engine/foundation/io/VKSpillFile.h"

// Bytes of finished files a document keeps in memory before its store puts
// them in a scratch file.
constexpr int64_t kVKImageFileAheadMemory = int64_t{4} << 20;

// Starts making the file VKPrepareImageFileAs would make of input for the
// requested format (after VKExtractionTarget), into slot. input must be the
// caller's only reference: the worker decodes it and lets it go. The slot is
// begun as the work is queued, so a writer taking it waits for the file; a
// slot whose file cannot be made ahead ends without one, and the writer
// makes it as before. With a spill file, the worker first fills the block reserved
// for input at spillOffset (always, even for a slot given up); the file
// waits for that in its destructor. With a fill, the input's bytes are
// completed by it before anything else reads them, wherever the input goes.
// The block's first bytes read without waiting for its filling from the
// hand-over on (with a fill, from the fill's end), so that a writer naming
// the picture's format waits only for what it takes whole.
void VKEncodeImageFileAhead(std::shared_ptr<VKImageFileAhead> slot, VKRef<VKData> input,
                            uint32_t requestedFormat, VKSpillFile *spill = nullptr,
                            int64_t spillOffset = -1,
                            std::unique_ptr<VKImageBytesFill> fill = nullptr);

// Lets the threads that make the files number at least `threads`, with the
// bounds on the bytes waiting for them grown alike: a batch that reads
// several documents at once asks for a thread per document, since the
// threads serve every document of the process. Never fewer threads; none
// when the setting (ARDIX_IMAGE_THREADS=1) asks for none.
void VKEncodeImageFilesAheadOnAtLeast(int32_t threads);

// Waits until every file handed over so far has been made (tests use it).
void VKWaitForImageFilesAhead();
