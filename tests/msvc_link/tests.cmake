# VELM_WMI.lib in the short import format, as MSVC's linker takes it: a host
# linked with lld-link (/SAFESEH on x86) runs against the simulated firmware.
find_program(VELM_CLANG NAMES clang clang-14 clang-15)
find_program(VELM_LLD_LINK NAMES lld-link lld-link-14 lld-link-15)
if(NOT MSVC AND VELM_CLANG AND VELM_LLD_LINK)
  add_test(NAME msvc_link.lld_link
    COMMAND ${CMAKE_COMMAND} -DBIN=$<TARGET_FILE_DIR:VELM_WMI> -DLIB=$<TARGET_LINKER_FILE_DIR:VELM_WMI>
            -DWORK=${CMAKE_CURRENT_BINARY_DIR}/lld_link_test -DARCH=${VELM_ARCH} -DCLANG=${VELM_CLANG}
            -DLLD_LINK=${VELM_LLD_LINK}
            -DSOURCE=${PROJECT_SOURCE_DIR}
            -DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/msvc_link/lld_link_test.cmake)
  velm_test_defaults(msvc_link.lld_link)
elseif(NOT MSVC)
  message(WARNING "clang or lld-link not found: VELM_WMI.lib is not link-tested")
endif()
