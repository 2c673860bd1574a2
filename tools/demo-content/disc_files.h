#pragma once
// The demo disc tree: publications, appendices, readme and placeholders.

#include "output.h"

namespace demo {

// Writes everything under the disc root except the menu background.
// Bedrock/Publications/Bulletin 15/Figures/photogallery.txt is only created
// when missing: the photo gallery is maintained by hand.
void WriteDiscTree(Output& disc);

}  // namespace demo
