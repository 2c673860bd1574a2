#pragma once
// The demo disc tree: publications, readme and placeholders. The appendices'
// field-data tables are real .xls and .mdb files from tools/table-fixtures
// (make_workbooks.py --demo, make_databases.py --demo), committed as they are.

#include "output.h"

namespace demo {

// Writes everything under the disc root except the menu background.
// Bedrock/Publications/Bulletin 15/Figures/photogallery.txt is only created
// when missing: the photo gallery is maintained by hand.
void WriteDiscTree(Output& disc);

}  // namespace demo
