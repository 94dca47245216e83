# The MSVC side of the binary interface, for the 32-bit build: Kalvex2.lib (the import library of hosts and
# plug-ins built in the MSVC ABI) and kx_msvc_binary(), which builds such a program or plug-in with Debian's clang
# and lld-link the way an outside developer would, from the SDK headers and the import library only.
#
# No MSVC is installed: mingw-w64's Windows headers serve (they need the GNU dialect switched on and _X86_), the
# import libraries of Windows' own DLLs come from mingw-w64 too, and msvcrt.dll is the C runtime.
find_program(KX_CLANGXX NAMES clang++ clang++-14 REQUIRED)
find_program(KX_LLD_LINK NAMES lld-link lld-link-14 REQUIRED)
find_program(KX_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
find_path(KX_WINDOWS_INCLUDE windows.h REQUIRED)
find_path(KX_ZLIB_INCLUDE zlib.h REQUIRED)
find_library(KX_KERNEL32_LIB kernel32 REQUIRED)
get_filename_component(windows_libs ${KX_KERNEL32_LIB} DIRECTORY)
# Internal cache entries: kx_msvc_binary() is called from other directories, which do not see this one's variables.
set(KX_WINDOWS_LIBS ${windows_libs} CACHE INTERNAL "")
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(KX_MSVC_LIB ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/Kalvex2.lib CACHE INTERNAL "")
set(KX_MSVC_DEF ${CMAKE_BINARY_DIR}/src/Kalvex2-msvc.def)
file(GLOB sdk_headers ${PROJECT_SOURCE_DIR}/include/kalvex2/*.h)
set(KX_SDK_HEADERS ${sdk_headers} CACHE INTERNAL "")
add_custom_command(OUTPUT ${KX_MSVC_LIB}
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/msvc_import_def.py ${PROJECT_SOURCE_DIR}/exports/Kalvex2.def
          ${KX_MSVC_DEF} ${KX_CLANGXX} ${PROJECT_SOURCE_DIR}/include ${KX_WINDOWS_INCLUDE}
  COMMAND ${KX_LLVM_DLLTOOL} -m i386 -d ${KX_MSVC_DEF} -l ${KX_MSVC_LIB}
  DEPENDS ${PROJECT_SOURCE_DIR}/exports/Kalvex2.def ${PROJECT_SOURCE_DIR}/tools/msvc_import_def.py ${KX_SDK_HEADERS}
  COMMENT "Kalvex2.lib: MSVC names of the SDK's declarations bound to their ordinals")
add_custom_target(kx_msvc_import ALL DEPENDS ${KX_MSVC_LIB})

# What a C++ compiler in the MSVC ABI needs to see the SDK as an MSVC build does.
set(KX_MSVC_CXX_FLAGS --target=i686-pc-windows-msvc -fgnuc-version=12 -D_X86_ -D__USE_MINGW_ANSI_STDIO=0
    -fno-exceptions -fno-rtti -O2 -Wall -Wno-unused-parameter -nostdinc++
    -I${PROJECT_SOURCE_DIR}/include -isystem ${KX_WINDOWS_INCLUDE} -isystem ${KX_ZLIB_INCLUDE} CACHE INTERNAL "")

# kx_msvc_binary(NAME OUTPUT path SOURCES s... [DLL] [DEF file] [LIBS names...]): compiles each source in the MSVC
# ABI and links NAME against Kalvex2.lib, msvcrt.dll and the named system libraries (kernel32 always).
function(kx_msvc_binary name)
  cmake_parse_arguments(M "DLL" "OUTPUT;DEF" "SOURCES;LIBS" ${ARGN})
  set(objects)
  foreach(source ${M_SOURCES})
    get_filename_component(base ${source} NAME_WE)
    set(object ${CMAKE_CURRENT_BINARY_DIR}/${name}.dir/${base}.obj)
    add_custom_command(OUTPUT ${object}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/${name}.dir
      COMMAND ${KX_CLANGXX} ${KX_MSVC_CXX_FLAGS} -c ${CMAKE_CURRENT_SOURCE_DIR}/${source} -o ${object}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${KX_SDK_HEADERS}
      COMMENT "MSVC ABI: ${source}")
    list(APPEND objects ${object})
  endforeach()
  set(libraries ${KX_MSVC_LIB} ${KX_WINDOWS_LIBS}/libmsvcrt.a ${KX_WINDOWS_LIBS}/libkernel32.a)
  foreach(lib ${M_LIBS})
    list(APPEND libraries ${KX_WINDOWS_LIBS}/lib${lib}.a)
  endforeach()
  # mingw-w64's import objects carry no safe exception handler table, so /safeseh cannot be asked for.
  set(options /nologo /nodefaultlib /safeseh:no /out:${M_OUTPUT})
  if(M_DLL)
    list(APPEND options /dll /implib:${CMAKE_CURRENT_BINARY_DIR}/${name}.dir/${name}.lib /entry:DllMain)
  else()
    list(APPEND options /subsystem:console /entry:mainCRTStartup)
  endif()
  if(M_DEF)
    list(APPEND options /def:${CMAKE_CURRENT_SOURCE_DIR}/${M_DEF})
  endif()
  add_custom_command(OUTPUT ${M_OUTPUT}
    COMMAND ${KX_LLD_LINK} ${options} ${objects} ${libraries}
    DEPENDS ${objects} ${KX_MSVC_LIB} ${M_DEF}
    COMMENT "MSVC ABI: linking ${name}")
  add_custom_target(${name} ALL DEPENDS ${M_OUTPUT})
  add_dependencies(${name} kx_msvc_import)
endfunction()
