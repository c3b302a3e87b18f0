# Our warnings, in one place: every target of ours links velm_warnings
# (checked at the end of the configure, velm_check_targets). CI makes them
# errors with VELM_WARNINGS_AS_ERRORS; a developer's newer compiler, with
# warnings this tree has not met yet, still builds.
option(VELM_WARNINGS_AS_ERRORS "Fail the build on a compiler warning (CI sets it)" OFF)
add_library(velm_warnings INTERFACE)
if(MSVC)
  set(velm_warning_flags /W4 $<$<BOOL:${VELM_WARNINGS_AS_ERRORS}>:/WX>)
else()
  set(velm_warning_flags -Wall -Wextra $<$<BOOL:${VELM_WARNINGS_AS_ERRORS}>:-Werror>)
endif()
# Not for the resource compiler, which takes no warning options.
target_compile_options(velm_warnings INTERFACE $<$<COMPILE_LANGUAGE:C,CXX>:${velm_warning_flags}>)

# Fails the configure naming each target of ours, under the directory dir,
# that does not link velm_warnings; third-party trees are skipped.
function(velm_check_targets dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(source_dir ${target} SOURCE_DIR)
    string(FIND "${source_dir}/" "${PROJECT_SOURCE_DIR}/" ours)
    set(built "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
    if(NOT type MATCHES "${built}" OR NOT ours EQUAL 0)
      continue()
    endif()
    get_target_property(libraries ${target} LINK_LIBRARIES)
    if(NOT velm_warnings IN_LIST libraries)
      message(FATAL_ERROR "${target} (${source_dir}) does not link velm_warnings: add "
                          "target_link_libraries(${target} PRIVATE velm_warnings)")
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    velm_check_targets(${subdirectory})
  endforeach()
endfunction()
