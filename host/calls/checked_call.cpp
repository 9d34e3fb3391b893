#include "host/calls/checked_call.h"

#include <cstdio>

#include "common/printf.h"

namespace standin {

namespace {

constexpr std::uint32_t kDirectionFlag = 1u << 10;

// The x87 control word's fields.
constexpr std::uint32_t kX87Masks = 0x003F;
constexpr std::uint32_t kX87Precision = 0x0300;
constexpr std::uint32_t kX87Rounding = 0x0C00;
// MXCSR's fields; its exception flags (0x003F) are not judged.
constexpr std::uint32_t kMxcsrFlags = 0x003F;
constexpr std::uint32_t kMxcsrDenormalsAreZero = 1u << 6;
constexpr std::uint32_t kMxcsrMasks = 0x1F80;
constexpr std::uint32_t kMxcsrRounding = 0x6000;
constexpr std::uint32_t kMxcsrFlushToZero = 1u << 15;

// The six exceptions, in the order of their mask bits in both words.
constexpr const char* kExceptions[] = {"invalid operation", "denormal operand", "divide by zero",
                                       "overflow",          "underflow",        "precision"};
constexpr const char* kRoundings[] = {"to nearest", "down", "up", "toward zero"};

void AddPart(std::string& parts, const std::string& part) {
  parts += (parts.empty() ? "" : "; ") + part;
}

// "exceptions unmasked: overflow, underflow; masked: precision" from two
// sets of the six mask bits.
void AddMasks(std::string& parts, std::uint32_t before, std::uint32_t after) {
  std::string unmasked, masked;
  for (int i = 0; i < 6; ++i) {
    std::uint32_t bit = 1u << i;
    if ((before & bit) && !(after & bit))
      unmasked += (unmasked.empty() ? "" : ", ") + std::string(kExceptions[i]);
    if (!(before & bit) && (after & bit))
      masked += (masked.empty() ? "" : ", ") + std::string(kExceptions[i]);
  }
  if (!unmasked.empty()) AddPart(parts, "exceptions unmasked: " + unmasked);
  if (!masked.empty()) AddPart(parts, "exceptions masked: " + masked);
}

void AddRounding(std::string& parts, std::uint32_t before, std::uint32_t after) {
  if (before != after) {
    AddPart(parts, std::string("rounding ") + kRoundings[before] + " -> " + kRoundings[after]);
  }
}

const char* PrecisionBits(std::uint32_t field) {
  switch (field) {
    case 0:
      return "24";
    case 2:
      return "53";
    case 3:
      return "64";
  }
  return "(reserved setting)";
}

std::string X87ControlParts(std::uint32_t before, std::uint32_t after) {
  std::string parts;
  AddRounding(parts, (before & kX87Rounding) >> 10, (after & kX87Rounding) >> 10);
  if ((before ^ after) & kX87Precision) {
    AddPart(parts, std::string("precision ") + PrecisionBits((before & kX87Precision) >> 8) +
                       " -> " + PrecisionBits((after & kX87Precision) >> 8) + " bits");
  }
  AddMasks(parts, before & kX87Masks, after & kX87Masks);
  std::uint32_t other = ~(kX87Rounding | kX87Precision | kX87Masks) & 0xFFFF;
  if ((before ^ after) & other) {
    AddPart(parts, common::Printf("other bits 0x%04x -> 0x%04x", unsigned(before & other),
                                  unsigned(after & other)));
  }
  return parts;
}

std::string MxcsrParts(std::uint32_t before, std::uint32_t after) {
  std::string parts;
  std::uint32_t changed = before ^ after;
  if (changed & kMxcsrFlushToZero) {
    AddPart(parts, after & kMxcsrFlushToZero ? "flush-to-zero set" : "flush-to-zero cleared");
  }
  if (changed & kMxcsrDenormalsAreZero) {
    AddPart(parts, after & kMxcsrDenormalsAreZero ? "denormals-are-zero set"
                                                  : "denormals-are-zero cleared");
  }
  AddRounding(parts, (before & kMxcsrRounding) >> 13, (after & kMxcsrRounding) >> 13);
  AddMasks(parts, (before & kMxcsrMasks) >> 7, (after & kMxcsrMasks) >> 7);
  std::uint32_t other =
      ~(kMxcsrFlags | kMxcsrDenormalsAreZero | kMxcsrMasks | kMxcsrRounding | kMxcsrFlushToZero);
  if (changed & other) {
    AddPart(parts, common::Printf("other bits 0x%08x -> 0x%08x", unsigned(before & other),
                                  unsigned(after & other)));
  }
  return parts;
}

}  // namespace

int MachineState::X87Values() const {
  if ((x87Tag & 0xFFFF) == 0xFFFF) return 0;
  int values = 0;
  for (int i = 0; i < 8; ++i) values += ((x87Tag >> (2 * i)) & 3) != 3;
  return values;
}

std::vector<StateChange> StateChanges(const CallRecord& record, const char* entry,
                                      std::size_t words) {
  const MachineState& before = record.before;
  const MachineState& after = record.after;
  std::vector<StateChange> changes;
  // What every call of a well-behaved callee comes to, told at once.
  if (before.ebx == after.ebx && before.esi == after.esi && before.edi == after.edi &&
      before.ebp == after.ebp && before.esp == after.esp &&
      ((after.eflags & ~before.eflags) & kDirectionFlag) == 0 &&
      ((before.x87Control ^ after.x87Control) & 0xFFFF) == 0 && before.x87Tag == after.x87Tag &&
      ((before.mxcsr ^ after.mxcsr) & ~kMxcsrFlags) == 0) {
    return changes;
  }

  struct Register {
    StateKind kind;
    const char* name;
    std::uint32_t MachineState::*value;
  };
  static constexpr Register kCalleeSaved[] = {{StateKind::kEbx, "EBX", &MachineState::ebx},
                                              {StateKind::kEsi, "ESI", &MachineState::esi},
                                              {StateKind::kEdi, "EDI", &MachineState::edi},
                                              {StateKind::kEbp, "EBP", &MachineState::ebp}};
  for (const Register& r : kCalleeSaved) {
    if (before.*r.value == after.*r.value) continue;
    changes.push_back(
        {r.kind,
         common::Printf("%s returned with %s changed (0x%08x before, 0x%08x "
                        "after); the host keeps its values in EBX, ESI, EDI and "
                        "EBP across a call",
                        entry, r.name, unsigned(before.*r.value), unsigned(after.*r.value))});
  }

  if (before.esp != after.esp) {
    auto moved = std::int32_t(after.esp - before.esp);
    std::string what;
    if (moved > 0 && words > 0 && std::size_t(moved) == 4 * words) {
      what = common::Printf(
          "%s returned with ESP %d bytes higher: it popped its own arguments "
          "(stdcall?); the host calls it cdecl",
          entry, int(moved));
    } else {
      what = common::Printf(
          "%s returned with ESP %d bytes %s; the host calls it cdecl and pops the "
          "arguments itself, so ESP must come back unchanged",
          entry, int(moved > 0 ? moved : -moved), moved > 0 ? "higher" : "lower");
    }
    changes.push_back({StateKind::kEsp, what});
  }

  if ((after.eflags & kDirectionFlag) && !(before.eflags & kDirectionFlag)) {
    changes.push_back({StateKind::kDirectionFlag,
                       common::Printf("%s left the direction flag set; the host expects it clear "
                                      "when a call returns",
                                      entry)});
  }

  std::uint32_t controlBefore = before.x87Control & 0xFFFF;
  std::uint32_t controlAfter = after.x87Control & 0xFFFF;
  if (controlBefore != controlAfter) {
    changes.push_back({StateKind::kX87Control,
                       common::Printf("%s left the x87 control word changed: 0x%04x before, 0x%04x "
                                      "after (%s)",
                                      entry, unsigned(controlBefore), unsigned(controlAfter),
                                      X87ControlParts(controlBefore, controlAfter).c_str())});
  }

  int left = after.X87Values() - before.X87Values();
  if (left > 0) {
    changes.push_back(
        {StateKind::kX87Stack,
         common::Printf("%s left %d value%s on the x87 register stack; it must be empty "
                        "when a call returns",
                        entry, left, left == 1 ? "" : "s")});
  }

  if ((before.mxcsr ^ after.mxcsr) & ~kMxcsrFlags) {
    changes.push_back({StateKind::kMxcsr,
                       common::Printf("%s left MXCSR changed: 0x%04x before, 0x%04x after (%s)",
                                      entry, unsigned(before.mxcsr), unsigned(after.mxcsr),
                                      MxcsrParts(before.mxcsr, after.mxcsr).c_str())});
  }
  return changes;
}

}  // namespace standin
