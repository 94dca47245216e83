# Runs the sample host as a host would be run (its own folder of output, the library and plug-ins beside the
# program) and checks its report: cmake -DWINE_AS=... -DWINE_DIR=... -DHOST=... -DWORK=... -P check_sample_host.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(COMMAND ${WINE_AS} ${WINE_DIR} main ${HOST} WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE errors)
message("${report}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "sample host exited with ${status} (1: a blit of the ink sampler failed)\n${errors}")
endif()
set(expected
    "library: .*, build 249"
    "32-bit memory prototype: built"
    "canvas  8 bits: 320 x 200 x 8, clip \\(10, 20, 320 x 200\\)"
    "canvas 15 bits: 320 x 200 x 15, clip \\(10, 20, 320 x 200\\)"
    "canvas 16 bits: 320 x 200 x 16, clip \\(10, 20, 320 x 200\\)"
    "canvas 24 bits: 320 x 200 x 24, clip \\(10, 20, 320 x 200\\)"
    "canvas 32 bits: 320 x 200 x 32, clip \\(10, 20, 320 x 200\\)"
    "sample.bmp: saved, read back: 64 x 48 x 24 \\(filter BMP \\)"
    "sample.png: saved, read back: 64 x 48 x 24 \\(filter PNG \\)")
foreach(line ${expected})
  if(NOT report MATCHES "${line}")
    message(FATAL_ERROR "the report lacks a line matching: ${line}")
  endif()
endforeach()
if(NOT EXISTS ${WORK}/ink_sampler.bmp)
  message(FATAL_ERROR "no ink_sampler.bmp written")
endif()
