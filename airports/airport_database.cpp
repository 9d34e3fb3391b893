#include "airports/airport_database.h"

#include <fcntl.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "common/file_access.h"

#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace airports {

const char* AirportKindName(AirportKind kind) {
  switch (kind) {
    case AirportKind::kLand:
      return "airport";
    case AirportKind::kSeaplaneBase:
      return "seaplane base";
    case AirportKind::kHeliport:
      return "heliport";
  }
  return "?";
}

const AirportRecord* AirportDatabase::Find(std::string_view identifier) const {
  for (const AirportRecord& airport : airports) {
    if (airport.identifier == identifier) return &airport;
  }
  return nullptr;
}

namespace {

// Fields after the code of a land runway row: seven of the runway, nine of
// each end.
constexpr std::size_t kRunwayFields = 1 + 7 + 2 * 9;
constexpr std::size_t kFieldsOfEnd = 9;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

struct Field {
  std::string_view text;
  std::size_t offset = 0;  // in the line
};

// Splits up to `max` fields; `count` is how many the line has in all.
template <std::size_t N>
std::size_t SplitFields(std::string_view line, std::array<Field, N>& fields, std::size_t& count) {
  std::size_t i = 0, n = 0;
  count = 0;
  while (true) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    if (i == line.size()) break;
    std::size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (n < N) fields[n++] = Field{line.substr(start, i - start), start};
    ++count;
  }
  return n;
}

// The first field of a line, the row code.
std::string_view RowCode(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  std::size_t start = i;
  while (i < line.size() && !IsBlank(line[i])) ++i;
  return line.substr(start, i - start);
}

bool ReadNumber(std::string_view text, double& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last && std::isfinite(value);
}

bool ReadInteger(std::string_view text, int& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  auto [end, error] = std::from_chars(first, last, value);
  return error == std::errc() && end == last;
}

std::string Quoted(std::string_view text) {
  // At most a few dozen bytes of the file in a message.
  constexpr std::size_t kShown = 40;
  std::string shown(text.substr(0, kShown));
  for (char& c : shown) {
    if (std::uint8_t(c) < 0x20 || c == 0x7F) c = '?';
  }
  return "'" + shown + (text.size() > kShown ? "...'" : "'");
}

}  // namespace

AirportDatabaseReader::AirportDatabaseReader(std::string file) { database_.file = std::move(file); }

void AirportDatabaseReader::Mistake(std::string_view text, std::size_t offset, std::string what) {
  mistakes_.push_back(common::TextMistake{line_, common::ColumnAt(text, offset), std::move(what)});
  if (mistakes_.size() >= common::kMistakesListed) {
    throw AirportDatabaseError(database_.file, std::move(mistakes_), line_ + 1);
  }
}

void AirportDatabaseReader::Feed(std::string_view bytes) {
  while (!bytes.empty() && !sawEnd_) {
    const void* found = std::memchr(bytes.data(), '\n', bytes.size());
    if (found == nullptr) {
      partial_.append(bytes);
      return;
    }
    std::size_t length = std::size_t(static_cast<const char*>(found) - bytes.data());
    if (partial_.empty()) {
      Line(bytes.substr(0, length));
    } else {
      partial_.append(bytes.substr(0, length));
      std::string whole = std::move(partial_);
      partial_.clear();
      Line(whole);
    }
    bytes.remove_prefix(length + 1);
  }
}

void AirportDatabaseReader::Line(std::string_view text) {
  ++line_;
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (line_ == 1) {
    // The line-end convention; a UTF-8 byte order mark before it is let be.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::string_view code = RowCode(text);
    if (code != "I" && code != "A") {
      Mistake(text, code.empty() ? 0 : std::size_t(code.data() - text.data()),
              "an airport file starts with 'I' or 'A' on its first line, found " +
                  (code.empty() ? std::string("an empty line") : Quoted(code)) +
                  ": is this an airport file?");
      throw AirportDatabaseError(database_.file, std::move(mistakes_), line_ + 1);
    }
    return;
  }
  std::string_view code = RowCode(text);
  std::size_t codeOffset = code.empty() ? 0 : std::size_t(code.data() - text.data());
  if (line_ == 2) {
    int version = 0;
    if (!ReadInteger(code, version)) {
      Mistake(text, codeOffset,
              "expected the format version (e.g. '1000 Version') on the second line, found " +
                  (code.empty() ? std::string("an empty line") : Quoted(code)));
      throw AirportDatabaseError(database_.file, std::move(mistakes_), line_ + 1);
    }
    if (version < kOldestVersion || version > kNewestVersion) {
      Mistake(text, codeOffset,
              "format version " + std::to_string(version) + " is not read (versions " +
                  std::to_string(kOldestVersion) + " to " + std::to_string(kNewestVersion) +
                  " are)");
      throw AirportDatabaseError(database_.file, std::move(mistakes_), line_ + 1);
    }
    database_.version = version;
    return;
  }
  // The rows read, by their codes; all others skipped unsplit.
  switch (code.size()) {
    case 1:
      if (code[0] == '1') Header(text, AirportKind::kLand);
      return;
    case 2:
      if (code == "16") {
        Header(text, AirportKind::kSeaplaneBase);
      } else if (code == "17") {
        Header(text, AirportKind::kHeliport);
      } else if (code == "99") {
        sawEnd_ = true;
        endLine_ = line_;
      }
      return;
    case 3:
      if (code == "100") Runway(text);
      return;
    default:
      return;
  }
}

void AirportDatabaseReader::Header(std::string_view text, AirportKind kind) {
  std::array<Field, 5> fields;
  std::size_t count = 0;
  std::size_t n = SplitFields(text, fields, count);
  const char* what = AirportKindName(kind);
  if (n < 5) {
    Mistake(text, text.size(),
            std::string("the header of this ") + what +
                " needs its elevation, tower flag, deprecated field and identifier before "
                "its name; this row ends after " +
                std::to_string(n - 1) + " of them");
    return;
  }
  AirportRecord airport;
  airport.kind = kind;
  airport.line = line_;
  if (!ReadInteger(fields[1].text, airport.elevationFeet)) {
    Mistake(text, fields[1].offset,
            std::string("expected the ") + what + "'s elevation in whole feet, found " +
                Quoted(fields[1].text));
    return;
  }
  airport.identifier = std::string(fields[4].text);
  std::size_t nameStart = fields[4].offset + fields[4].text.size();
  while (nameStart < text.size() && IsBlank(text[nameStart])) ++nameStart;
  std::size_t nameEnd = text.size();
  while (nameEnd > nameStart && IsBlank(text[nameEnd - 1])) --nameEnd;
  airport.name = std::string(text.substr(nameStart, nameEnd - nameStart));
  database_.airports.push_back(std::move(airport));
}

void AirportDatabaseReader::Runway(std::string_view text) {
  std::array<Field, kRunwayFields + 1> fields;
  std::size_t count = 0;
  SplitFields(text, fields, count);
  if (database_.airports.empty()) {
    Mistake(text, fields[0].offset,
            "a land runway row before any airport header (row 1, 16 or 17)");
    return;
  }
  if (count != kRunwayFields) {
    std::size_t at = count > kRunwayFields ? fields[kRunwayFields].offset : text.size();
    Mistake(text, at,
            "a land runway row has " + std::to_string(kRunwayFields - 1) +
                " fields after its code, this one has " + std::to_string(count - 1));
    return;
  }
  LandRunway runway;
  runway.line = line_;
  if (!ReadNumber(fields[1].text, runway.width) || !(runway.width > 0)) {
    Mistake(text, fields[1].offset,
            "expected the runway's width in metres (a number above 0), found " +
                Quoted(fields[1].text));
    return;
  }
  static constexpr const char* kEndNames[2] = {"first", "second"};
  for (int e = 0; e < 2; ++e) {
    std::size_t base = 8 + kFieldsOfEnd * std::size_t(e);
    RunwayEndRecord& end = runway.ends[e];
    end.designator = std::string(fields[base].text);
    const std::string which = std::string("the ") + kEndNames[e] + " end's ";
    const Field& latitude = fields[base + 1];
    if (!ReadNumber(latitude.text, end.latitude)) {
      Mistake(text, latitude.offset,
              "expected " + which + "latitude in degrees, found " + Quoted(latitude.text));
      return;
    }
    if (end.latitude < -90 || end.latitude > 90) {
      Mistake(text, latitude.offset,
              which + "latitude must be from -90 to 90 degrees, not " + std::string(latitude.text));
      return;
    }
    const Field& longitude = fields[base + 2];
    if (!ReadNumber(longitude.text, end.longitude)) {
      Mistake(text, longitude.offset,
              "expected " + which + "longitude in degrees, found " + Quoted(longitude.text));
      return;
    }
    if (end.longitude < -180 || end.longitude > 180) {
      Mistake(
          text, longitude.offset,
          which + "longitude must be from -180 to 180 degrees, not " + std::string(longitude.text));
      return;
    }
    const Field& displaced = fields[base + 3];
    // Some files hold a negative one; read as written.
    if (!ReadNumber(displaced.text, end.displacedThreshold)) {
      Mistake(
          text, displaced.offset,
          "expected " + which + "displaced threshold in metres, found " + Quoted(displaced.text));
      return;
    }
  }
  if (runway.ends[0].latitude == runway.ends[1].latitude &&
      runway.ends[0].longitude == runway.ends[1].longitude) {
    Mistake(text, fields[8].offset,
            "the two ends of runway " + Quoted(runway.Name()) +
                " are at the same place: it has no direction");
    return;
  }
  database_.airports.back().runways.push_back(std::move(runway));
}

AirportDatabase AirportDatabaseReader::Finish() {
  if (!partial_.empty() && !sawEnd_) {
    std::string last = std::move(partial_);
    partial_.clear();
    Line(last);
  }
  if (line_ < 2) {
    mistakes_.push_back(common::TextMistake{0, 0,
                                            line_ == 0
                                                ? "the file is empty: is this an airport file?"
                                                : "the file ends before its format version line"});
  } else if (!sawEnd_) {
    mistakes_.push_back(
        common::TextMistake{0, 0, "the file ends without its closing '99' row: was it cut short?"});
  }
  if (!mistakes_.empty()) throw AirportDatabaseError(database_.file, std::move(mistakes_));
  return std::move(database_);
}

AirportDatabase ParseAirportDatabase(std::string_view text, const std::string& file) {
  AirportDatabaseReader reader(file);
  reader.Feed(text);
  return reader.Finish();
}

AirportDatabase ReadAirportDatabase(const std::string& path) {
  auto fail = [&path](const std::string& why) {
    throw AirportDatabaseError(path, {common::TextMistake{0, 0, why}});
  };
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) fail("is a folder, not an airport file");
  int fd = ::open(path.c_str(), O_RDONLY | O_BINARY);
  if (fd < 0) fail("cannot read the airport file: " + common::FileReason(errno));
  gzFile file = gzdopen(fd, "rb");
  if (file == nullptr) {
    ::close(fd);
    fail("cannot read the airport file: out of memory");
  }
  std::unique_ptr<gzFile_s, int (*)(gzFile)> closer(file, gzclose);
  gzbuffer(file, 1 << 17);
  AirportDatabaseReader reader(path);
  std::unique_ptr<char[]> chunk(new char[1 << 18]);
  while (true) {
    int got = gzread(file, chunk.get(), 1 << 18);
    if (got < 0) {
      int code = 0;
      const char* why = gzerror(file, &code);
      if (code == Z_ERRNO) fail("cannot read the airport file: " + common::FileReason(errno));
      fail(std::string("the compressed data is damaged (") + why + ")");
    }
    if (got == 0) break;
    reader.Feed(std::string_view(chunk.get(), std::size_t(got)));
  }
  int code = 0;
  const char* why = gzerror(file, &code);
  if (code != Z_OK) fail(std::string("the compressed data is damaged (") + why + ")");
  return reader.Finish();
}

}  // namespace airports
