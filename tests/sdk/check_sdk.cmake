# Installs the SDK from this build tree into a scratch folder and builds a host against it from outside the tree:
# cmake -DBUILD=... -DSOURCE=... -DWORK=... -DTOOLCHAIN=... -DWINE_AS=... -DWINE_DIR=... -DMSVC_ABI=0|1 -P check_sdk.cmake
file(REMOVE_RECURSE ${WORK})
macro(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}\n${out}\n${err}")
  endif()
endmacro()
run(${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/sdk)
set(expected include/kalvex2/canvas.h include/kalvex2/base.h lib/libKalvex2.dll.a lib/libKalvex2_derive.a
    bin/Kalvex2.dll bin/Fenwright.exe bin/fenwright-pack.exe plugins/bmp_filter.ift plugins/png_filter.ift
    plugins/README.md lib/cmake/Kalvex2/Kalvex2Config.cmake lib/cmake/Kalvex2/Kalvex2ConfigVersion.cmake)
if(MSVC_ABI)
  list(APPEND expected lib/Kalvex2.lib include/zlib.h include/zconf.h plugins/raw_filter.ift)
endif()
foreach(file ${expected})
  if(NOT EXISTS ${WORK}/sdk/${file})
    message(FATAL_ERROR "the installed SDK lacks ${file}")
  endif()
endforeach()
# The toolchain file searches packages only below the mingw root: name the package folder itself.
run(${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/host -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
    -DKalvex2_DIR=${WORK}/sdk/lib/cmake/Kalvex2)
run(${CMAKE_COMMAND} --build ${WORK}/host)
run(${WINE_AS} ${WINE_DIR} main ${WORK}/host/sdk_host.exe)
message("${out}")
