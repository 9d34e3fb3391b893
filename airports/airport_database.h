// The airport database: the airport headers and land runways of an airport
// file in the world's common text format (versions 1000 to 1200), plain or
// gzip-compressed, read as a stream.
//
// The file: line 1 is "I" or "A" (the line-end convention), line 2 starts
// with the format version ("1000 Version - ..."), then one row a line, its
// first field the row code, fields separated by runs of blanks; "99" alone
// ends the file. An airport is its header row (1 land airport, 16 seaplane
// base, 17 heliport: elevation in feet, tower, deprecated, identifier, then
// the name as the rest of the line) and the rows up to the next header. Of
// the rest only row 100 (a land runway: width in metres, six surface and
// lighting fields, then each end's designator, latitude, longitude,
// displaced threshold in metres and five more fields) is read; every other
// row is skipped by its code alone.
//
// The data is read at run time from where the user keeps it; nothing of it
// is part of this project.
//
// Threading: none; a database is plain data once read.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_input.h"

namespace airports {

// Where Debian's flightgear-data-base package installs its airport file.
inline constexpr const char* kPackagedAirportFile =
    "/usr/share/games/flightgear/Airports/apt.dat.gz";

// The format versions read.
inline constexpr int kOldestVersion = 1000;
inline constexpr int kNewestVersion = 1200;

// One end of a land runway: where a take-off in its direction starts.
struct RunwayEndRecord {
  std::string designator;         // "09", "27L", "H1" ...
  double latitude = 0;            // degrees, WGS84
  double longitude = 0;           // degrees, WGS84
  double displacedThreshold = 0;  // metres from the end along the runway (as written)
};

struct LandRunway {
  double width = 0;  // metres
  RunwayEndRecord ends[2];
  int line = 0;  // where it was read
  // "09/27": both ends' designators.
  std::string Name() const { return ends[0].designator + "/" + ends[1].designator; }
};

enum class AirportKind { kLand = 1, kSeaplaneBase = 16, kHeliport = 17 };
const char* AirportKindName(AirportKind kind);

struct AirportRecord {
  AirportKind kind = AirportKind::kLand;
  std::string identifier;  // ICAO or a local code, as written
  std::string name;        // may hold blanks; the file's bytes
  int elevationFeet = 0;
  int line = 0;                     // of the header row
  std::vector<LandRunway> runways;  // in the file's order
  double ElevationMetres() const { return elevationFeet * 0.3048; }
};

struct AirportDatabase {
  std::string file;  // as named when read, for messages
  int version = 0;
  std::vector<AirportRecord> airports;  // in the file's order
  // The first airport with this identifier (case as written), or null.
  const AirportRecord* Find(std::string_view identifier) const;
};

// A database that cannot be read: every mistake located "FILE:LINE:COLUMN:
// reason" as in any text file the host reads (common/text_input.h); reading
// stops after common::kMistakesListed of them.
class AirportDatabaseError : public common::TextFileError {
 public:
  using common::TextFileError::TextFileError;
};

// Reads a database file, plain or gzip (told by its first bytes).
// Throws AirportDatabaseError, also when the file cannot be opened or its
// compressed data is damaged (with the reason).
AirportDatabase ReadAirportDatabase(const std::string& path);

// Reads a database from its text; `file` names it in messages.
AirportDatabase ParseAirportDatabase(std::string_view text, const std::string& file);

// Feeds a database a chunk of text at a time: what both readers above use.
class AirportDatabaseReader {
 public:
  explicit AirportDatabaseReader(std::string file);
  // The next bytes of the file, cut anywhere.
  void Feed(std::string_view bytes);
  // The end of the file. Throws AirportDatabaseError when it held mistakes.
  AirportDatabase Finish();

 private:
  void Line(std::string_view text);
  void Header(std::string_view text, AirportKind kind);
  void Runway(std::string_view text);
  void Mistake(std::string_view text, std::size_t offset, std::string what);

  AirportDatabase database_;
  std::string partial_;  // a line cut by the end of a chunk
  int line_ = 0;
  bool sawEnd_ = false;
  int endLine_ = 0;
  std::vector<common::TextMistake> mistakes_;
};

}  // namespace airports
