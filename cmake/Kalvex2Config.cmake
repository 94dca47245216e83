# find_package(Kalvex2): the SDK as installed by `cmake --install` of the Kalvex2 tree.
#   Kalvex2::Kalvex2  the headers and the import library (mingw hosts; MSVC-ABI hosts link lib/Kalvex2.lib)
#   Kalvex2::Derive   the same plus the base-object constructor names a class derived from a library class calls
# Kalvex2_DLL names the library to put next to a host; Kalvex2_PLUGIN_DIR the sample image plug-ins.
get_filename_component(_kx_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET Kalvex2::Kalvex2)
  add_library(Kalvex2::Kalvex2 UNKNOWN IMPORTED)
  set_target_properties(Kalvex2::Kalvex2 PROPERTIES
    IMPORTED_LOCATION "${_kx_prefix}/lib/libKalvex2.dll.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_kx_prefix}/include")
  add_library(Kalvex2::Derive INTERFACE IMPORTED)
  set_target_properties(Kalvex2::Derive PROPERTIES
    INTERFACE_LINK_LIBRARIES "Kalvex2::Kalvex2;${_kx_prefix}/lib/libKalvex2_derive.a")
endif()
set(Kalvex2_DLL "${_kx_prefix}/bin/Kalvex2.dll")
set(Kalvex2_MSVC_LIB "${_kx_prefix}/lib/Kalvex2.lib")
set(Kalvex2_PLUGIN_DIR "${_kx_prefix}/plugins")
unset(_kx_prefix)
