#pragma once

// Signature probes, one per source format, declared beside their readers'
// descriptors. Each takes an open stream and a requested version code (0:
// any supported version), seeks where it needs and answers -1 when the file
// is not of its format, else a non-negative version code. A probe that
// cannot read as many bytes as it compares answers -1.

#include "engine/images/ImageReaderDescriptor.h"
#include "engine/images/PhotoshopVersion.h"
#include "engine/pdf/reconstruct/reading/VKPDFReaderDescriptor.h"
#include "engine/readers/affinity/VKAFPRecognize.h"
#include "engine/readers/idml/VKRecognizeIDML.h"
#include "engine/readers/illustrator/IllustratorReaderDescriptor.h"
#include "engine/readers/indesign/VKRecognizeInDesign.h"
#include "engine/readers/photoshop/PhotoshopReaderDescriptor.h"
#include "engine/readers/publisher/PublisherReaderDescriptor.h"
#include "engine/readers/quark/VKQuarkHeader.h"
