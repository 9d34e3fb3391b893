# The release's version, set once in project(): vantorel-host prints it
# (--version, from the header made here), the DLL carries it in its version
# resource, and the packages carry it in their names (cmake/packaging.cmake).
set(vantorel_generated ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/templates/vantorel_version.h.in
               ${vantorel_generated}/vantorel_version.h @ONLY)
target_include_directories(vantorel-host PRIVATE ${vantorel_generated})

if(WIN32)
  # The version resource Windows shows in the DLL's properties, compiled by
  # MinGW's windres. The DLL's code and its information record stay as they
  # are: the resource is data beside them.
  set(VANTOREL_RC_VERSION ${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/templates/Vantorel.rc.in
                 ${vantorel_generated}/Vantorel.rc @ONLY)
  target_sources(vantorel PRIVATE ${vantorel_generated}/Vantorel.rc)
endif()
