// No printer list yet: projects keep their printer name and get no paper
// size.

#include "engine/readers/quark/stand_ins/VKPrinterList.h"

const std::vector<VKPrinterInfo> *VKLoadPrinterList() { return nullptr; }
