# The NuGet packages: make_nupkg.sh from this build and the other width's,
# the same bytes when made twice, their layout, metadata and machines (check_package.py), the debug
# links of their native DLLs, Debian's nuget
# installing them from a local folder feed, and a host built against the
# installed assembly run by Mono through the stand-in of the library.
# A packages.config project built with xbuild for each platform gets the
# native DLLs of that platform copied beside it by the packages' targets.
#   cmake -DSOURCE=dir -DWORK=dir -DBUILD=dir -DOTHER_BUILD=dir -DARCH=x86|x64 -DVERSION=x.y.z
#         -DPYTHON=program -DHOST_CC=program -DMCS=program -DMONO=program -DNUGET=program -DXBUILD=program
#         -P package_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/run_checked.cmake)

if(NOT EXISTS "${OTHER_BUILD}/bin/VELM_WMI.dll")
  message("nuget package: skipped: it needs both widths, and the other build (${OTHER_BUILD}) is not built")
  return()
endif()
if(ARCH STREQUAL "x86")
  set(x86 ${BUILD})
  set(x64 ${OTHER_BUILD})
else()
  set(x86 ${OTHER_BUILD})
  set(x64 ${BUILD})
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/home)
run(sh ${SOURCE}/packaging/nuget/make_nupkg.sh ${x86} ${x64} ${WORK}/feed)
# Made again from the same builds, each package has the same bytes.
run(sh ${SOURCE}/packaging/nuget/make_nupkg.sh ${x86} ${x64} ${WORK}/again)
foreach(package VelmWmi.${VERSION}.nupkg VelmWmi.Simulator.${VERSION}.nupkg)
  file(SHA256 ${WORK}/feed/${package} first)
  file(SHA256 ${WORK}/again/${package} second)
  if(NOT first STREQUAL second)
    message(FATAL_ERROR "${package} differs when made again from the same builds")
  endif()
endforeach()
run(${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/check_package.py ${WORK}/feed ${VERSION} ${SOURCE})
message("${out}")
# Each native DLL names the debug file the build's symbols/ holds, as the
# kit's binaries do (and so the release's symbols archive).
file(MAKE_DIRECTORY ${WORK}/unpacked)
foreach(package VelmWmi VelmWmi.Simulator)
  run(${CMAKE_COMMAND} -E chdir ${WORK}/unpacked ${CMAKE_COMMAND} -E tar xf ${WORK}/feed/${package}.${VERSION}.nupkg)
endforeach()
foreach(native "x86;bin/VELM_WMI.dll" "x64;bin/VELM_WMI.dll" "x86;sim/velmsim.dll" "x64;sim/velmsim.dll")
  list(GET native 0 width)
  list(GET native 1 binary)
  get_filename_component(file ${binary} NAME)
  run(${PYTHON} ${SOURCE}/tests/release/debuglink_check.py ${WORK}/unpacked/runtimes/win-${width}/native/${file}
      ${${width}}/symbols/${binary}.debug)
endforeach()

# The simulator's package depends on VelmWmi of its version: one install brings both.
run(${CMAKE_COMMAND} -E env HOME=${WORK}/home
    ${NUGET} install VelmWmi.Simulator -Source ${WORK}/feed -OutputDirectory ${WORK}/installed -NonInteractive)
set(installed ${WORK}/installed)
foreach(file VelmWmi.${VERSION}/runtimes/win-x86/native/VELM_WMI.dll VelmWmi.${VERSION}/runtimes/win-x64/native/VELM_WMI.dll
             VelmWmi.${VERSION}/lib/netstandard2.0/VelmWmi.dll VelmWmi.${VERSION}/build/VelmWmi.targets
             VelmWmi.Simulator.${VERSION}/runtimes/win-x86/native/velmsim.manifest
             VelmWmi.Simulator.${VERSION}/lib/netstandard2.0/VelmWmi.Simulator.dll)
  if(NOT EXISTS ${installed}/${file})
    message(FATAL_ERROR "nuget install left out ${file}:\n${out}")
  endif()
endforeach()

# PlatformTarget decides; AnyCPU runs 32-bit with Prefer32Bit, else 64-bit.
# The simulated firmware comes along in every configuration but Release,
# and in Release when VelmSimInRelease asks for it.
set(machine_x86 0x14c)
set(machine_x64 0x8664)
foreach(platform "x86;x86;Debug" "x64;x64;Debug" "AnyCPU /p:Prefer32Bit=true;x86;Debug"
                 "AnyCPU /p:Prefer32Bit=false;x64;Debug" "x86;x86;Release" "x64 /p:VelmSimInRelease=true;x64;Release")
  list(GET platform 0 properties)
  list(GET platform 1 width)
  list(GET platform 2 configuration)
  separate_arguments(properties UNIX_COMMAND "/p:PlatformTarget=${properties} /p:Configuration=${configuration}")
  string(MAKE_C_IDENTIFIER "${platform}" case)
  set(output ${WORK}/xbuild/${case}/)
  run(${XBUILD} /nologo /verbosity:quiet ${properties} /p:PackagesDir=${installed} /p:VelmWmiVersion=${VERSION}
      /p:OutputPath=${output} /p:BaseIntermediateOutputPath=${WORK}/xbuild/${case}.obj/
      ${CMAKE_CURRENT_LIST_DIR}/packages_config_host/Host.csproj)
  set(native VELM_WMI.dll)
  if(configuration STREQUAL "Release" AND NOT properties MATCHES "VelmSimInRelease=true")
    foreach(file velmsim.dll velmsim.manifest)
      if(EXISTS ${output}/${file})
        message(FATAL_ERROR "${properties}: the targets copied ${file} into a Release build")
      endif()
    endforeach()
  else()
    list(APPEND native velmsim.dll)
    if(NOT EXISTS ${output}/velmsim.manifest)
      message(FATAL_ERROR "${properties}: the targets left out velmsim.manifest")
    endif()
  endif()
  foreach(file IN LISTS native)
    run(${PYTHON} ${SOURCE}/packaging/nuget/nupkg.py machine ${output}/${file})
    string(STRIP "${out}" found)
    if(NOT found STREQUAL "${machine_${width}}")
      message(FATAL_ERROR "${properties}: the targets copied a ${file} for machine ${found}")
    endif()
  endforeach()
endforeach()

set(stand_in ${SOURCE}/tests/csharp)
run(${PYTHON} ${stand_in}/make_stand_in.py ${SOURCE}/include/velm_wmi.h ${WORK}/stand_in.c)
run(${HOST_CC} -std=c11 -shared -fPIC -I${stand_in} -o ${WORK}/libVELM_WMI.so ${WORK}/stand_in.c
    ${stand_in}/stand_in_control.c -lpthread)
set(assembly ${installed}/VelmWmi.${VERSION}/lib/netstandard2.0/VelmWmi.dll)
file(COPY ${assembly} DESTINATION ${WORK}/host)
run(${MCS} -nologo -warnaserror -r:${assembly} -r:/usr/lib/mono/4.5/Facades/netstandard.dll
    -out:${WORK}/host/PackageConsumer.exe ${CMAKE_CURRENT_LIST_DIR}/PackageConsumer.cs)
run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${WORK} ${MONO} ${WORK}/host/PackageConsumer.exe)
message("${out}")
