/*
 * Turns the calls made on a table sink into a byte stream and back, so that tables can cross from
 * one process to another. Each record opens with a tag letter: B for a table's start, R for a row,
 * E for its end, F for the closing report. The writer builds one record in buffer_ and sends it
 * whole. ReplayTableStream parses the records in order, refuses what breaks the B, R, E sequence,
 * and takes the stream as complete only when F ends it.
 */
#include "readers/table_stream.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

namespace tables {
namespace {

constexpr char kBegin = 'B', kRow = 'R', kEnd = 'E', kFinal = 'F';
constexpr unsigned kHasInteger = 1, kHasNumber = 2, kHasText = 4;
// The highest values the replay accepts; they hold as long as kBinary stays last in Cell::Kind and
// kUnreadable last in TableProblem.
constexpr unsigned kLastKind = static_cast<unsigned>(Cell::Kind::kBinary);
constexpr unsigned kLastProblem = static_cast<unsigned>(TableProblem::kUnreadable);

class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}
  void Byte(unsigned char b) { out_ += static_cast<char>(b); }
  // Seven bits a byte, lowest first, the top bit set while more follow: 300 becomes AC 02.
  void Unsigned(std::uint64_t v) {
    while (v >= 0x80) {
      Byte(static_cast<unsigned char>(v | 0x80));
      v >>= 7;
    }
    Byte(static_cast<unsigned char>(v));
  }
  // Folds the sign into the lowest bit so that small negative values stay short: 0, -1, 1, -2
  // become 0, 1, 2, 3.
  void Signed(std::int64_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    Unsigned((u << 1) ^ (v < 0 ? ~std::uint64_t{0} : 0));
  }
  // Writes the bit pattern low byte first, whatever the machine's byte order, so the value comes
  // back exactly.
  void Bits(double d) {
    std::uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    for (int i = 0; i < 8; ++i) Byte(static_cast<unsigned char>(u >> (8 * i)));
  }
  void Text(std::string_view s) {
    Unsigned(s.size());
    out_.append(s);
  }

 private:
  std::string& out_;
};

// Every read is checked against the end.
class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}

  bool AtEnd() const { return at_ == in_.size(); }
  std::size_t Left() const { return in_.size() - at_; }
  std::optional<unsigned char> Byte() {
    if (at_ >= in_.size()) return std::nullopt;
    return static_cast<unsigned char>(in_[at_++]);
  }
  std::optional<std::uint64_t> Unsigned() {
    std::uint64_t v = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      const auto b = Byte();
      if (!b) return std::nullopt;
      if (shift == 63 && (*b & 0xFE)) return std::nullopt;  // beyond 64 bits
      v |= std::uint64_t{*b & 0x7Fu} << shift;
      if (!(*b & 0x80)) return v;
    }
    return std::nullopt;
  }
  std::optional<std::int64_t> Signed() {
    const auto u = Unsigned();
    if (!u) return std::nullopt;
    // The right-hand side is all ones for an odd value and 0 for an even one: 3 gives 1 xor all
    // ones, which is -2.
    return static_cast<std::int64_t>((*u >> 1) ^ (~(*u & 1) + 1));
  }
  std::optional<double> Bits() {
    if (Left() < 8) return std::nullopt;
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i)
      u |= std::uint64_t{static_cast<unsigned char>(in_[at_ + i])} << (8 * i);
    at_ += 8;
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
  }
  // A view into the stream: nothing is allocated for a length it does not hold.
  std::optional<std::string_view> Text() {
    const auto n = Unsigned();
    if (!n || *n > Left()) return std::nullopt;
    const std::string_view s = in_.substr(at_, static_cast<std::size_t>(*n));
    at_ += static_cast<std::size_t>(*n);
    return s;
  }

 private:
  std::string_view in_;
  std::size_t at_ = 0;
};

}  // namespace

void TableStreamWriter::BeginTable(const std::string& name, const std::vector<Column>& columns,
                                   std::size_t rows) {
  Writer w(buffer_);
  w.Byte(kBegin);
  w.Text(name);
  w.Unsigned(columns.size());
  for (const Column& column : columns) {
    w.Text(column.name);
    w.Text(column.type);
  }
  w.Unsigned(rows);
  Send();
}

// A field that is zero or empty is left out and its bit in `has` stays clear, so an empty cell
// with no values takes two bytes.
void TableStreamWriter::Row(const std::vector<Cell>& cells) {
  Writer w(buffer_);
  w.Byte(kRow);
  w.Unsigned(cells.size());
  for (const Cell& cell : cells) {
    std::uint64_t bits;
    // The bits are tested, not the value: -0.0 equals 0 but has its sign bit set and must be sent.
    std::memcpy(&bits, &cell.number, sizeof bits);
    const unsigned has = (cell.integer != 0 ? kHasInteger : 0) | (bits != 0 ? kHasNumber : 0) |
                         (!cell.text.empty() ? kHasText : 0);
    w.Byte(static_cast<unsigned char>(cell.kind));
    w.Byte(static_cast<unsigned char>(has));
    if (has & kHasInteger) w.Signed(cell.integer);
    if (has & kHasNumber) w.Bits(cell.number);
    if (has & kHasText) w.Text(cell.text);
  }
  Send();
}

void TableStreamWriter::EndTable() {
  buffer_ += kEnd;
  Send();
}

void TableStreamWriter::Final(const TableStreamEnd& end) {
  Writer w(buffer_);
  w.Byte(kFinal);
  w.Byte(static_cast<unsigned char>(end.problem));
  w.Text(end.message);
  w.Text(end.format);
  Send();
}

void TableStreamWriter::Send() {
  send_(buffer_);
  buffer_.clear();
}

// With a null sink the stream is only checked. With a sink, records are handed on as they are
// parsed, so calls made before a broken record cannot be taken back; a caller wanting all or
// nothing checks first.
bool ReplayTableStream(std::string_view stream, TableSink* sink, TableStreamEnd& end) {
  Reader r(stream);
  bool inTable = false, final = false;
  std::string name;
  std::vector<Column> columns;
  std::vector<Cell> cells;
  while (!r.AtEnd()) {
    if (final) return false;  // nothing after the last record
    const unsigned char tag = *r.Byte();
    if (tag == kBegin) {
      const auto tableName = r.Text();
      const auto count = r.Unsigned();
      // Each column takes two bytes at least.
      if (inTable || !tableName || !count || *count > r.Left() / 2) return false;
      name.assign(*tableName);
      columns.clear();
      for (std::uint64_t i = 0; i < *count; ++i) {
        const auto columnName = r.Text();
        const auto type = r.Text();
        if (!columnName || !type) return false;
        columns.push_back({std::string(*columnName), std::string(*type)});
      }
      const auto rows = r.Unsigned();
      if (!rows || *rows > SIZE_MAX) return false;
      inTable = true;
      if (sink) sink->BeginTable(name, columns, static_cast<std::size_t>(*rows));
    } else if (tag == kRow) {
      const auto count = r.Unsigned();
      // The count must equal that of columns already parsed, so the resize below cannot be driven
      // by a made-up number.
      if (!inTable || !count || *count != columns.size()) return false;
      cells.resize(columns.size());
      for (Cell& cell : cells) {
        const auto kind = r.Byte();
        const auto has = r.Byte();
        if (!kind || !has || *kind > kLastKind || (*has & ~7u)) return false;
        cell.kind = static_cast<Cell::Kind>(*kind);
        // The cells are reused from row to row and an unsent field means zero or empty, so the
        // last row's values must go first.
        cell.integer = 0;
        cell.number = 0;
        cell.text.clear();
        if (*has & kHasInteger) {
          const auto v = r.Signed();
          if (!v) return false;
          cell.integer = *v;
        }
        if (*has & kHasNumber) {
          const auto v = r.Bits();
          if (!v) return false;
          cell.number = *v;
        }
        if (*has & kHasText) {
          const auto v = r.Text();
          if (!v) return false;
          cell.text.assign(*v);
        }
      }
      if (sink) sink->Row(cells);
    } else if (tag == kEnd) {
      if (!inTable) return false;
      inTable = false;
      if (sink) sink->EndTable();
    } else if (tag == kFinal) {
      const auto problem = r.Byte();
      const auto message = r.Text();
      const auto format = r.Text();
      if (inTable || !problem || *problem > kLastProblem || !message || !format) return false;
      end.problem = static_cast<TableProblem>(*problem);
      end.message.assign(*message);
      end.format.assign(*format);
      final = true;
    } else {
      return false;
    }
  }
  // False for an empty stream and for one cut off between two records, where no single read would
  // have failed.
  return final;
}

}  // namespace tables
