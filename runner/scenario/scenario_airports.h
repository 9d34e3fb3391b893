// A scenario's world made of an airport database (airports/): the airport a
// scenario names with `airport ICAO [runway END]`, and every airport with a
// land runway end within the scenario's airport-range of its runway ends.
//
// The host's metres are measured from the named airport's reference point:
// the mean of its runway ends (the format's oldest version gives an airport
// no reference point of its own), first component north, second east
// (airports/airport_places.h). Each runway end is where the database puts
// it, at its airport's elevation; its heading is the true bearing from it to
// the runway's other end. With `runway END` the aircraft stands at that
// end's threshold (its displaced threshold along the runway from the end),
// heading along the runway. Without `elevation`, the field elevation is the
// named airport's.
//
// The host then answers the runway query as a host with an airport database
// would: the land runways of the nearest airport (by its closest runway end)
// within range, in the database's order (standin::World::AirportChoice).
#pragma once

#include <cstddef>
#include <string>

#include "airports/airport_database.h"
#include "airports/airport_places.h"
#include "runner/scenario/scenario.h"

namespace runner {

// Where Debian's package installs its airport file (airports/).
using airports::kPackagedAirportFile;

// The airport file to read when none is named: the packaged one when it is
// installed, else empty.
std::string DefaultAirportFile();

// What to tell a user who has no airport database.
std::string HowToGetAirports();

// Makes the scenario's world the airport `index` of the database and its
// neighbours (found through `neighbours`, which must be the database's):
// sets runways, airports and, unless given, the elevation. With runway >= 0
// the aircraft stands at that runway's end `end` (0 or 1), as with
// `airport ICAO runway END`.
void PlaceAtAirport(Scenario& scenario, const airports::AirportDatabase& database,
                    const airports::NeighbourIndex& neighbours, std::size_t index, int runway = -1,
                    int end = 0);

// The world of a scenario that names an airport (Scenario::airport), from
// the database at `airportFile` (empty: there is none, and the error says
// how to get one); a scenario that names none is left as it is. A database is read once per
// process and kept. Throws ScenarioError at the `airport` line for an
// identifier or runway end the database does not hold, or when there is no
// database (saying how to get one), and airports::AirportDatabaseError when
// the database cannot be read.
void ResolveScenarioAirport(Scenario& scenario, const std::string& airportFile);

// What the world of a scenario at an airport is, for the report's head:
// "airport XVCR "Crossing Field" at 402 m, runways 09/27, 18/36; 1 neighbour
// (XVTB)"; the database's texts shown safely. Empty for typed runways.
std::string AirportWorldText(const Scenario& scenario);

// The database at `path`, read once per process and kept.
const airports::AirportDatabase& KeptAirportDatabase(const std::string& path);
const airports::NeighbourIndex& KeptNeighbourIndex(const std::string& path);

}  // namespace runner
