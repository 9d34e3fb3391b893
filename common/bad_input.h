// The base of every error that bad input causes: a file that cannot be read
// or holds mistakes, a plug-in file that does not load, an option or a
// scenario that asks for what cannot be done. Its message names the file,
// the place and the reason; a command prints it and ends with the status for
// bad input. What it catches by name are the kinds that end otherwise (an
// output that did not fit on the disk).
#pragma once

#include <stdexcept>

namespace common {

class BadInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace common
