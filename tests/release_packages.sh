#!/usr/bin/env bash
# The release's packages tested as they are used (scripts/release makes them):
#
#   release_packages.sh DIST WORK
#
# DIST holds the packages and SHA256SUMS; WORK is emptied and used for the
# unpacked packages. Each package's files must be those its manifest lists
# (tests/release/NAME.manifest, VERSION for the version): one missing or one
# not listed fails. Then the simmer's zip, unpacked into an empty folder,
# flies and validates its DLL under wine with the window file from the zip;
# the Windows tool runs from its unpacked zip; the tarball's validate passes
# on the example plug-in, built from the tarball's own source and headers,
# and on Vantorel; the .deb, extracted with dpkg -x, answers --version, has
# its manual page and declares what its binaries need, and lintian finds no
# error in it. Needs wine; runs in a wine prefix of its own.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dist=$(realpath "$1") work=$(realpath -m "$2")
rm -rf "$work" && mkdir -p "$work"
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}
pass() { echo "ok: $1"; }

version=$(sed -n 's/^project(Vantorel VERSION \([0-9.]*\) .*/\1/p' "$here/../CMakeLists.txt")
export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineboot --init >/dev/null 2>&1 || true

simmer=Vantorel-$version-windows-x86.zip
tool_zip=vantorel-host-$version-windows-x86.zip
tool_tgz=vantorel-host-$version-linux-i386.tar.gz
deb=vantorel-host_${version}_i386.deb
debug_zip=Vantorel-$version-windows-x86-debug.zip
debug_tgz=vantorel-host-$version-linux-i386-debug.tar.gz

# --- What is there: the packages, their sums, their files.
expected=$(printf '%s\n' "$simmer" "$tool_zip" "$tool_tgz" "$deb" "$debug_zip" "$debug_tgz" \
  SHA256SUMS | LC_ALL=C sort)
got=$(cd "$dist" && ls | LC_ALL=C sort)
[ "$expected" = "$got" ] || fail "dist holds $(echo $got), expected $(echo $expected)"
(cd "$dist" && sha256sum --check --quiet SHA256SUMS) || fail "SHA256SUMS does not match the packages"
[ "$(cut -d' ' -f3 "$dist/SHA256SUMS" | LC_ALL=C sort)" = "$(echo "$expected" | grep -v SHA256SUMS)" ] ||
  fail "SHA256SUMS does not list exactly the packages"

list_files() {
  case "$1" in
    *.zip) unzip -Z1 "$1" | grep -v '/$' ;;
    *.tar.gz) tar -tzf "$1" | grep -v '/$' ;;
    *.deb) dpkg-deb --fsys-tarfile "$1" | tar -t | grep -v '/$' | sed 's|^\./||' ;;
  esac | sed "s/$version/VERSION/g" | LC_ALL=C sort
}
for package in "$simmer" "$tool_zip" "$tool_tgz" "$deb" "$debug_zip" "$debug_tgz"; do
  [ -f "$dist/$package" ] || continue
  manifest=$here/release/$(echo "$package" | sed "s/$version/VERSION/").manifest
  if ! differences=$(diff <(LC_ALL=C sort "$manifest") <(list_files "$dist/$package")); then
    fail "$package: its files are not its manifest's ($(basename "$manifest")):
$(echo "$differences" | sed -n 's/^< /  missing: /p; s/^> /  not listed: /p')"
  else
    pass "$package holds the $(wc -l <"$manifest") files of its manifest"
  fi
done

# --- The simmer's zip, unpacked into an empty folder.
simmer_dir=$work/simmer
mkdir -p "$simmer_dir" && unzip -q "$dist/$simmer" -d "$simmer_dir"
simmer_dir=$simmer_dir/Vantorel-$version-windows-x86
for text in README.txt LICENSE.txt CHANGELOG.txt; do
  if [ "$(grep -c $'\r$' "$simmer_dir/$text")" -ne "$(wc -l <"$simmer_dir/$text")" ] ||
      LC_ALL=C grep -q '[^[:print:][:space:]]' "$simmer_dir/$text"; then
    fail "$text: not plain text with CRLF line ends"
  fi
done
for topic in 'Installing' 'Glider Attached' 'rebind' 'Units' 'No runway near' 'Uninstalling'; do
  grep -q "$topic" "$simmer_dir/README.txt" || fail "README.txt says nothing of '$topic'"
done
/usr/bin/python3 - "$simmer_dir/Vantorel.dll" "$version" <<'PY' || fail "Vantorel.dll: its version resource or header"
import sys, pefile
pe = pefile.PE(sys.argv[1])
version = sys.argv[2]
strings = {}
for info in pe.FileInfo[0]:
    if info.Key == b"StringFileInfo":
        for table in info.StringTable:
            strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
fixed = pe.VS_FIXEDFILEINFO[0]
want = {"FileVersion": version, "ProductVersion": version, "ProductName": "Vantorel",
        "OriginalFilename": "Vantorel.dll"}
bad = [f"{k}: {strings.get(k)!r}, expected {v!r}" for k, v in want.items() if strings.get(k) != v]
bad += [f"{k} missing" for k in ("FileDescription", "CompanyName", "LegalCopyright") if not strings.get(k)]
major, minor, patch = (int(p) for p in version.split("."))
if (fixed.FileVersionMS, fixed.FileVersionLS) != (major << 16 | minor, patch << 16):
    bad.append("the fixed FILEVERSION is not " + version)
if pe.FILE_HEADER.TimeDateStamp != 0:
    bad.append(f"the PE header carries a link time ({pe.FILE_HEADER.TimeDateStamp})")
if hasattr(pe, "DIRECTORY_ENTRY_DEBUG") or any(s.Name.startswith(b".debug") for s in pe.sections):
    bad.append("debug information left in")
for line in bad:
    print("  " + line)
sys.exit(1 if bad else 0)
PY

# The Windows tool from its zip, unpacked elsewhere: the DLL and the window
# file are the simmer's, named from their folder.
tool_win=$work/tool-windows
mkdir -p "$tool_win" && unzip -q "$dist/$tool_zip" -d "$tool_win"
exe=$tool_win/vantorel-host-$version-windows-x86/bin/vantorel-host.exe
out=$(wine "$exe" --version 2>&1 | tr -d '\r')
[ "$out" = "vantorel-host $version" ] || fail "vantorel-host.exe --version: '$out'"
(cd "$simmer_dir" && wine "$exe" --quiet --plugin Vantorel.dll --windows . \
    "$tool_win/vantorel-host-$version-windows-x86/share/vantorel-host/scenarios/default.scn" \
    >"$work/simmer-fly.log" 2>&1) || fail "the simmer's DLL does not fly from its folder ($work/simmer-fly.log)"
(cd "$simmer_dir" && VANTOREL_WINDOW_FOLDER=. wine "$exe" validate Vantorel.dll -j 2 \
    >"$work/simmer-validate.log" 2>&1) ||
  fail "the simmer's DLL does not validate from its folder ($work/simmer-validate.log)"
grep -q ' 0 failed' "$work/simmer-validate.log" && pass "the simmer's DLL flies and validates from its folder"
# With no plug-in named, the tool flies the Vantorel it ships, with its own
# window file, wherever it was unpacked.
(cd "$work" && wine "$exe" --quiet >"$work/tool-windows-fly.log" 2>&1) ||
  fail "vantorel-host.exe does not fly its own plug-in ($work/tool-windows-fly.log)"

# --- The Linux tarball, unpacked: validate on the example plug-in, built
# from the tarball's source, and on Vantorel.
tool_linux=$work/tool-linux
mkdir -p "$tool_linux" && tar -xzf "$dist/$tool_tgz" -C "$tool_linux"
tool_linux=$tool_linux/vantorel-host-$version-linux-i386
host=$tool_linux/bin/vantorel-host
[ "$("$host" --version)" = "vantorel-host $version" ] || fail "the tarball's vantorel-host --version"
examples=$tool_linux/share/doc/vantorel-host/examples
g++ -m32 -std=c++20 -O2 -shared -fPIC -fvisibility=hidden -Wall -Wextra -Werror \
    -I "$examples/include" "$examples/gaggle/gaggle.cpp" -o "$work/Gaggle.so" ||
  fail "the example plug-in does not build from the tarball"
(cd "$work" && "$host" validate ./Gaggle.so --level contract -j 2 >"$work/gaggle-validate.log" 2>&1) ||
  fail "the tarball's validate fails the example plug-in at the contract level ($work/gaggle-validate.log)"
(cd "$work" && "$host" validate "$tool_linux/lib/vantorel-host/Vantorel.so" -j 2 \
    >"$work/vantorel-validate.log" 2>&1) ||
  fail "the tarball's validate fails its Vantorel ($work/vantorel-validate.log)"
grep -q 'behaviour (compared with Vantorel): [1-9][0-9]* passed, 0 failed' "$work/vantorel-validate.log" ||
  fail "the tarball's validate ran no behaviour check: are its scenarios found?"
(cd "$work" && "$host" --quiet --level contract "$examples/gaggle/gaggle.scn" --plugin ./Gaggle.so \
    >/dev/null 2>&1) ||
  fail "the tarball's fly does not fly the example plug-in"
[ $failures -eq 0 ] && pass "the tarball validates the example plug-in and Vantorel"

# --- The .deb, extracted with dpkg -x (installing it needs a root of its own).
root=$work/deb-root
dpkg-deb -x "$dist/$deb" "$root" || fail "dpkg -x $deb"
[ "$("$root/usr/bin/vantorel-host" --version)" = "vantorel-host $version" ] ||
  fail "the .deb's vantorel-host --version"
man_text=$(MANPATH=$root/usr/share/man MANWIDTH=80 man -P cat vantorel-host 2>&1)
if ! grep -qE 'vantorel-host +- stand-in host' <<<"$man_text" || ! grep -q 'validate' <<<"$man_text"; then
  fail "man vantorel-host: $(head -3 <<<"$man_text")"
fi
# Every command with its options and an example, not the top-level help alone.
for command in fly compare validate replay sweep; do
  section=$(sed -n "/^THE ${command^^} COMMAND/,/^[A-Z]/p" <<<"$man_text")
  grep -q "Usage: vantorel-host $command" <<<"$section" && grep -q "Example" <<<"$section" &&
    grep -q -- "--help" <<<"$section" ||
    fail "man vantorel-host has no section for $command with its usage, options and an example"
done
# Every library its binaries need comes from a declared dependency, or
# from the package itself.
depends=$(dpkg-deb -f "$dist/$deb" Depends)
declare -A provider=([libc.so.6]=libc6 [libm.so.6]=libc6 [ld-linux.so.2]=libc6 [libstdc++.so.6]=libstdc++6
  [libgcc_s.so.1]=libgcc-s1 [libz.so.1]=zlib1g [libvantorel_process_heap.so]=vantorel-host)
for binary in "$root/usr/bin/vantorel-host" "$root"/usr/lib/vantorel-host/*.so; do
  for needed in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    package=${provider[$needed]:-}
    if [ -z "$package" ]; then
      fail "$(basename "$binary") needs $needed, which no dependency is known to provide"
    elif [ "$package" != vantorel-host ] &&
        ! sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends" | grep -qxF "$package"; then
      fail "$(basename "$binary") needs $needed from $package, which Depends ($depends) leaves out"
    fi
  done
done
if ! lintian --fail-on error --tag-display-limit 0 "$dist/$deb" >"$work/lintian.log" 2>&1; then
  fail "lintian reports errors:
$(grep '^E:' "$work/lintian.log")"
fi
[ $failures -eq 0 ] && pass "the .deb: --version, man page, dependencies, lintian without an error"

# --- Stripped, with the debug information in the debug archives.
debug=$work/debug
mkdir -p "$debug" && unzip -q "$dist/$debug_zip" -d "$debug" && tar -xzf "$dist/$debug_tgz" -C "$debug"
/usr/bin/python3 - "$debug" "$simmer_dir/Vantorel.dll" "$exe" "$host" "$tool_linux"/lib/vantorel-host/*.so <<'PY' ||
import pathlib, subprocess, sys, tempfile, zlib
debug = {p.name: p for p in pathlib.Path(sys.argv[1]).rglob("*.debug")}
bad = []
for binary in sys.argv[2:]:
    tools = "i686-w64-mingw32-" if binary.endswith((".dll", ".exe")) else ""
    headers = subprocess.run([tools + "objdump", "-h", binary], capture_output=True, text=True).stdout
    if ".debug_info" in headers:
        bad.append(f"{binary}: not stripped")
    with tempfile.TemporaryDirectory() as scratch:
        section = pathlib.Path(scratch, "link")
        subprocess.run([tools + "objcopy", "--dump-section", f".gnu_debuglink={section}", binary,
                        pathlib.Path(scratch, "copy")], capture_output=True)
        data = section.read_bytes() if section.exists() else b"\0\0\0\0"
    name = data.split(b"\0")[0].decode()
    crc = int.from_bytes(data[-4:], "little")
    if name not in debug:
        bad.append(f"{binary}: its debug link names {name!r}, not in the debug archives")
    elif zlib.crc32(debug[name].read_bytes()) != crc:
        bad.append(f"{binary}: {name} in the debug archive is not its debug file")
for line in bad:
    print("  " + line)
sys.exit(1 if bad else 0)
PY
  fail "the binaries' debug links"

if [ $failures -ne 0 ]; then
  echo "release_packages: $failures failure(s)"
  exit 1
fi
echo "release_packages: every package holds its manifest's files and works as used"
