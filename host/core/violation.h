// A violation of the host's contract, or of one plug-in's own rules, as the
// host records it: what it concerns as fields, what was found as a text. The
// sentence a user reads is made from them only when it is printed:
//
//   "slot 177: object#1 is already in the world"
//    ^ the slot whose call it was found in, then the text
//   "contract: host slot 229 called during DLLKill, outside the plug-in's callbacks"
//    ^ the level (the host's own findings have no opening of theirs)
//
// Threading: a plain value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace standin {

struct Violation {
  // Who holds the plug-in to the rule broken.
  enum class Level : std::uint8_t {
    kHost,       // the host in one call: a slot's checks, the call machinery's, the loader's
    kContract,   // the host's rules across calls (host/core/contract_monitor.h)
    kBehaviour,  // one plug-in's own rules, not the host's (runner/flight/vantorel_rules.h)
  };
  static constexpr int kNone = -1;

  Level level = Level::kHost;
  int slot = kNone;  // the host slot it concerns
  // Found in a call of `slot`, made by the plug-in: the sentence opens with
  // the slot ("slot 104: "). Otherwise the text names the slot itself.
  bool inSlotCall = false;
  // The call into the plug-in it concerns (an export's or a callback's name,
  // "load", "unload"), or empty: a text that lives as long as the program.
  std::string_view entry;
  int object = kNone;  // the host object's id (ObjectName)
  std::string text;    // what was found: the sentence after its opening

  // Found in the plug-in's call of a host slot.
  static Violation InSlot(int slot, std::string text, int object = kNone);
  // Found in (or after) a call into the plug-in.
  static Violation InEntry(std::string_view entry, std::string text, int object = kNone);
  // Found with no call to name.
  static Violation Of(std::string text, int object = kNone);
  Violation At(Level atLevel) && {
    level = atLevel;
    return std::move(*this);
  }
  // The same, concerning a slot its text names (not found in its call).
  Violation Concerning(int aboutSlot) && {
    slot = aboutSlot;
    return std::move(*this);
  }

  std::string Sentence() const;
  friend bool operator==(const Violation&, const Violation&) = default;
};

// "contract: ", how the sentence of a violation at `level` opens; empty for
// the host's own.
std::string_view LevelOpening(Violation::Level level);

}  // namespace standin
