# The packages, made by CPack from a release build (VANTOREL_RELEASE), one
# package preset each (CMakePresets.json); scripts/release makes them all.
# The preset names the package in VANTOREL_PACKAGE, and
# cmake/package_options.cmake, read by CPack for each, sets what goes in:
#
#   vantorel-windows     Vantorel-VERSION-windows-x86.zip          the plugin component
#   vantorel-host-zip    vantorel-host-VERSION-windows-x86.zip     the tool
#   vantorel-host-tgz    vantorel-host-VERSION-linux-i386.tar.gz   the tool
#   vantorel-host-deb    vantorel-host_VERSION_i386.deb            the tool, under /usr
#   debug-windows        Vantorel-VERSION-windows-x86-debug.zip    the debug component
#   debug-linux          vantorel-host-VERSION-linux-i386-debug.tar.gz
if(NOT VANTOREL_RELEASE)
  return()
endif()

set(CPACK_PACKAGE_NAME vantorel-host)
set(CPACK_PACKAGE_VENDOR "the Vantorel authors")
set(CPACK_PACKAGE_CONTACT "the Vantorel authors <gliders@vantorel.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "stand-in host that flies and validates plug-ins of the host simulator")
set(CPACK_PACKAGE_DESCRIPTION
    "vantorel-host loads a plug-in of the host flight simulator as the\n\
simulator does, answers every host call it makes, records them and flags\n\
any misuse of the host's objects. It flies scenarios headless, validates a\n\
plug-in against the host's contract (with a JUnit file for CI), and replays\n\
what it found.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://vantorel.example.org")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES OFF)  # stripped by the build (cmake/install.cmake)
set(CPACK_SOURCE_IGNORE_FILES "/build/;/dist/;/\\\\.git/")
set(CPACK_VANTOREL_BINARY_DIR ${CMAKE_BINARY_DIR})
if(WIN32)
  set(CPACK_VANTOREL_SYSTEM windows-x86)
else()
  set(CPACK_VANTOREL_SYSTEM linux-i386)
endif()
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_options.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_files.cmake)

# The .deb. Its dependencies are those of the binaries' NEEDED entries (a
# test compares them), declared here: dpkg-shlibdeps on a 64-bit build
# machine would name the 64-bit system's lib32 packages.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.35), libgcc-s1 (>= 3.0), libstdc++6 (>= 12), zlib1g (>= 1:1.2.0)")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
