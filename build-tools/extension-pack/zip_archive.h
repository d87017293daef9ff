#pragma once
// A zip archive of stored (uncompressed) entries, the same bytes for the same
// files whatever the order they are given in or the day they are packed: the
// entries are sorted by name and every entry carries one fixed time
// (1980-01-01 00:00, the format's first day). Browsers read stored entries
// as they read deflated ones; the extension is a few small files.
#include <string>
#include <vector>

struct ZipEntry {
  std::string name;   // path inside the archive, '/'-separated
  std::string bytes;
};

namespace pack {
std::string zipArchive(std::vector<ZipEntry> entries);
}  // namespace pack

// The CRC-32 of the zip format (the polynomial 0xEDB88320, reflected).
unsigned long zip_crc32(const std::string& bytes);
