# The SDK: `cmake --install build --prefix DIR` (or `cmake --install build` for CMAKE_INSTALL_PREFIX) gives
#   include/          the SDK headers (and, in the 32-bit build, zlib's for hosts built in the MSVC ABI)
#   lib/              libKalvex2.dll.a, libKalvex2_derive.a (mingw), Kalvex2.lib (MSVC ABI, 32-bit build)
#   lib/cmake/Kalvex2 the CMake package: find_package(Kalvex2) gives Kalvex2::Kalvex2 and Kalvex2::Derive
#   bin/              Kalvex2.dll, Fenwright.exe, fenwright-pack.exe
#   plugins/          the sample image plug-ins and their README
include(CMakePackageConfigHelpers)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION include)
install(TARGETS Kalvex2 RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
install(FILES ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/libKalvex2_derive.a DESTINATION lib)
install(TARGETS Fenwright fenwright-pack RUNTIME DESTINATION bin)
install(TARGETS bmp_filter png_filter LIBRARY DESTINATION plugins RUNTIME DESTINATION plugins)
install(FILES ${PROJECT_SOURCE_DIR}/examples/plugins/README.md DESTINATION plugins)
if(TARGET kx_msvc_import)
  install(FILES ${KX_MSVC_LIB} DESTINATION lib)
  install(FILES ${KX_ZLIB_INCLUDE}/zlib.h ${KX_ZLIB_INCLUDE}/zconf.h DESTINATION include)
  install(FILES ${CMAKE_BINARY_DIR}/bin/plugins/raw_filter.ift DESTINATION plugins)
endif()
write_basic_package_version_file(${CMAKE_BINARY_DIR}/Kalvex2ConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/Kalvex2Config.cmake ${CMAKE_BINARY_DIR}/Kalvex2ConfigVersion.cmake
        DESTINATION lib/cmake/Kalvex2)
