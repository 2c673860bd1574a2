#pragma once
// What the photo index checks and the picture checks share. Internal to the
// checker.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/findings.h"
#include "disc/photo_index.h"

namespace checker {

struct CheckOptions;

// The records the gallery would list, with their lines.
struct IndexScan {
  PhotoIndex records;
  // The line of each record; empty when every line after the header is one.
  std::vector<std::size_t> lineOf;
  bool stopsGallery = false;
  std::size_t LineOf(std::size_t i) const { return lineOf.empty() ? i + 2 : lineOf[i]; }
};

// The first record of each file name, by open addressing over record
// numbers: 16 bytes a record at most, where a map of views would take
// several times that on an index of millions of lines.
class FirstByName {
 public:
  explicit FirstByName(const PhotoIndex& index) : index_(index) {
    std::size_t capacity = 16;
    while (capacity < index.Count() * 2) capacity *= 2;
    slots_.assign(capacity, kEmpty);
  }
  // The first record offered with record i's name; i itself when it is the first.
  std::size_t Offer(std::size_t i) {
    const std::string_view name = index_.Field(i, kFileNameField);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = std::hash<std::string_view>()(name) & mask;; at = (at + 1) & mask) {
      if (slots_[at] == kEmpty) {
        slots_[at] = i;
        return i;
      }
      if (index_.Field(slots_[at], kFileNameField) == name) return slots_[at];
    }
  }

 private:
  static constexpr std::size_t kEmpty = static_cast<std::size_t>(-1);
  const PhotoIndex& index_;
  std::vector<std::size_t> slots_;
};

// The pictures the index lists, each name once: present, readable, decodable
// (picture_checks.cpp).
void CheckPictures(const std::string& root, const IndexScan& scan, const std::string& file,
                   const CheckOptions& options, FindingSink& out);

}  // namespace checker
