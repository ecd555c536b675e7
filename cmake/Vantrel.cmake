# Helpers shared by the folders' CMakeLists.

include(${CMAKE_CURRENT_LIST_DIR}/VersionRecord.cmake)

# Units of the program that need no widgets (tested in every build, sanitizers included). They are
# also listed by folder (vantrel_folder_units), for a build that compiles only the units it
# reaches (the fuzz build).
function(vantrel_core_sources)
  target_sources(vantrel_core PRIVATE ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE units)
  set_property(GLOBAL APPEND PROPERTY VANTREL_CORE_UNITS_${folder} ${units})
endfunction()

# The units without widgets of the folders given (say analysis/batch), into the variable OUT.
function(vantrel_folder_units out)
  set(units "")
  foreach(folder ${ARGN})
    get_property(folder_units GLOBAL PROPERTY VANTREL_CORE_UNITS_${folder})
    if(NOT folder_units)
      message(FATAL_ERROR "vantrel_folder_units: no units of the program in ${folder}")
    endif()
    list(APPEND units ${folder_units})
  endforeach()
  set(${out} ${units} PARENT_SCOPE)
endfunction()

# Units of the program that use Qt (built only with VANTREL_GUI).
function(vantrel_gui_sources)
  if(VANTREL_GUI)
    target_sources(vantrel_gui PRIVATE ${ARGN})
  endif()
endfunction()

# A loadable library named exactly NAME.so in build/bin, with its version record; it ships
# with the program.
function(vantrel_add_module name)
  add_library(${name} MODULE ${ARGN})
  vantrel_version_record(${name})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${VANTREL_BIN_DIR})
  target_link_options(${name} PRIVATE -Wl,--no-undefined)
  vantrel_ships(${name})
endfunction()

# Marks a target as part of what ships (build/bin): the target `program` builds these and
# nothing else (no test, tool or benchmark), which is all `make run` needs.
function(vantrel_ships)
  set_property(GLOBAL APPEND PROPERTY VANTREL_SHIPPED_TARGETS ${ARGN})
endfunction()

# A command-line test tool in build/tests, beside the test programs that run it.
function(vantrel_test_tool name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endfunction()

# A test program from the *_test.cpp files of a folder of tests/ (no widgets), and one from its
# *_guitest.cpp files (Qt, run offscreen). Each test case is one CTest test; each program also
# runs once whole under a comma-decimal locale.
#
# THREADS marks a folder whose tests run threads: its core program is labelled "threads" and
# joins the target threaded_tests, which the ThreadSanitizer run builds and runs.
# GUI_OWN_FOLDER: the GUI program goes into a folder of its own (build/tests/<name>) and its
# tests run one at a time, for tests of code that keeps files next to the executable.
function(vantrel_test_folder name)
  cmake_parse_arguments(T "THREADS;GUI_OWN_FOLDER" "" "LIBS;GUI_LIBS" ${ARGN})
  file(GLOB core_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB gui_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_guitest.cpp)
  if(core_tests)
    set(labels "")
    if(T_THREADS)
      set(labels threads)
      if(NOT TARGET threaded_tests)
        add_custom_target(threaded_tests)
      endif()
    endif()
    vantrel_test_program(${name}_tests "${core_tests}" "${T_LIBS};vantrel_test_main" OFF "${labels}")
    if(T_THREADS)
      add_dependencies(threaded_tests ${name}_tests)
    endif()
  endif()
  if(gui_tests AND VANTREL_GUI)
    set(folder "")
    if(T_GUI_OWN_FOLDER)
      set(folder ${name})
    endif()
    vantrel_test_program(${name}_guitests "${gui_tests}" "${T_LIBS};${T_GUI_LIBS};vantrel_guitest_main" ON "" ${folder})
  endif()
endfunction()

# LABELS: the CTest labels of the program's tests. The optional argument after them: a
# sub-folder of build/tests of the program's own, whose tests then hold a lock of that name while
# they run.
function(vantrel_test_program target sources libs gui labels)
  set(folder ${CMAKE_BINARY_DIR}/tests)
  set(props "") # further test properties: labels and the folder's lock
  if(labels)
    set(props LABELS ${labels})
  endif()
  if(ARGC GREATER 5)
    set(folder ${CMAKE_BINARY_DIR}/tests/${ARGV5})
    list(APPEND props RESOURCE_LOCK ${ARGV5}_exe_folder)
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${libs} GTest::gtest GTest::gmock)
  # The tests' own code is compiled at -O1 in the optimised builds: it only calls the code under
  # test, which keeps the build's level, and -O2 costs it a fifth more compile time.
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O1>)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${folder})
  # Where the sample traces and the built program are is compiled into the test mains
  # (tests/support/TestData), so the tests need no environment; the GUI main picks the
  # offscreen platform itself. Each test runs in a process of its own; the sanitizer builds run
  # a program's tests in one process only (the comma-locale run below), since a process start
  # under a sanitizer costs more than most tests and the plain build already isolates them.
  if(NOT VANTREL_SANITIZE AND NOT VANTREL_TSAN)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 300 ${props})
  endif()
  add_test(NAME ${target}.comma_locale COMMAND ${target})
  set_tests_properties(${target}.comma_locale PROPERTIES
    ENVIRONMENT "LC_ALL=de_DE.UTF-8;VANTREL_EXPECT_COMMA_LOCALE=1" TIMEOUT 600 ${props})
endfunction()

# Links the whole of a layer library into a throw-away shared object that may leave no symbol
# undefined: a layer that calls code above its floor, or code it does not link, fails the build.
function(vantrel_layer_check layer)
  if(VANTREL_FUZZ) # clang's sanitizer runtime leaves shared objects with undefined symbols
    return()
  endif()
  add_library(layercheck_${layer} MODULE ${CMAKE_BINARY_DIR}/vantrel_core_anchor.cpp)
  target_link_libraries(layercheck_${layer} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${layer}>")
  target_link_options(layercheck_${layer} PRIVATE -Wl,--no-undefined)
  set_target_properties(layercheck_${layer} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layercheck)
endfunction()
