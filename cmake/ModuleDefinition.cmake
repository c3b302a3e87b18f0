# Gives a DLL target the exports of a module-definition file whose stdcall
# names carry their byte counts (name@N), so that a wrong argument count
# fails the link. The GNU linker strips the counts from the exported names
# (--kill-at); MSVC's linker takes a copy without them.
function(velm_module_definition target definition)
  if(MSVC)
    file(READ ${definition} text)
    string(REGEX REPLACE "([A-Za-z_][A-Za-z0-9_]*)@[0-9]+" "\\1" text "${text}")
    get_filename_component(name ${definition} NAME_WE)
    set(copy ${CMAKE_CURRENT_BINARY_DIR}/${name}.msvc.def)
    file(WRITE ${copy} "${text}")
    target_sources(${target} PRIVATE ${copy})
  else()
    target_sources(${target} PRIVATE ${definition})
    target_link_options(${target} PRIVATE -Wl,--kill-at)
  endif()
endfunction()
