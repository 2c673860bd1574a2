/*
 * Takes a file's stamp by mapping the program's path to the host and asking the file system for
 * type, size and last write time in turn. A failure at any step gives the default stamp, and two
 * such stamps compare equal.
 */
#include "host/file_stamp.h"

#include <filesystem>

#include "host/host.h"

FileStamp StampOf(const std::string& fileName) {
  namespace fs = std::filesystem;
  // The overloads taking an error code report failure here instead of throwing.
  std::error_code ec;
#if defined(_WIN32)
  // A narrow path would be read in the user's code page.
  const fs::path path(host::ToWidePath(host::MapPath(fileName)));
#else
  const fs::path path(host::MapPath(fileName));
#endif
  FileStamp stamp;
  if (!fs::is_regular_file(path, ec) || ec) return stamp;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return stamp;
  const fs::file_time_type modified = fs::last_write_time(path, ec);
  if (ec) return stamp;
  stamp.regular = true;
  stamp.size = size;
  stamp.modified = static_cast<std::int64_t>(modified.time_since_epoch().count());
  return stamp;
}
