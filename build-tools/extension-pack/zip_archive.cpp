/*
 * Builds a zip archive in memory from named byte strings, storing them uncompressed. One pass over
 * the sorted entries writes each local header and its data to one string and the matching central
 * directory record to another; the directory and the end record are then appended. Time, versions
 * and file mode are constants, so the output depends only on names and contents. Input outside the
 * checked limits throws std::invalid_argument.
 */
#include "zip_archive.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <stdexcept>

namespace {

// Entry n is what byte n becomes after eight one-bit steps, worked out at compile time, so
// zip_crc32 needs one lookup a byte.
constexpr std::array<uint32_t, 256> crcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr auto kCrcTable = crcTable();

// MS-DOS date of 1980-01-01 (day 1, month 1, year 0), time 00:00:00.
constexpr uint16_t kDosDate = (1 << 5) | 1;
constexpr uint16_t kDosTime = 0;
constexpr uint16_t kVersionNeeded = 10;            // stored entries only
constexpr uint16_t kVersionMadeBy = (3 << 8) | 20;  // Unix, format 2.0
constexpr uint16_t kUtf8Names = 1 << 11;
constexpr uint32_t kRegularFile = 0100644u << 16;   // Unix mode in the high half

void put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& out, uint32_t v) {
  put16(out, static_cast<uint16_t>(v & 0xffff));
  put16(out, static_cast<uint16_t>(v >> 16));
}

}  // namespace

// Starts from all ones and inverts at the end, as the format's CRC does; empty input gives 0.
unsigned long zip_crc32(const std::string& bytes) {
  uint32_t c = 0xffffffffu;
  for (unsigned char b : bytes) c = kCrcTable[(c ^ b) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

std::string pack::zipArchive(std::vector<ZipEntry> entries) {
  // Sorting also brings equal names side by side, so the duplicate check need only compare
  // neighbours.
  std::sort(entries.begin(), entries.end(), [](const ZipEntry& a, const ZipEntry& b) { return a.name < b.name; });
  for (size_t i = 1; i < entries.size(); ++i)
    if (entries[i].name == entries[i - 1].name) throw std::invalid_argument("twice in the archive: " + entries[i].name);
  std::string out, directory;
  for (const ZipEntry& e : entries) {
    // Names have a 16-bit length field, sizes and offsets 32-bit ones, where 0xffffffff is
    // reserved for zip64. out.size() is tested because it becomes this entry's offset.
    if (e.name.empty() || e.name.size() > 0xffff || e.bytes.size() >= 0xffffffffu || out.size() >= 0xffffffffu)
      throw std::invalid_argument("cannot store in a plain zip archive: " + e.name);
    const auto crc = static_cast<uint32_t>(zip_crc32(e.bytes));
    const auto size = static_cast<uint32_t>(e.bytes.size());
    // Taken before the local header is written. That header is 30 bytes, so after a first entry
    // "a.js" of 10 bytes the next offset is 44.
    const auto offset = static_cast<uint32_t>(out.size());
    const auto nameLength = static_cast<uint16_t>(e.name.size());

    put32(out, 0x04034b50);
    put16(out, kVersionNeeded);
    put16(out, kUtf8Names);
    put16(out, 0);  // stored
    put16(out, kDosTime);
    put16(out, kDosDate);
    put32(out, crc);
    put32(out, size);
    put32(out, size);
    put16(out, nameLength);
    put16(out, 0);  // no extra field
    out += e.name;
    out += e.bytes;

    put32(directory, 0x02014b50);
    put16(directory, kVersionMadeBy);
    put16(directory, kVersionNeeded);
    put16(directory, kUtf8Names);
    put16(directory, 0);
    put16(directory, kDosTime);
    put16(directory, kDosDate);
    put32(directory, crc);
    put32(directory, size);
    put32(directory, size);
    put16(directory, nameLength);
    put16(directory, 0);  // extra
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk
    put16(directory, 0);  // internal attributes
    put32(directory, kRegularFile);
    put32(directory, offset);
    directory += e.name;
  }
  if (entries.size() > 0xffff) throw std::invalid_argument("too many entries for a plain zip archive");
  // Must be read before the directory is appended, since the end record points at the directory's
  // start.
  const auto directoryOffset = static_cast<uint32_t>(out.size());
  out += directory;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<uint16_t>(entries.size()));
  put16(out, static_cast<uint16_t>(entries.size()));
  put32(out, static_cast<uint32_t>(directory.size()));
  put32(out, directoryOffset);
  put16(out, 0);  // no comment
  return out;
}
