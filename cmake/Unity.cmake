# The units a batched build (VANTREL_UNITY_BATCH) compiles alone, each with the reason: two
# units of one batch share one translation unit, so the names of their anonymous namespaces and
# the macros of their system headers meet.
set(VANTREL_UNITS_ALONE
  libs/links/kalocom/CustomSpeed.cpp # <asm/termbits.h>: a struct termios of its own
  tests/sim/Rfc2217Server.cpp # its telnet codes (ECHO) are macros of <termios.h>
  analysis/math/Estimators.cpp # Trunc, as in EventMath.cpp
  analysis/batch/sd_Batch.cpp # its dialog's sizes, as in sd_AddData.cpp
  analysis/report/sd_PrintR.cpp # Wide and kRowHeight, as in sd_Print.cpp
  host/abi/MeasParams.cpp # Numbered, as in UnitOTDR.cpp
  tests/sim/SimMeasure.cpp # Be16, as in SimDsp.cpp
)

# Once every folder is read: the units of VANTREL_UNITS_ALONE in the folders this build has are
# kept out of the batches.
function(vantrel_units_alone_done)
  if(NOT CMAKE_UNITY_BUILD)
    return()
  endif()
  vantrel_read_folders(${PROJECT_SOURCE_DIR} folders)
  foreach(unit ${VANTREL_UNITS_ALONE})
    set(file ${PROJECT_SOURCE_DIR}/${unit})
    get_filename_component(dir ${file} DIRECTORY)
    if(dir IN_LIST folders)
      set_source_files_properties(${file} DIRECTORY ${dir} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
