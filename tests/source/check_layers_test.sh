#!/usr/bin/env bash
# The layering check against small source trees made here, each with one
# include that follows the layer graph or not: the check must pass the good
# trees and name file, line and the layers or the pair that never meets in
# the bad ones.
#
#   check_layers_test.sh CHECK_LAYERS_SH WORK_FOLDER
set -euo pipefail

source "$(dirname "$0")/check_cases.sh"

# Each case: its name, the exit status the check must give, a line its output
# must hold, and the files of its tree as "path>included path" (or
# "path><included path>" for angle brackets), separated by ";". Every file
# gets its include on line 3.
cases=(
  "includes from the own layer and below pass|0|each in its file's layer or below|abi/slots.h>abi/records.h;fleet/glider_fleet.h>abi/slots.h;ui/options_window.cpp>fleet/glider_fleet.h;host/world.h>abi/host_tags.h;tests/world_test.cpp>host/world.h;cli/main.cpp>os/process_heap.h;validator/validator.cpp>runner/flight.h;cli/command_fly.cpp>validator/validator.h"
  "the plug-in including the host fails|1|fleet/glider_fleet.h:3: includes \"host/world.h\" from a layer above: layer 1, plug-in includes layer 2, host|fleet/glider_fleet.h>host/world.h;host/world.h>abi/records.h"
  "the slot list including a plug-in's header fails|1|abi/slots.h:3: includes \"plugin/handlers.h\" from a layer above: layer 0, boundary includes layer 1, plug-in|abi/slots.h>plugin/handlers.h;plugin/handlers.h>abi/slots.h"
  "the plug-in's way down, the kit, and the tests and benchmarks reaching both sides pass|0|none across a pair that never meets|plugin/exports.cpp>ui/tags.h;ui/key_commands.cpp>fleet/fleet_inputs.h;fleet/heap_user.h>placement/position_base.h;placement/tow_following.cpp>kit/host_calls.h;kit/host_calls.h>abi/slots.h;examples/gaggle/gaggle.cpp>kit/host_calls.h;tests/layout_test.cpp>fleet/glider_record.h;tests/host/slot_callers.h>kit/host_calls.h;bench/cases.cpp>placement/position_base.h"
  "the checks sizing by the plug-in's record fail|1|validator/checks/tow_check.cpp:3: includes \"fleet/glider_record.h\", across a pair that never meets: plugin/ fleet/ placement/ ui/ examples/ kit/ <> common/ host/|validator/checks/tow_check.cpp>fleet/glider_record.h"
  "the host taking the plug-in's tags fails|1|host/ui_driver.h:3: includes \"ui/tags.h\", across a pair that never meets|host/ui_driver.h>ui/tags.h"
  "the host including the kit fails|1|host/stand_in_host.cpp:3: includes \"kit/host_calls.h\", across a pair that never meets|host/stand_in_host.cpp>kit/host_calls.h"
  "a fuzzer including the plug-in fails|1|fuzz/contract_fuzzer.cpp:3: includes \"ui/tags.h\", across a pair that never meets|fuzz/contract_fuzzer.cpp>ui/tags.h"
  "the example including Vantorel's handlers fails|1|examples/gaggle/gaggle.cpp:3: includes \"plugin/handlers.h\", across a pair that never meets: examples/ <> os/|examples/gaggle/gaggle.cpp>plugin/handlers.h"
  "the example including the stand-in operating system fails|1|examples/gaggle/gaggle.cpp:3: includes \"os/process_heap.h\", across a pair that never meets: examples/ <> os/|examples/gaggle/gaggle.cpp>os/process_heap.h"
  "the boundary including the kit fails|1|abi/slots.h:3: includes \"kit/host_calls.h\", across a pair that never meets: abi/ > kit/|abi/slots.h>kit/host_calls.h"
  "the kit including the stand-in operating system fails|1|kit/host_calls.h:3: includes \"os/process_heap.h\", across a pair that never meets: abi/ kit/ > os/|kit/host_calls.h>os/process_heap.h"
  "the placement including the fleet fails|1|placement/tow_following.cpp:3: includes \"fleet/glider_fleet.h\", across a pair that never meets: placement/ > fleet/|placement/tow_following.cpp>fleet/glider_fleet.h"
  "the fleet including the shell fails|1|fleet/heap_user.cpp:3: includes \"plugin/handlers.h\", across a pair that never meets: fleet/ > ui/ plugin/|fleet/heap_user.cpp>plugin/handlers.h"
  "the user interface including the shell fails|1|ui/key_commands.cpp:3: includes \"plugin/handlers.h\", across a pair that never meets: ui/ > plugin/|ui/key_commands.cpp>plugin/handlers.h"
  "the operating system including the host fails|1|os/process_heap.cpp:3: includes \"host/stand_in_host.h\" from a layer above: layer 0, boundary includes layer 2, host|os/process_heap.cpp>host/stand_in_host.h"
  "the host including a test fails|1|host/slots_ui.cpp:3: includes \"tests/ui_fixture.h\" from a layer above: layer 2, host includes layer 5, programs and tests|host/slots_ui.cpp>tests/ui_fixture.h"
  "the flight including the checks fails|1|runner/flight.cpp:3: includes \"validator/validator.h\" from a layer above: layer 3, flight includes layer 4, checks|runner/flight.cpp>validator/validator.h"
  "the checks including a command fails|1|validator/validator.cpp:3: includes \"cli/commands.h\" from a layer above: layer 4, checks includes layer 5, programs and tests|validator/validator.cpp>cli/commands.h"
  "the host's own headers are for the host, its tests and the benchmarks|0|each in its file's layer or below|host/slots_ui.cpp>host/internal/slot_entries.h;tests/slots_test.cpp>host/internal/slot_entries.h;bench/dll_paths.cpp>host/internal/slot_entries.h"
  "the flight including a header inside the host fails|1|runner/flight.cpp:3: includes \"host/internal/slot_entries.h\" from host/internal/, which only host/ tests/ bench/ include|runner/flight.cpp>host/internal/slot_entries.h"
  "a source in a folder of no layer fails|1|extras/tool.cpp: in no layer|extras/tool.cpp>abi/records.h"
  "an include from a folder of no layer fails|1|fleet/glider_fleet.h:3: includes \"extras/tool.h\", which is in no layer|fleet/glider_fleet.h>extras/tool.h"
  "the placement code including the host in angle brackets fails|1|placement/tow_point.cpp:3: includes <host/world.h> from a layer above: layer 1, plug-in includes layer 2, host|placement/tow_point.cpp><host/world.h>;host/world.h>abi/records.h"
  "system and library headers in angle brackets are no layer's|0|each in its file's layer or below|placement/tow_point.cpp><cstdio>;cli/main.cpp><CLI/CLI.hpp>;fleet/glider_fleet.h><extras/tool.h>"
  "the build folder is left out|0|each in its file's layer or below|build/generated.cpp>tests/world_test.h;fleet/glider_fleet.h>abi/records.h"
)

add_to_tree() {  # tree path>included path, or path><included path>
  local tree=$1 path=${2%%>*} included=${2#*>}
  mkdir -p "$(dirname "$tree/$path")"
  # "<...>": the include in angle brackets.
  [[ $included == \<* ]] || included="\"$included\""
  printf '// a fixture\n\n#include %s\n#include <cstdint>\n' "$included" >"$tree/$path"
}

run_cases "$1" "$2"
