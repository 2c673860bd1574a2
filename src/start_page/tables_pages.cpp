/*
 * Builds the HTML for the disc's table files: a list with one section per file, a page per sheet
 * or table, the CSV entries and the CSS they need. Everything comes from a DiscView and is
 * returned as text; nothing is written to disk here. The list and the pages link to each other
 * through names worked out from the positions in disc.tableFiles and file.tables, so each function
 * has to count files and tables the same way. The helpers at the top give both sides the same
 * wording for counts, sizes, titles and formats.
 */
#include "start_page/tables_pages.h"

#include "host/host.h"

namespace startpage {
namespace {

// The bytes of a value that stays on one line in a page's table.
constexpr std::size_t kShortCell = 32;

// 60000 as "60,000".
std::string Count(std::size_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits left, itself included, are a multiple of three:
    // in "60000" that is at i = 2, with three left. The test i > 0 keeps "600" from becoming
    // ",600".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Only exactly 1 takes the singular, so 0 gives "0 rows".
std::string Plural(std::size_t n, std::string_view one, std::string_view many) {
  return Count(n) + " " + std::string(n == 1 ? one : many);
}

// Rounds to the nearest unit by adding half of it before the integer division: 1536 bytes give
// (1536 + 512) / 1024 = 2 KB.
std::string Size(std::size_t bytes) {
  if (bytes < 1024) return Plural(bytes, "byte", "bytes");
  if (bytes < 1024 * 1024) return Count((bytes + 512) / 1024) + " KB";
  // Counts tenths of a megabyte in whole numbers: 1572864 bytes give 15, written as "1.5 MB" by
  // the division and remainder below.
  const std::size_t tenths = (bytes * 10 + 512 * 1024) / (1024 * 1024);
  return Count(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

bool IsWorkbook(const TableFileView& file) {
  return file.read.kind == tables::TableFileKind::kWorkbook;
}
std::string_view TableWord(const TableFileView& file) { return IsWorkbook(file) ? "sheet" : "table"; }

// The anchor of a file's section, counted from 1. TablesList sets it as the heading's id and
// TablePage links back to it, so both must take it from here.
std::string FileId(std::size_t file) { return "file-" + std::to_string(file + 1); }

std::string TableTitle(const TableFileView& file, std::size_t t) {
  const std::string& name = file.tables[t].name;
  if (!name.empty()) return name;
  std::string word(TableWord(file));
  // Raises the first letter by ASCII arithmetic, which holds because TableWord returns lower-case
  // words. The second unnamed sheet of a workbook becomes "Sheet 2".
  word[0] = static_cast<char>(word[0] - 'a' + 'A');
  return word + " " + std::to_string(t + 1);
}

std::string OriginalLink(const TableFileView& file) {
  // The "../" leads out of the pages' own folder. The link text is the part after the last '/';
  // without a slash, rfind gives npos, npos + 1 wraps to 0 and the whole path is shown.
  return Link("../" + RelativeUrl(file.path), host::ToDisplayUtf8(file.path.substr(file.path.rfind('/') + 1)));
}

// The file's kind in words, "" when it is not known.
std::string FormatOf(const TableFileView& file) {
  // A format found by the reader wins over the general words for the kind.
  if (!file.read.format.empty()) return file.read.format;
  switch (file.read.kind) {
    case tables::TableFileKind::kWorkbook: return "Excel workbook";
    case tables::TableFileKind::kDatabase: return "Access database";
    case tables::TableFileKind::kNone: break;
  }
  return {};
}

// Needs valid indices: neither f nor t is checked here. The page is built from top to bottom and
// ends early for a table without columns or without rows, so each later part can count on what it
// shows being there.
std::string TablePage(const DiscView& disc, std::size_t f, std::size_t t) {
  const TableFileView& file = disc.tableFiles[f];
  const TableView& table = file.tables[t];
  const std::string title = TableTitle(file, t);
  const std::string csv = TableCsvName(f, t);
  std::string body = "<p class=\"from\">" + std::string(IsWorkbook(file) ? "Sheet " : "Table ") +
                     std::to_string(t + 1) + " of " + std::to_string(file.tables.size()) +
                     " in " + Link("database.html#" + FileId(f), file.label) + ", " +
                     Escape(FormatOf(file)) + ": " + OriginalLink(file) + ".</p>\n";
  body += "<p>" + Plural(table.rows, "row", "rows") + " and " +
          Plural(table.columns.size(), "column", "columns") + ". " +
          Link(csv, "Every row as a CSV file") + " (UTF-8, " + Size(table.csv.size()) + ").</p>\n";

  if (table.columns.empty()) {
    body += "<p class=\"empty\">The " + std::string(TableWord(file)) + " is empty.</p>\n";
    return SitePage(disc, "database.html", title, body);
  }

  body += "<h2>Columns</h2>\n"
          "<div class=\"table-scroll\" tabindex=\"0\" role=\"region\" aria-labelledby=\"columns-caption\">\n"
          "<table>\n<caption id=\"columns-caption\">The columns of " + Escape(title) +
          "</caption>\n<thead><tr><th scope=\"col\">Column</th><th scope=\"col\">Type</th>"
          "<th scope=\"col\">Numbers</th><th scope=\"col\">Text values</th>"
          "<th scope=\"col\">Empty cells</th><th scope=\"col\">Minimum</th>"
          "<th scope=\"col\">Maximum</th></tr></thead>\n<tbody>\n";
  // The figures of the numbers are for the columns that hold any.
  for (const TableColumnView& column : table.columns) {
    const bool numbers = column.numbers > 0;
    body += "<tr><th scope=\"row\">" + Escape(column.name) + "</th><td>" + Escape(column.type) +
            "</td><td class=\"num\">" + (numbers ? Count(column.numbers) : "") +
            "</td><td class=\"num\">" + (numbers ? Count(column.texts) : "") +
            "</td><td class=\"num\">" + Count(column.empty) + "</td><td class=\"num\">" +
            Escape(column.minimum) + "</td><td class=\"num\">" + Escape(column.maximum) +
            "</td></tr>\n";
  }
  body += "</tbody>\n</table>\n</div>\n"
          "<p class=\"note\">Text values (such as &lt;5, a value below what could be measured) "
          "are counted apart from the numbers: the minimum and maximum are of the numbers "
          "alone.</p>\n";

  body += "<h2>Rows</h2>\n";
  // Tested after the columns table is written, so a table with headings but no rows still shows
  // its columns.
  if (table.rows == 0) {
    body += "<p class=\"empty\">The " + std::string(TableWord(file)) + " has no rows.</p>\n";
    return SitePage(disc, "database.html", title, body);
  }
  // Only the rows kept in firstRows are printed, while table.rows is the full count. With 50 kept
  // of 2000 the caption says "the first 50 rows of 2,000" and the closing line "1,950 more rows
  // are".
  const std::size_t shown = table.firstRows.size();
  body += "<div class=\"table-scroll\" tabindex=\"0\" role=\"region\" aria-labelledby=\"rows-caption\">\n"
          "<table>\n<caption id=\"rows-caption\">" + Escape(title) + ": " +
          (shown == table.rows ? Plural(table.rows, "row", "rows")
                               : "the first " + Plural(shown, "row", "rows") + " of " + Count(table.rows)) +
          "</caption>\n<thead><tr><th scope=\"col\">Row</th>";
  for (const TableColumnView& column : table.columns)
    body += "<th scope=\"col\">" + Escape(column.name) + "</th>";
  body += "</tr></thead>\n<tbody>\n";
  for (std::size_t r = 0; r < shown; ++r) {
    body += "<tr><th scope=\"row\">" + Count(r + 1) + "</th>";
    const std::vector<std::string>& cells = table.firstRows[r];
    for (std::size_t c = 0; c < cells.size(); ++c) {
      // A column of numbers is aligned to the right, its text values too. A
      // short value stays on one line (a date, an identifier), a long one
      // or one of several lines wraps.
      const bool number = table.columns[c].numbers > 0;
      // The length is in bytes, so letters outside ASCII count more than once in UTF-8. A cell of
      // 32 bytes stays on one line, one of 33 wraps.
      const bool longText = cells[c].size() > kShortCell || cells[c].find('\n') != std::string::npos;
      body += number && longText ? "<td class=\"num long\">"
              : number           ? "<td class=\"num\">"
              : longText         ? "<td class=\"long\">"
                                 : "<td>";
      body += Escape(cells[c]) + "</td>";
    }
    body += "</tr>\n";
  }
  body += "</tbody>\n</table>\n</div>\n";
  // Besides leaving out the sentence when all rows are shown, this keeps the unsigned subtraction
  // from wrapping round.
  if (table.rows > shown) {
    body += "<p class=\"more\">" + Plural(table.rows - shown, "more row is", "more rows are") +
            " in the " + Link(csv, "CSV file") + ".</p>\n";
  }
  return SitePage(disc, "database.html", title, body);
}

}  // namespace

// Takes indices from 0 and writes them from 1: file 0, table 2 gives "table-1-3.html".
std::string TablePageName(std::size_t file, std::size_t table) {
  return "table-" + std::to_string(file + 1) + "-" + std::to_string(table + 1) + ".html";
}

std::string TableCsvName(std::size_t file, std::size_t table) {
  return "tables/" + std::to_string(file + 1) + "-" + std::to_string(table + 1) + ".csv";
}

std::string TablesList(const DiscView& disc) {
  std::string body =
      "<p>Each sheet and table is here as a page of its own, with its first rows, and as a CSV "
      "file of every row (UTF-8, with a byte-order mark). In Excel, a double-click opens them; "
      "in LibreOffice Calc choose UTF-8 as the character set when it asks; in R: "
      "<code>read.csv(file, fileEncoding = \"UTF-8-BOM\")</code>; in pandas: "
      "<code>pandas.read_csv(file, encoding=\"utf-8-sig\")</code>.</p>\n";
  // A file that is absent or unreadable still gets its section, and f still advances, so the
  // numbers in anchors and page names do not shift. Each early exit must close the section itself.
  for (std::size_t f = 0; f < disc.tableFiles.size(); ++f) {
    const TableFileView& file = disc.tableFiles[f];
    body += "<section class=\"table-file\" aria-labelledby=\"" + FileId(f) + "\">\n<h2 id=\"" +
            FileId(f) + "\">" + Escape(file.label) + "</h2>\n";
    if (!file.present) {
      body += "<p class=\"failure\">(not on this disc: " + Escape(file.path) + ")</p>\n</section>\n";
      continue;
    }
    const std::string format = FormatOf(file);
    body += "<p class=\"original\">" + OriginalLink(file) + (format.empty() ? "" : ": " + Escape(format)) +
            "</p>\n";
    // Comes before the look at file.read.ok(): without table detail the section ends at the link
    // to the original, with no failure or "holds no" message.
    if (disc.tableDetail == TableDetail::kNone) {
      body += "</section>\n";
      continue;
    }
    if (!file.read.ok()) {
      body += "<p class=\"failure\">This file cannot be shown here: " + Escape(file.read.message) +
              ".</p>\n</section>\n";
      continue;
    }
    if (file.tables.empty()) {
      body += "<p class=\"empty\">It holds no " + std::string(TableWord(file)) + "s.</p>\n</section>\n";
      continue;
    }
    body += "<ul class=\"tables\">\n";
    for (std::size_t t = 0; t < file.tables.size(); ++t) {
      const TableView& table = file.tables[t];
      body += "<li>" + Link(TablePageName(f, t), TableTitle(file, t)) + ": " +
              Plural(table.rows, "row", "rows") + ", " +
              Plural(table.columns.size(), "column", "columns") + " (" +
              Link(TableCsvName(f, t), "CSV file") + ", " + Size(table.csv.size()) + ")</li>\n";
    }
    body += "</ul>\n</section>\n";
  }
  return body;
}

std::vector<PageFile> TablePages(const DiscView& disc) {
  std::vector<PageFile> pages;
  // Links between the pages are relative to this folder, but the site's entries need it in their
  // names, so it is added here and not in TablePageName.
  const std::string folder = std::string(kFolder) + "/";
  for (std::size_t f = 0; f < disc.tableFiles.size(); ++f) {
    const TableFileView& file = disc.tableFiles[f];
    // Skips the same files for which TablesList prints a failure, while f keeps counting, so the
    // page names match the list's links.
    if (!file.present || !file.read.ok()) continue;
    for (std::size_t t = 0; t < file.tables.size(); ++t) {
      pages.push_back({folder + TablePageName(f, t), TablePage(disc, f, t)});
      if (disc.tableDetail == TableDetail::kPages)
        pages.push_back({folder + TableCsvName(f, t), file.tables[t].csv});
    }
  }
  return pages;
}

// The view points at a string literal and stays valid for the whole run. The class names must
// match those written above: "long" turns on wrapping in cells that otherwise keep to one line,
// and "num" aligns to the right.
std::string_view TablesStyle() {
  return R"css(h1, h2 { overflow-wrap: anywhere; }
section.table-file h2 { margin-top: 1.75rem; }
p.original, p.from { overflow-wrap: anywhere; }
ul.tables { padding-left: 1.25rem; }
ul.tables li { margin: .3rem 0; overflow-wrap: anywhere; }
.table-scroll { overflow: auto; max-width: 100%; margin: .5rem 0 1rem; }
.table-scroll:focus-visible { outline: 3px solid var(--focus); outline-offset: 2px; }
.table-scroll table { border-collapse: collapse; font-size: .95rem; }
.table-scroll caption { text-align: left; font-weight: 600; padding: .25rem 0; }
.table-scroll th, .table-scroll td {
  border: 1px solid #c8d2dc; padding: .25rem .5rem; text-align: left; vertical-align: top;
}
.table-scroll td { white-space: pre; }
.table-scroll td.long { white-space: pre-wrap; min-width: 16rem; }
.table-scroll thead th { background: var(--band); }
.table-scroll tbody th { font-weight: 600; }
.table-scroll td.num { text-align: right; font-variant-numeric: tabular-nums; }
p.note { color: var(--muted); font-size: .95rem; }
)css";
}

}  // namespace startpage
