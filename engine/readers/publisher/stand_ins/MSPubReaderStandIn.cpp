// Stand-ins for the Publisher record readers of later work: the WordArt
// stories. They make nothing.

#include "engine/readers/publisher/MSPubReader.h"

void MSPubReader::makeWordArtText(MSP_VKBox *, MSP_VKObject *, const MSP_VKUniString *, double) {}
