// Reads a scenario file.
//
// The format: one statement per line; `#` starts a comment that runs to the
// end of the line; words are separated by blanks; a text with blanks, or any
// text that must be matched byte for byte, goes in double quotes (inside,
// \" stands for a quote and \\ for a backslash). Line ends are LF or CR LF;
// a UTF-8 byte order mark at the start is skipped; the text is UTF-8, and no
// line holds a control character other than tab. Numbers are decimal (12, -3.5, 1e3), each within
// the range of its field (scenarios/README.md lists them). Units: metres
// (first component north, second east, altitude up), headings in degrees
// clockwise from north, times in seconds, speeds in metres per second.
// Heights are above the field elevation.
//
// The world (each at most once, except hill, runway and binding):
//   title "TEXT"                   what the scenario shows, for the log
//   frame-rate N                   frames per second, 1 to 1000 (default 30)
//   elevation M                    the field elevation (default 0)
//   hill X Y RADIUS HEIGHT         a round hill on top of the field
//   reference-direction DEG        what the host's direction record reports (integer)
//   tow-scale S                    the tow distance scale of the user aircraft (default 2.5)
//   airport-range M                how far the runway query looks (default 20000)
//   runway NAME end HDG X Y [ALT] end HDG X Y [ALT] [width M]
//                                  a runway and its two ends, each with the heading
//                                  of a take-off from it; ALT defaults to the ground
//   airport ICAO [runway END]      the world is this airport of the airport database
//                                  and its neighbours, in place of typed runways
//                                  (runner/scenario_airports.h); with END the aircraft
//                                  stands at that runway end's threshold, heading along it
//   aircraft X Y heading HDG       where the tow plane (the user aircraft) stands
//   binding COMMAND FIRST SECOND   a key binding the host holds before the plug-in loads
//   duration SECONDS               how long the flight lasts (default: 10 s past
//                                  the last action or segment start)
//
// The tow plane's flight plan, flown segment after segment; `at T` before
// `tow` holds a segment back until that time:
//   [at T] tow taxi to X Y [speed V]               on the ground, stops there (5 m/s)
//   [at T] tow take-off [accel A] [speed V] [climb R]
//                        roll along the heading at A (2 m/s²) to V (30 m/s), lift off,
//                        then climb at R (3 m/s); ends at lift-off, the climb goes on
//   [at T] tow climb RATE [to HEIGHT]              set the vertical speed (ends at HEIGHT)
//   [at T] tow level [at HEIGHT] [rate R]          level off (after reaching HEIGHT at R)
//   [at T] tow turn [left|right] to HDG [rate R]   turn at R degrees a second (3)
//   [at T] tow speed V [accel A]                   change speed at A (1 m/s²)
//   [at T] tow straight SECONDS                    keep everything as it is
//   [at T] tow land [rate R] [brake B]             sink at R (3 m/s) to the ground,
//                                                  brake at B (2 m/s²) to a stop
//
// What the user does:
//   at T menu "MENU" "ENTRY"       select a menu entry
//   at T pick "TEXT"               choose the pop-up item with this text
//   at T ok                        press OK in the open window
//   at T key COMMAND               press a key command's binding (tag or display name)
//   at T key FIRST SECOND          press a binding
//   at T bind COMMAND FIRST SECOND rebind a key command
//   at T reset                     the host resets the fleet
//
// What the flight must show (checked at the end; a failure exits with 1):
//   expect messages "TEXT" ...     the on-screen messages in order, a run of
//                                  repeats counted once (may span several lines)
//   expect glider NAME STATE [above H]
//                                  STATE: lined-up, towed, holding, flying, landed;
//                                  H: height above the ground at the end, at least
//   expect gliders N               glider objects alive at the end
#pragma once

#include <string>
#include <vector>

#include "host/text_input.h"
#include "runner/scenario.h"

namespace runner {

// A scenario that cannot be read. It lists every mistake of the file
// (host/text_input.h): what() holds one a line, "FILE:LINE:COLUMN: ...", in
// file order, so its first line is the first mistake; "FILE: ..." when the
// file as a whole is at fault: it cannot be read (line() is 0), or it has no
// aircraft statement. Reading stops after standin::kMistakesListed mistakes.
class ScenarioError : public standin::TextFileError {
 public:
  ScenarioError(const std::string& file, int line, const std::string& what);
  ScenarioError(const std::string& file, std::vector<standin::TextMistake> mistakes,
                int stoppedAtLine = 0);
};

// Parses the text of a scenario; `file` names it in error messages.
// Throws ScenarioError.
Scenario ParseScenario(const std::string& text, const std::string& file);
// Reads and parses a scenario file; kStandardInputPath reads standard input,
// and kStandardInputName names it in messages and output names. Throws
// ScenarioError, also when the file cannot be read (with the system's
// reason).
inline constexpr const char* kStandardInputPath = "-";
inline constexpr const char* kStandardInputName = "stdin";
Scenario LoadScenario(const std::string& path);

}  // namespace runner
