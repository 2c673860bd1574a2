// Reads the database fixtures with mdb-reader, a reader written apart from
// mdbtools, so that the files our own writer makes are known to be read the
// same way by two readers.
//
// Usage: node mdb_reader_check.mjs DATA_DIR [DEMO_DIR LARGE_MDB ROWS]
//
//   every DATA_DIR/NAME.mdb with a NAME.expected.json beside it (among
//   them values.mdb, many_pages.mdb and the Jet 3 values_jet3.mdb) must hold
//   exactly those tables, columns and values; the damaged fixtures must be
//   refused (or at least not read as the sound file they came from); with
//   DEMO_DIR, the demo disc's two databases must hold their two tables of 12
//   rows; with LARGE_MDB, that file's one table must hold ROWS rows.
// Prints one line a file and exits 1 on the first file that fails.

import MDBReader from "mdb-reader";
import { createHash } from "node:crypto";
import { existsSync, readFileSync, readdirSync } from "node:fs";
import path from "node:path";

const TYPE_NAMES = {
  boolean: "Boolean", byte: "Byte", integer: "Integer", long: "Long Integer",
  currency: "Currency", float: "Single", double: "Double", datetime: "Date/Time",
  binary: "Binary", text: "Text", ole: "OLE Object", memo: "Memo",
};
const DAMAGED = ["catalog_zeros", "cut", "empty", "wrong_magic", "huge_rows", "xls_named_mdb"];

let failed = false;
function fail(file, message) {
  console.log(`FAIL ${file}: ${message}`);
  failed = true;
}

// mdb-reader turns the stored day count into a Date as one linear count of
// milliseconds. The database means the integer part as the day and the
// fraction as the time of that day, also before 1899-12-30 (-1.25 is
// 1899-12-29 06:00, which mdb-reader gives as 1899-12-28 18:00): undo its
// conversion, then read the count the database's way.
const EPOCH_MS = Date.UTC(1899, 11, 30);
function dateText(date) {
  const seconds = Math.round((date.getTime() - EPOCH_MS) / 1000);
  const days = Math.trunc(seconds / 86400);
  const time = Math.abs(seconds - days * 86400);
  const iso = new Date(EPOCH_MS + days * 86400000 + time * 1000).toISOString().slice(0, 19);
  return iso.endsWith("T00:00:00") ? iso.slice(0, 10) : iso;
}

function currencyText(text) {
  return text.includes(".") ? text.replace(/0+$/, "").replace(/\.$/, "") : text;
}

// A value as the .expected.json files hold it (see make_databases.py).
function canonical(type, value) {
  if (type === "boolean") return value ? "true" : "false";
  if (value === null || value === undefined) return null;
  switch (type) {
    case "byte": case "integer": case "long": return String(value);
    case "currency": return currencyText(String(value));
    case "float": case "double": return value;  // compared as numbers
    case "datetime": return dateText(value);
    case "text": case "memo": return value;
    case "ole": case "binary":
      return { binary: value.length, sha256: createHash("sha256").update(value).digest("hex") };
    default: return `unknown type ${type}`;
  }
}

function same(type, got, expected) {
  if ((type === "float" || type === "double") && got !== null && expected !== null) {
    return got === Number(expected);
  }
  return JSON.stringify(got) === JSON.stringify(expected);
}

// Where two texts part, for a difference deep in a long memo.
function where(got, expected) {
  if (typeof got !== "string" || typeof expected !== "string") return "";
  let i = 0;
  while (i < got.length && i < expected.length && got[i] === expected[i]) i++;
  return ` (from character ${i}: ${JSON.stringify(got.slice(i, i + 20))} for ${JSON.stringify(expected.slice(i, i + 20))})`;
}

function short(value) {
  const text = JSON.stringify(value);
  return text !== undefined && text.length > 70 ? `${text.slice(0, 70)}... (${text.length} chars)` : text;
}

function equalLists(a, b) {
  return JSON.stringify(a) === JSON.stringify(b);
}

function checkSound(file, expected) {
  const name = path.basename(file);
  const reader = new MDBReader(readFileSync(file));
  const user = reader.getTableNames();
  const system = reader.getTableNames({ normalTables: false, systemTables: true });
  const linked = reader.getTableNames({ normalTables: false, linkedTables: true });
  const wanted = expected.tables.map((t) => t.name);
  if (!equalLists(user, wanted)) return fail(name, `user tables ${short(user)}, expected ${short(wanted)}`);
  if (!equalLists(system, expected.system_tables)) return fail(name, `system tables ${short(system)}`);
  if (!equalLists(linked, expected.linked_tables)) return fail(name, `linked tables ${short(linked)}`);
  let values = 0;
  for (const want of expected.tables) {
    const table = reader.getTable(want.name);
    const columns = table.getColumns().map((c) => ({ name: c.name, type: TYPE_NAMES[c.type] ?? c.type }));
    if (!equalLists(columns, want.columns)) return fail(name, `${want.name}: columns ${short(columns)}`);
    if (table.rowCount !== want.rows.length) return fail(name, `${want.name}: ${table.rowCount} rows, expected ${want.rows.length}`);
    const types = table.getColumns().map((c) => c.type);
    const rows = table.getData({ rowOffset: 0 });
    if (rows.length !== want.rows.length) return fail(name, `${want.name}: read ${rows.length} rows`);
    const differences = [];
    rows.forEach((row, r) => {
      want.columns.forEach((column, c) => {
        const got = canonical(types[c], row[column.name]);
        values++;
        if (!same(types[c], got, want.rows[r][c])) {
          differences.push(`${want.name} row ${r + 1} ${column.name}: ${short(got)}, expected ` +
                           `${short(want.rows[r][c])}${where(got, want.rows[r][c])}`);
        }
      });
    });
    if (differences.length) return fail(name, `${differences.length} values differ:\n  ${differences.slice(0, 20).join("\n  ")}`);
  }
  console.log(`ok ${name}: ${wanted.length} user tables, ${values} values as expected`);
}

// A damaged file must be refused, or read as something else than the sound
// file it was made from. It must never take long or hand out the rows a
// definition only claims.
function checkDamaged(file, values) {
  const name = path.basename(file);
  let read;
  try {
    const reader = new MDBReader(readFileSync(file));
    read = reader.getTableNames().map((n) => {
      const table = reader.getTable(n);
      return { name: n, rows: table.getData().length, claimed: table.rowCount };
    });
  } catch (error) {
    console.log(`ok ${name}: refused (${error.message})`);
    return;
  }
  if (read.some((t) => t.rows > 1000000)) return fail(name, `read ${short(read)}`);
  const whole = values.tables.map((t) => ({ name: t.name, rows: t.rows.length, claimed: t.rows.length }));
  if (equalLists(read, whole)) return fail(name, "read as if it were sound");
  console.log(`ok ${name}: read as ${short(read)}, not as the sound file`);
}

function checkDemo(folder) {
  for (const year of [1998, 1999]) {
    const name = `Appendix 2 - ${year} Regional Till Sample forms and geochemistry.mdb`;
    const reader = new MDBReader(readFileSync(path.join(folder, name)));
    const tables = reader.getTableNames();
    if (!equalLists(tables, ["TillSampleForms", "Geochemistry"])) return fail(name, `tables ${short(tables)}`);
    const forms = reader.getTable("TillSampleForms").getData();
    const chemistry = reader.getTable("Geochemistry").getData();
    if (forms.length !== 12 || chemistry.length !== 12) return fail(name, "not 12 rows a table");
    const prefix = `R${year % 100}-`;
    if (!forms.every((row, i) => row.SampleID === `${prefix}${String(i + 1).padStart(3, "0")}`)) {
      return fail(name, "sample ids out of order");
    }
    if (!forms.every((row) => row["Date sampled"] instanceof Date && row["Date sampled"].getUTCFullYear() === year)) {
      return fail(name, "dates sampled not in the year");
    }
    if (!chemistry.every((row) => typeof row["Au ppb"] === "string" && /^(<1|\d+)$/.test(row["Au ppb"]))) {
      return fail(name, "Au ppb not text of a whole number or <1");
    }
    if (!chemistry.some((row) => row["Au ppb"] === "<1")) return fail(name, "no Au below detection");
    console.log(`ok ${name}: 2 tables of 12 rows`);
  }
}

function checkLarge(file, rows) {
  const name = path.basename(file);
  const table = new MDBReader(readFileSync(file)).getTable("Large");
  const data = table.getData();
  const last = data[data.length - 1];
  if (table.rowCount !== rows || data.length !== rows) return fail(name, `${data.length} rows, expected ${rows}`);
  if (!data.every((row, i) => row.RowNo === i + 1 && row.Remark === `sample ${i + 1}`)) {
    return fail(name, "rows out of order or lost");
  }
  if (last.Value !== rows / 8 || last.Checked !== (rows % 3 === 0)) return fail(name, `last row ${short(last)}`);
  console.log(`ok ${name}: ${rows} rows in order`);
}

const [dataDir, demoDir, largeFile, largeRows] = process.argv.slice(2);
const sound = readdirSync(dataDir).filter((f) => f.endsWith(".expected.json")).sort();
for (const required of ["values.expected.json", "many_pages.expected.json", "values_jet3.expected.json"]) {
  if (!sound.includes(required)) {
    console.log(`FAIL: no ${required} in ${dataDir}`);
    process.exit(1);
  }
}
for (const json of sound) {
  const mdb = path.join(dataDir, json.replace(/\.expected\.json$/, ".mdb"));
  if (!existsSync(mdb)) { fail(json, "no database beside it"); continue; }
  try {
    checkSound(mdb, JSON.parse(readFileSync(path.join(dataDir, json), "utf8")));
  } catch (error) {
    fail(path.basename(mdb), `mdb-reader: ${error.stack}`);
  }
}
const values = JSON.parse(readFileSync(path.join(dataDir, "values.expected.json"), "utf8"));
for (const damaged of DAMAGED) checkDamaged(path.join(dataDir, `${damaged}.mdb`), values);
try {
  if (demoDir) checkDemo(demoDir);
  if (largeFile) checkLarge(largeFile, Number(largeRows));
} catch (error) {
  fail("demo or large", `mdb-reader: ${error.stack}`);
}
process.exit(failed ? 1 : 0);
