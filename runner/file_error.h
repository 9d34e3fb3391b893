// A file that the program cannot read or write, or will not write over; the
// message names the file and says why. Apart from what is wrong with a
// flight (FlightError, runner/flight.h) or in a scenario's text
// (ScenarioError): the file may be fine and the disk full.
#pragma once

#include <stdexcept>

namespace runner {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace runner
