// A file that the program cannot read or write, or will not write over; the
// message names the file and says why. Apart from what is wrong with a
// flight (FlightError, runner/flight/flight.h) or in a scenario's text
// (ScenarioError): the file may be fine and the disk full.
#pragma once

#include "common/bad_input.h"

namespace common {

class FileError : public BadInputError {
 public:
  using BadInputError::BadInputError;
};

// An output that could not be written whole for want of room: the disk or
// the quota is full, or a file size limit is reached. Not bad input, and
// its own exit status (kExitNoSpace).
class NoSpaceError : public FileError {
 public:
  using FileError::FileError;
};

}  // namespace common
