# Helpers shared by the folders' CMakeLists.

# The folders the build has read, from DIR down, into the variable OUT.
function(vantrel_read_folders dir out)
  set(all ${dir})
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    vantrel_read_folders(${sub} below)
    list(APPEND all ${below})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/VersionRecord.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/FloorCheck.cmake)

# The library of a floor folder (README, "Layout"): NAME holds the folder's units without widgets
# and, in a build with the GUI, NAME_qt its Qt units (made with the first of them). USES names the
# libraries of lower floors the folder calls; the Qt part links the Qt parts of those too, and
# QT_USES what only the Qt part needs. Each library is checked whole by the linker
# (vantrel_layer_check), so a call into a higher or a sideways floor, or from a folder's plain
# part into its Qt part, fails the build. QT: every unit of the folder uses Qt; NAME is its one
# library, made only in a build with the GUI, and takes the folder's vantrel_gui_sources. The
# libraries are those cmake/Floors.cmake names for the folder (vantrel_check_floors).
function(vantrel_folder_library name)
  cmake_parse_arguments(F "QT" "" "USES;QT_USES" ${ARGN})
  add_library(${name} STATIC)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${F_USES})
  set_property(DIRECTORY PROPERTY VANTREL_FOLDER_LIBRARY ${name})
  set_property(DIRECTORY PROPERTY VANTREL_FOLDER_QT_USES ${F_USES} ${F_QT_USES})
  if(F_QT)
    set_property(DIRECTORY PROPERTY VANTREL_FOLDER_QT_LIBRARY ${name})
    set_property(GLOBAL APPEND PROPERTY VANTREL_FOLDER_QT_LIBRARIES ${name})
  else()
    set_property(GLOBAL APPEND PROPERTY VANTREL_FOLDER_LIBRARIES ${name})
  endif()
  if(VANTREL_FUZZ) # the fuzzers link the folders they reach; nothing else is built
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
  vantrel_layer_check(${name})
endfunction()

# The library of the folder being read (vantrel_folder_library), into the variable OUT.
function(vantrel_this_folder_library out)
  get_property(name DIRECTORY PROPERTY VANTREL_FOLDER_LIBRARY)
  if(NOT name)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: units without a vantrel_folder_library")
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# Units of the folder that need no widgets (tested in every build, sanitizers included).
function(vantrel_core_sources)
  vantrel_this_folder_library(name)
  target_sources(${name} PRIVATE ${ARGN})
endfunction()

# Units of the folder that use Qt (built only with VANTREL_GUI).
function(vantrel_gui_sources)
  if(NOT VANTREL_GUI)
    return()
  endif()
  vantrel_this_folder_library(name)
  get_property(qt_library DIRECTORY PROPERTY VANTREL_FOLDER_QT_LIBRARY)
  if(qt_library)
    target_sources(${qt_library} PRIVATE ${ARGN})
    return()
  endif()
  if(NOT TARGET ${name}_qt)
    add_library(${name}_qt STATIC)
    get_property(uses DIRECTORY PROPERTY VANTREL_FOLDER_QT_USES)
    target_link_libraries(${name}_qt PUBLIC ${name} ${uses} Qt6::Widgets)
    set_property(GLOBAL APPEND PROPERTY VANTREL_FOLDER_QT_LIBRARIES ${name}_qt)
    vantrel_layer_check(${name}_qt)
  endif()
  target_sources(${name}_qt PRIVATE ${ARGN})
endfunction()

# Once every folder is read: each Qt part links the Qt parts of the libraries its folder uses,
# and vantrel_core (every folder's plain part) and vantrel_gui (every Qt part) gather the whole
# program for the programs that use most of it (the program's tools, tests and benchmarks).
function(vantrel_folder_libraries_done)
  get_property(core GLOBAL PROPERTY VANTREL_FOLDER_LIBRARIES)
  get_property(qt GLOBAL PROPERTY VANTREL_FOLDER_QT_LIBRARIES)
  foreach(lib ${qt})
    get_target_property(uses ${lib} INTERFACE_LINK_LIBRARIES)
    foreach(use ${uses})
      if(TARGET ${use}_qt AND NOT "${use}_qt" STREQUAL lib)
        target_link_libraries(${lib} PUBLIC ${use}_qt)
      endif()
    endforeach()
  endforeach()
  add_library(vantrel_core INTERFACE)
  target_link_libraries(vantrel_core INTERFACE ${core})
  if(VANTREL_GUI)
    add_library(vantrel_gui INTERFACE)
    target_link_libraries(vantrel_gui INTERFACE vantrel_core ${qt})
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
# WHOLE_RUN_FILTER: a gtest filter for the runs of the whole core program (under the comma locale,
# and the sanitizer builds' only run), which then leave out tests that cost much and gain nothing
# there; each test still runs on its own in the plain build.
function(vantrel_test_folder name)
  cmake_parse_arguments(T "THREADS;GUI_OWN_FOLDER" "WHOLE_RUN_FILTER" "LIBS;GUI_LIBS" ${ARGN})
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
    vantrel_test_program(${name}_tests "${core_tests}" "${T_LIBS};vantrel_test_main" OFF "${labels}"
                         WHOLE_RUN_FILTER "${T_WHOLE_RUN_FILTER}")
    if(T_THREADS)
      add_dependencies(threaded_tests ${name}_tests)
    endif()
  endif()
  if(gui_tests AND VANTREL_GUI)
    set(folder "")
    if(T_GUI_OWN_FOLDER)
      set(folder ${name})
    endif()
    vantrel_test_program(${name}_guitests "${gui_tests}" "${T_LIBS};${T_GUI_LIBS};vantrel_guitest_main" ON ""
                         FOLDER "${folder}")
  endif()
endfunction()

# LABELS: the CTest labels of the program's tests. FOLDER: a sub-folder of build/tests of the
# program's own, whose tests then hold a lock of that name while they run. WHOLE_RUN_FILTER: the
# gtest filter of the run of the whole program (vantrel_test_folder).
function(vantrel_test_program target sources libs gui labels)
  cmake_parse_arguments(P "" "FOLDER;WHOLE_RUN_FILTER" "" ${ARGN})
  set(folder ${CMAKE_BINARY_DIR}/tests)
  set(props "") # further test properties: labels and the folder's lock
  if(labels)
    set(props LABELS ${labels})
  endif()
  if(P_FOLDER)
    set(folder ${CMAKE_BINARY_DIR}/tests/${P_FOLDER})
    list(APPEND props RESOURCE_LOCK ${P_FOLDER}_exe_folder)
  endif()
  set(whole_run "")
  if(P_WHOLE_RUN_FILTER)
    set(whole_run --gtest_filter=${P_WHOLE_RUN_FILTER})
  endif()
  add_executable(${target} ${sources})
  # A test program compiles its files in batches of VANTREL_TEST_BATCH (one unit each), so the
  # test framework's and Qt's headers are read once a batch: half the tests' compile time. Each
  # file keeps its helpers in an anonymous namespace under names no other test file of its
  # folder uses.
  if(VANTREL_TEST_BATCH GREATER 1)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VANTREL_TEST_BATCH})
    # g++ takes every file of a batch but the first for a header, and warns of a fixture in an
    # anonymous namespace as it would in a header; in a test file that is the design.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  target_link_libraries(${target} PRIVATE ${libs} GTest::gtest GTest::gmock)
  # The tests' own code is compiled at -O1 in the optimised builds: it only calls the code under
  # test, which keeps the build's level, and -O2 costs it a fifth more compile time. It carries
  # line tables only (-g1), enough for every backtrace and sanitizer report at two thirds of the
  # compile time; a Debug build without sanitizers keeps full debug information for gdb.
  set(sanitized $<OR:$<BOOL:${VANTREL_SANITIZE}>,$<BOOL:${VANTREL_TSAN}>>)
  target_compile_options(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:-O1>
                                           $<$<OR:$<NOT:$<CONFIG:Debug>>,${sanitized}>:-g1>)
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
  add_test(NAME ${target}.comma_locale COMMAND ${target} ${whole_run})
  set_tests_properties(${target}.comma_locale PROPERTIES
    ENVIRONMENT "LC_ALL=de_DE.UTF-8;VANTREL_EXPECT_COMMA_LOCALE=1" TIMEOUT 600 ${props})
endfunction()

# Links the whole of a layer library into a throw-away shared object that may leave no symbol
# undefined: a layer that calls code above its floor, or code it does not link, fails the build.
function(vantrel_layer_check layer)
  if(VANTREL_FUZZ) # clang's sanitizer runtime leaves shared objects with undefined symbols
    return()
  endif()
  add_library(layercheck_${layer} MODULE ${CMAKE_BINARY_DIR}/layercheck_anchor.cpp)
  target_link_libraries(layercheck_${layer} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${layer}>")
  target_link_options(layercheck_${layer} PRIVATE -Wl,--no-undefined)
  set_target_properties(layercheck_${layer} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layercheck)
endfunction()
