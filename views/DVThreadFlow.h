#pragma once

// Text that runs on through the frames of a thread. A reader that cannot
// tell where each frame of a thread ends (an IDML package, a Publisher
// text chain) gives the first frame the whole story and the frames after
// it nothing; laid out alone, the first frame would leave the rest overset
// and the others empty. After a spread's frames are laid out, the text that
// does not fit a frame moves on to the next frame of its thread that was
// given no text of its own, as the application that made the document
// flows it: the frame keeps what it shows and the next frame begins where
// it stopped, and so on down the thread. Frames a reader gave a share of
// their own keep it.

namespace vkReader {
class VKDocument;
}
class VKSpread;

// Flows the threads that have a frame on the spread, from each thread's
// first frame as far as the frames already laid out reach. Frames on
// spreads laid out later are reached when those spreads are.
void DVFlowThreadedText(vkReader::VKDocument *document, VKSpread *spread);
