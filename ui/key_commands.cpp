// The attach and detach key commands. The host holds their bindings; the
// plug-in gives each a default when the host holds none, and compares a key
// event's pair with both bindings, read afresh on every event.
#include "fleet/fleet_inputs.h"
#include "kit/host_calls.h"
#include "ui/handlers.h"
#include "ui/tags.h"

namespace vantorel {

namespace {

// A key command's binding as the host reports it; (0, 0) means none. The
// plug-in only compares pairs, never interprets them.
struct KeyBinding {
  std::int32_t first = 0;
  std::int32_t second = 0;
  bool operator==(const KeyBinding&) const = default;
  bool bound() const { return first != 0 || second != 0; }
};

struct KeyCommand {
  Tag tag;
  const char* displayName;
  KeyBinding defaultBinding;
  std::uint8_t attachRequest;  // what the command sets AttachRequest to
};

constexpr KeyCommand kAttach = {kAttachCommandTag, "Glider Attached", {14, 0}, 1};
constexpr KeyCommand kDetach = {kDetachCommandTag, "Glider Detached", {14, 1}, 0};

KeyBinding QueryBinding(Tag command, std::int32_t* result) {
  KeyBinding binding;
  std::int32_t answer = host::GetKeyBinding(command, &binding.first, &binding.second);
  if (result != nullptr) *result = answer;
  return binding;
}

// Registers the command with its default binding when the host holds none.
// Returns the result of the last host call made.
std::int32_t RegisterIfUnbound(const KeyCommand& command) {
  std::int32_t result = 0;
  if (QueryBinding(command.tag, &result) == KeyBinding{}) {
    result = host::RegisterKeyCommand(command.tag, command.displayName,
                                      command.defaultBinding.first, command.defaultBinding.second);
  }
  return result;
}

}  // namespace

std::int32_t VANTOREL_CDECL RegisterKeyCommands() {
  RegisterIfUnbound(kAttach);
  return RegisterIfUnbound(kDetach);
}

// Claims a key event only while gliders are requested. Both commands are
// tested, so when they share a binding the detach command wins. A command
// without a binding matches no event, not even one that carries (0, 0).
std::int32_t VANTOREL_CDECL HandleKeyEvent(std::int32_t first, std::int32_t second) {
  if (RequestedGliderCount == 0) return 0;
  const KeyBinding pressed{first, second};
  const KeyBinding attach = QueryBinding(kAttach.tag, nullptr);
  const KeyBinding detach = QueryBinding(kDetach.tag, nullptr);
  std::int32_t handled = 0;
  if (attach.bound() && pressed == attach) {
    host::AcknowledgeKeyCommand(kAttach.tag);
    AttachRequest = kAttach.attachRequest;
    handled = 1;
  }
  if (detach.bound() && pressed == detach) {
    host::AcknowledgeKeyCommand(kDetach.tag);
    AttachRequest = kDetach.attachRequest;
    handled = 1;
  }
  return handled;
}

}  // namespace vantorel
