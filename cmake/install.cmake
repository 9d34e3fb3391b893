# What `cmake --install` puts where, in three components:
#
#   plugin  (Windows build) what a simmer unpacks into the host: Vantorel.dll,
#           its options window, README.txt, LICENSE.txt, CHANGELOG.txt
#   tool    vantorel-host for plug-in authors, in one layout on every
#           platform, relative to the prefix:
#             bin/                        vantorel-host
#             lib/vantorel-host/          Vantorel, the plug-in it flies when
#                                         given none (and, on Linux, the
#                                         stand-in process heap)
#             share/vantorel-host/        the window file and the scenarios
#             share/doc/vantorel-host/    the authors' guide, the licence, the
#                                         changes, the example plug-in's source
#                                         and the boundary headers it builds on
#             share/man/man1/             the manual page (Linux)
#   debug   the debug information of every shipped binary, which the
#           release's binaries carry no more (a .debug file each, named by
#           their debug links)
#
# The tests' builds install nothing of their own: the rules need the
# release's files (stripped binaries, the manual page), made in a build with
# VANTOREL_RELEASE on (the release-* presets, scripts/release).
option(VANTOREL_RELEASE "a build of the packages: stripped binaries, paths relative to the program" OFF)
if(NOT VANTOREL_RELEASE)
  return()
endif()
if(VANTOREL_SANITIZE OR VANTOREL_FUZZ OR BUILD_TESTING)
  message(FATAL_ERROR "a release build has no tests, sanitizers or fuzzers: use a release-* preset")
endif()

set(vantorel_tool_lib lib/vantorel-host)
set(vantorel_tool_share share/vantorel-host)
set(vantorel_tool_doc share/doc/vantorel-host)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The installed vantorel-host finds what it ships with beside itself
# (common/program_location.h), wherever the package was unpacked; the tests'
# builds name the source and build folders. The libraries are found the
# same way, and the binaries are linked with the paths they are installed
# with.
function(vantorel_replace_definition target name value)
  get_target_property(definitions ${target} COMPILE_DEFINITIONS)
  list(FILTER definitions EXCLUDE REGEX "^${name}=")
  list(APPEND definitions "${name}=\"${value}\"")
  set_property(TARGET ${target} PROPERTY COMPILE_DEFINITIONS ${definitions})
endfunction()
vantorel_replace_definition(vantorel-host VANTOREL_DEFAULT_PLUGIN
                            ../${vantorel_tool_lib}/$<TARGET_FILE_NAME:vantorel>)
vantorel_replace_definition(standin_host VANTOREL_DATA_FOLDER ../${vantorel_tool_share}/data)
vantorel_replace_definition(vantorel_validator VANTOREL_SCENARIO_FOLDER
                            ../${vantorel_tool_share}/scenarios)
if(NOT WIN32)
  set_target_properties(vantorel-host PROPERTIES
    BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "\$ORIGIN/../${vantorel_tool_lib}")
  set_target_properties(vantorel PROPERTIES BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "\$ORIGIN")
endif()

# Each shipped binary stripped into release/, with its debug information in
# release/debug/FILE.debug and a debug link to it (gdb finds it beside the
# binary or under /usr/lib/debug).
set(vantorel_release ${CMAKE_BINARY_DIR}/release)
set(vantorel_release_files)
set(vantorel_release_targets)
function(vantorel_strip target name)
  if(target STREQUAL "vantorel-host")
    set(strip --strip-all)
  else()
    set(strip --strip-unneeded)
  endif()
  # objcopy writes a PE header's time stamp afresh, SOURCE_DATE_EPOCH when
  # that is set: 0 leaves it without one, as the linker did.
  set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY})
  add_custom_command(OUTPUT ${vantorel_release}/${name} ${vantorel_release}/debug/${name}.debug
    COMMAND ${CMAKE_COMMAND} -E make_directory ${vantorel_release}/debug
    COMMAND ${objcopy} --only-keep-debug $<TARGET_FILE:${target}>
            ${vantorel_release}/debug/${name}.debug
    COMMAND ${objcopy} ${strip} --remove-section=.comment
            --add-gnu-debuglink=${vantorel_release}/debug/${name}.debug
            $<TARGET_FILE:${target}> ${vantorel_release}/${name}
    DEPENDS ${target}
    COMMENT "Stripping ${name}: its debug information to release/debug/${name}.debug"
    VERBATIM)
  # A target of its own, which needs the binary's target alone
  # (scripts/release --quick-check builds the plug-in's so).
  add_custom_target(release_${name} DEPENDS ${vantorel_release}/${name})
  install(FILES ${vantorel_release}/debug/${name}.debug DESTINATION . COMPONENT debug)
  set(vantorel_release_targets ${vantorel_release_targets} release_${name} PARENT_SCOPE)
endfunction()

set(vantorel_host_file vantorel-host${CMAKE_EXECUTABLE_SUFFIX})
set(vantorel_plugin_file Vantorel${CMAKE_SHARED_LIBRARY_SUFFIX})
vantorel_strip(vantorel-host ${vantorel_host_file})
vantorel_strip(vantorel ${vantorel_plugin_file})
install(PROGRAMS ${vantorel_release}/${vantorel_host_file} DESTINATION bin COMPONENT tool)
install(FILES ${vantorel_release}/${vantorel_plugin_file} DESTINATION ${vantorel_tool_lib} COMPONENT tool)
if(NOT WIN32)
  set(vantorel_heap_file ${CMAKE_SHARED_LIBRARY_PREFIX}vantorel_process_heap${CMAKE_SHARED_LIBRARY_SUFFIX})
  vantorel_strip(vantorel_process_heap ${vantorel_heap_file})
  install(FILES ${vantorel_release}/${vantorel_heap_file} DESTINATION ${vantorel_tool_lib} COMPONENT tool)
endif()

# The texts, in plain text with CRLF line ends for the simmer's zip.
set(vantorel_texts ${CMAKE_BINARY_DIR}/release/texts)
configure_file(${PROJECT_SOURCE_DIR}/docs/release/README.txt.in ${vantorel_texts}/README.txt
               @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${vantorel_texts}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${vantorel_texts}/CHANGELOG.txt
               @ONLY NEWLINE_STYLE CRLF)

if(WIN32)
  install(FILES ${vantorel_release}/${vantorel_plugin_file} ${PROJECT_SOURCE_DIR}/data/Vantorel_Options.win
                ${vantorel_texts}/README.txt ${vantorel_texts}/LICENSE.txt ${vantorel_texts}/CHANGELOG.txt
          DESTINATION . COMPONENT plugin)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/data/Vantorel_Options.win ${PROJECT_SOURCE_DIR}/data/README.md
        DESTINATION ${vantorel_tool_share}/data COMPONENT tool)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/scenarios/ DESTINATION ${vantorel_tool_share}/scenarios
        COMPONENT tool FILES_MATCHING PATTERN "*.scn" PATTERN "README.md")
install(FILES ${PROJECT_SOURCE_DIR}/docs/plugin-authors.md ${PROJECT_SOURCE_DIR}/LICENSE
              ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${vantorel_tool_doc} COMPONENT tool)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ci DESTINATION ${vantorel_tool_doc} COMPONENT tool)
# The example plug-in's source, and the boundary headers and the plug-in kit
# it is built on, in the folders it includes them from.
install(FILES ${PROJECT_SOURCE_DIR}/examples/gaggle/gaggle.cpp ${PROJECT_SOURCE_DIR}/examples/gaggle/gaggle.scn
              ${PROJECT_SOURCE_DIR}/examples/gaggle/README.md
        DESTINATION ${vantorel_tool_doc}/examples/gaggle COMPONENT tool)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/abi/ DESTINATION ${vantorel_tool_doc}/examples/include/abi
        COMPONENT tool FILES_MATCHING PATTERN "*.h")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/kit/ DESTINATION ${vantorel_tool_doc}/examples/include/kit
        COMPONENT tool FILES_MATCHING PATTERN "*.h")

if(NOT WIN32)
  # The manual page, from every command's help (help --all) at build time
  # (Debian's help2man; the
  # program, linked for its installed place, finds its library through
  # LD_LIBRARY_PATH here), and the
  # files Debian's policy asks of a package: its copyright, and its
  # changelogs, compressed without names or times.
  find_program(VANTOREL_HELP2MAN help2man REQUIRED)
  set(vantorel_man ${vantorel_release}/man/vantorel-host.1)
  add_custom_command(OUTPUT ${vantorel_man}.gz
    COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=$<TARGET_FILE_DIR:vantorel_process_heap>
            ${VANTOREL_HELP2MAN} --no-info --section 1 "--help-option=help --all"
            --name "stand-in host that flies and validates plug-ins of the host simulator"
            --output ${vantorel_man} $<TARGET_FILE:vantorel-host>
    COMMAND gzip -9nf ${vantorel_man}
    DEPENDS vantorel-host
    COMMENT "Writing the manual page from vantorel-host --help"
    VERBATIM)
  string(TIMESTAMP vantorel_release_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/templates/changelog.Debian.in
                 ${vantorel_release}/debian/changelog.Debian @ONLY)
  add_custom_command(OUTPUT ${vantorel_release}/debian/changelog.Debian.gz
    COMMAND gzip -9nkf ${vantorel_release}/debian/changelog.Debian
    DEPENDS ${vantorel_release}/debian/changelog.Debian
    VERBATIM)
  add_custom_command(OUTPUT ${vantorel_release}/debian/changelog.gz
    COMMAND sh -c "gzip -9n <'${PROJECT_SOURCE_DIR}/CHANGELOG.md' >'${vantorel_release}/debian/changelog.gz'"
    DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    VERBATIM)
  list(APPEND vantorel_release_files ${vantorel_man}.gz ${vantorel_release}/debian/changelog.Debian.gz
       ${vantorel_release}/debian/changelog.gz)
  install(FILES ${vantorel_man}.gz DESTINATION share/man/man1 COMPONENT tool)
  install(FILES ${vantorel_release}/debian/changelog.Debian.gz ${vantorel_release}/debian/changelog.gz
          DESTINATION ${vantorel_tool_doc} COMPONENT deb)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${vantorel_tool_doc} RENAME copyright
          COMPONENT deb)
endif()

add_custom_target(vantorel_release_files ALL DEPENDS ${vantorel_release_files})
add_dependencies(vantorel_release_files ${vantorel_release_targets})
