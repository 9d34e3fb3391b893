// Reading airport files: the rows the runway query needs, in both format
// versions and both encodings, and every kind of malformed row refused with
// its line, column and reason. The fixtures are made-up airports
// (tests/airports/).
#include <gtest/gtest.h>

#include <cmath>

#include "airports/airport_database.h"
#include "airports/airport_places.h"
#include "tests/test_paths.h"

namespace airports {
namespace {

using standin::testing::SourcePath;

TEST(AirportDatabase, ReadsHeadersAndLandRunwaysAndSkipsEveryOtherRow) {
  AirportDatabase db = ReadAirportDatabase(SourcePath("tests/airports/fixture.dat"));
  EXPECT_EQ(db.version, 1100);
  std::vector<std::string> identifiers;
  for (const AirportRecord& airport : db.airports) identifiers.push_back(airport.identifier);
  EXPECT_EQ(identifiers,
            (std::vector<std::string>{"XVCR", "XVPL", "XVNO", "XVTA", "XVTB", "XVHP", "XVSB"}));
  const AirportRecord* crossing = db.Find("XVCR");
  ASSERT_NE(crossing, nullptr);
  EXPECT_EQ(crossing->name, "Crossing Field");
  EXPECT_EQ(crossing->elevationFeet, 1320);
  EXPECT_NEAR(crossing->ElevationMetres(), 402.336, 1e-9);
  EXPECT_EQ(crossing->line, 4);
  // The taxiway, pavement and ramp rows between its runways and the next
  // header belong to no runway.
  ASSERT_EQ(crossing->runways.size(), 2u);
  const LandRunway& first = crossing->runways[0];
  EXPECT_EQ(first.Name(), "09/27");
  EXPECT_EQ(first.width, 45);
  EXPECT_EQ(first.ends[0].latitude, 47.0);
  EXPECT_EQ(first.ends[0].longitude, 7.98417614);
  EXPECT_EQ(first.ends[1].displacedThreshold, 150);
  EXPECT_EQ(crossing->runways[1].Name(), "18/36");
  EXPECT_EQ(db.Find("XVPL")->runways.size(), 3u);
  // Heliports and seaplane bases are read, without land runways: their
  // helipads and water runways are other rows.
  EXPECT_EQ(db.Find("XVHP")->kind, AirportKind::kHeliport);
  EXPECT_TRUE(db.Find("XVHP")->runways.empty());
  EXPECT_EQ(db.Find("XVSB")->kind, AirportKind::kSeaplaneBase);
  EXPECT_EQ(db.Find("XVSB")->name, "Lake Seaplane Base");
  EXPECT_EQ(db.Find("xvcr"), nullptr);
}

TEST(AirportDatabase, ReadsTheOldestVersionPlainAndGzipAlike) {
  AirportDatabase plain = ReadAirportDatabase(SourcePath("tests/airports/version1000.dat"));
  AirportDatabase packed = ReadAirportDatabase(SourcePath("tests/airports/version1000.dat.gz"));
  EXPECT_EQ(plain.version, 1000);
  EXPECT_EQ(packed.version, 1000);
  ASSERT_EQ(packed.airports.size(), 1u);
  ASSERT_EQ(packed.airports[0].runways.size(), 1u);
  EXPECT_EQ(packed.airports[0].runways[0].ends[1].longitude,
            plain.airports[0].runways[0].ends[1].longitude);
  EXPECT_EQ(packed.file, SourcePath("tests/airports/version1000.dat.gz"));
}

TEST(AirportDatabase, LinesCutAcrossChunksReadAsWhole) {
  std::string text =
      "A\n1200 Version\n1 10 0 0 XVCH Chunked Strip\n"
      "100 20.00 1 0 0.25 0 0 0 04 10.0 20.0 0 0 0 0 0 0 22 10.01 20.01 0 0 0 0 0 0\n99\n";
  AirportDatabaseReader reader("chunks.dat");
  for (char c : text) reader.Feed(std::string_view(&c, 1));
  AirportDatabase db = reader.Finish();
  ASSERT_EQ(db.airports.size(), 1u);
  EXPECT_EQ(db.airports[0].name, "Chunked Strip");
  ASSERT_EQ(db.airports[0].runways.size(), 1u);
  EXPECT_EQ(db.airports[0].runways[0].ends[1].designator, "22");
}

// A good head and airport, then the row under test.
constexpr const char* kHead = "I\n1000 Version - test\n1 100 0 0 XVAA Alpha\n";
constexpr const char* kGoodEnds = "09 10.0 20.0 0.00 0.00 2 0 0 0 27 10.0 20.02 0.00 0.00 2 0 0 0";

struct MalformedCase {
  const char* name;
  std::string text;
  int line;
  int column;
  const char* reason;  // a part of the message
};

class MalformedFile : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedFile, IsRefusedWithItsLineColumnAndReason) {
  const MalformedCase& c = GetParam();
  try {
    ParseAirportDatabase(c.text, "bad.dat");
    FAIL() << "read without a mistake";
  } catch (const AirportDatabaseError& error) {
    ASSERT_FALSE(error.mistakes().empty());
    const common::TextMistake& first = error.mistakes().front();
    EXPECT_EQ(first.line, c.line) << error.what();
    EXPECT_EQ(first.column, c.column) << error.what();
    EXPECT_NE(first.message.find(c.reason), std::string::npos) << error.what();
    EXPECT_EQ(error.file(), "bad.dat");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MalformedFile,
    ::testing::Values(
        MalformedCase{"NotAnAirportFile", "runway 09 end 90 0 0\n", 1, 1, "starts with 'I' or 'A'"},
        MalformedCase{"NoVersion", "I\nVersion 1000\n", 2, 1, "expected the format version"},
        MalformedCase{"VersionTooOld", "I\n850 Version\n1 1 0 0 X Y\n99\n", 2, 1,
                      "format version 850 is not read (versions 1000 to 1200 are)"},
        MalformedCase{"VersionTooNew", "I\n1300 Version\n99\n", 2, 1, "format version 1300"},
        MalformedCase{"HeaderWithoutIdentifier", "I\n1000 Version\n17 100 0 0\n99\n", 3, 11,
                      "the header of this heliport needs its elevation"},
        MalformedCase{"ElevationNotWhole", "I\n1000 Version\n1 12.5 0 0 XVAA Alpha\n99\n", 3, 3,
                      "elevation in whole feet, found '12.5'"},
        MalformedCase{"RunwayBeforeAnyAirport",
                      std::string("I\n1000 Version\n100 30 1 0 0.25 0 2 0 ") + kGoodEnds + "\n99\n",
                      3, 1, "before any airport header"},
        MalformedCase{"RunwayMissingAField",
                      std::string(kHead) + "100 30 1 0 0.25 0 2 " + kGoodEnds + "\n99\n", 4, 83,
                      "25 fields after its code, this one has 24"},
        MalformedCase{"RunwayWithAFieldTooMany",
                      std::string(kHead) + "100 30 1 0 0.25 0 2 0 " + kGoodEnds + " 7\n99\n", 4, 86,
                      "this one has 26"},
        MalformedCase{"WidthNotANumber",
                      std::string(kHead) + "100 wide 1 0 0.25 0 2 0 " + kGoodEnds + "\n99\n", 4, 5,
                      "width in metres (a number above 0), found 'wide'"},
        MalformedCase{"WidthZero",
                      std::string(kHead) + "100 0 1 0 0.25 0 2 0 " + kGoodEnds + "\n99\n", 4, 5,
                      "width"},
        MalformedCase{"LatitudeOutOfRange",
                      std::string(kHead) +
                          "100 30 1 0 0.25 0 2 0 09 91.0 20.0 0 0 2 0 0 0 27 10.0 20.02 0 0 2 0 "
                          "0 0\n99\n",
                      4, 26, "the first end's latitude must be from -90 to 90 degrees, not 91.0"},
        MalformedCase{"LongitudeNotANumber",
                      std::string(kHead) +
                          "100 30 1 0 0.25 0 2 0 09 10.0 20.0 0 0 2 0 0 0 27 10.0 east 0 0 2 0 0 "
                          "0\n99\n",
                      4, 56, "expected the second end's longitude in degrees, found 'east'"},
        MalformedCase{"LongitudeOutOfRange",
                      std::string(kHead) +
                          "100 30 1 0 0.25 0 2 0 09 10.0 -180.5 0 0 2 0 0 0 27 10.0 20.0 0 0 2 0 0 "
                          "0\n99\n",
                      4, 31, "longitude must be from -180 to 180 degrees, not -180.5"},
        MalformedCase{"DisplacedThresholdNotANumber",
                      std::string(kHead) +
                          "100 30 1 0 0.25 0 2 0 09 10.0 20.0 x 0 2 0 0 0 27 10.0 20.02 0 0 2 0 0 "
                          "0\n99\n",
                      4, 36, "displaced threshold in metres, found 'x'"},
        MalformedCase{"EndsAtOnePlace",
                      std::string(kHead) +
                          "100 30 1 0 0.25 0 2 0 09 10.0 20.0 0 0 2 0 0 0 27 10.0 20.0 0 0 2 0 0 "
                          "0\n99\n",
                      4, 23, "at the same place"},
        MalformedCase{"NoClosingRow", std::string(kHead), 0, 0, "without its closing '99' row"},
        MalformedCase{"Empty", "", 0, 0, "the file is empty"}),
    [](const ::testing::TestParamInfo<MalformedCase>& param) { return param.param.name; });

TEST(AirportDatabase, ReportsEveryMalformedRowAndStopsAfterTheListedNumber) {
  std::string text = kHead;
  for (int i = 0; i < 30; ++i) text += "100 wide 1 0 0.25 0 2 0 " + std::string(kGoodEnds) + "\n";
  text += "99\n";
  try {
    ParseAirportDatabase(text, "many.dat");
    FAIL();
  } catch (const AirportDatabaseError& error) {
    EXPECT_EQ(error.mistakes().size(), common::kMistakesListed);
    EXPECT_EQ(error.mistakes()[1].line, 5);
    EXPECT_NE(std::string(error.what()).find("many.dat:24: reading stopped here"),
              std::string::npos)
        << error.what();
  }
}

TEST(AirportDatabase, FilesThatCannotBeReadGiveTheReason) {
  struct Case {
    std::string path;
    const char* reason;
  };
  for (const Case& c : {Case{SourcePath("tests/airports/no-such.dat"), "no such file"},
                        Case{SourcePath("tests/airports"), "is a folder"}}) {
    try {
      ReadAirportDatabase(c.path);
      ADD_FAILURE() << c.path;
    } catch (const AirportDatabaseError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
      EXPECT_EQ(error.line(), 0);
    }
  }
}

TEST(AirportDatabase, ACutGzipFileIsDamagedNotShort) {
  std::string path = standin::testing::TempPath("cut.dat.gz");
  std::string whole;
  {
    FILE* in = std::fopen(SourcePath("tests/airports/version1000.dat.gz").c_str(), "rb");
    ASSERT_NE(in, nullptr);
    char buffer[4096];
    std::size_t n = std::fread(buffer, 1, sizeof buffer, in);
    std::fclose(in);
    whole.assign(buffer, n);
  }
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(whole.data(), 1, whole.size() - 12, out);
  std::fclose(out);
  try {
    ReadAirportDatabase(path);
    FAIL();
  } catch (const AirportDatabaseError& error) {
    EXPECT_NE(std::string(error.what()).find("damaged"), std::string::npos) << error.what();
  }
  std::remove(path.c_str());
}

// --- Places in the host's metres ---------------------------------------------

TEST(AirportPlaces, BearingsAlongRunwaysOnBothSidesOfNorthAndAcrossTheDateLine) {
  struct Case {
    const char* name;
    double lat1, lon1, lat2, lon2;
    double bearing;
  };
  for (const Case& c :
       {Case{"east", 0, 0, 0, 1, 90}, Case{"south", 1, 0, 0, 0, 180},
        Case{"just east of north", 46.49461147, 7.39958975, 46.50538853, 7.40041025, 3.0},
        Case{"just west of north", 46.5, 7.4, 46.51, 7.3999, 359.606},
        Case{"west across the date line", 10, -179.99, 10, 179.99, 270}}) {
    EXPECT_NEAR(TrueBearing(c.lat1, c.lon1, c.lat2, c.lon2), c.bearing, 0.01) << c.name;
  }
}

TEST(AirportPlaces, FrameAndGreatCircleAgreeNearTheOrigin) {
  LocalFrame frame(47.0, 8.0);
  Point p = frame.ToFrame(47.0, 8.01582386);
  EXPECT_NEAR(p.north, 0, 1e-9);
  EXPECT_NEAR(p.east, 1200, 0.01);
  Point q = frame.ToFrame(47.00809388, 8.0);
  EXPECT_NEAR(q.north, 900, 0.01);
  EXPECT_NEAR(GreatCircleDistance(47.0, 8.0, 47.0, 8.01582386), 1200, 0.5);
  LocalFrame dateLine(0, 179.999);
  EXPECT_NEAR(dateLine.ToFrame(0, -179.999).east, 222.4, 0.1);
}

TEST(AirportPlaces, NeighboursAreTheAirportsWithARunwayEndInRange) {
  AirportDatabase db = ReadAirportDatabase(SourcePath("tests/airports/fixture.dat"));
  NeighbourIndex index(db);
  auto names = [&db](const std::vector<std::size_t>& found) {
    std::vector<std::string> list;
    for (std::size_t i : found) list.push_back(db.airports[i].identifier);
    return list;
  };
  LatLon twinA = RunwayCentre(*db.Find("XVTA"));
  // Twin B's centre is 4.46 km away, its nearer end 4.50 km: the ends count.
  EXPECT_EQ(names(index.Near(twinA, 4480)), (std::vector<std::string>{"XVTA"}));
  EXPECT_EQ(names(index.Near(twinA, 4520)), (std::vector<std::string>{"XVTA", "XVTB"}));
  // Heliports and seaplane bases have no land runway to be found by.
  EXPECT_EQ(names(index.Near(LatLon{47.1, 8.1}, 500)), std::vector<std::string>{});
  EXPECT_EQ(names(index.Near(RunwayCentre(*db.Find("XVCR")), 80000)),
            (std::vector<std::string>{"XVCR", "XVPL", "XVNO"}));
}

}  // namespace
}  // namespace airports
