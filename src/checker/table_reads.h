#pragma once
// The disc's table files as the checker has read them, by their paths
// relative to the root ("/"-separated, as stored): a comparison that needs
// their sheets and tables takes them from here instead of reading them again.

#include <map>
#include <string>

#include "readers/table_file.h"

namespace checker {

using TableReads = std::map<std::string, tables::TableFileRead>;

}  // namespace checker
