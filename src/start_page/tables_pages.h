#pragma once
// The start page's field-data tables (table_view.h): the Database page's
// list of the table files with their sheets or tables, a page per sheet or
// table (start/table-F-T.html: its columns with their types and figures,
// its first rows) and its every row as a CSV file (start/tables/F-T.csv).
// F counts the table files in the Database page's order from 1 (the menu's
// four are always 1 to 4, present or not), T the sheets or tables of a file
// from 1: the names say nothing of the disc's own text. MakePages (pages.h)
// adds them to the site through TablesList, TablePages and TablesStyle.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "start_page/disc_view.h"
#include "start_page/html.h"

namespace startpage {

// The Database page's body after its introduction: how to open the CSV
// files, then each table file with its sheets or tables, or what is wrong
// with it.
std::string TablesList(const DiscView& disc);

// A page per sheet or table, and with kPages its CSV file.
std::vector<PageFile> TablePages(const DiscView& disc);

// The tables' part of the style sheet.
std::string_view TablesStyle();

// The page and the CSV file of a file's sheet or table (both counted from
// 0 here), relative to start/.
std::string TablePageName(std::size_t file, std::size_t table);
std::string TableCsvName(std::size_t file, std::size_t table);

}  // namespace startpage
