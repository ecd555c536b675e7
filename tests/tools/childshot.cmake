# childshot: the main window with a trace window of one to eight traces rendered offscreen into a
# PNG (needs the GUI).
if(VANTREL_GUI)
  add_executable(childshot ${CMAKE_CURRENT_LIST_DIR}/childshot.cpp)
  target_include_directories(childshot PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(childshot PRIVATE vantrel_gui)
  set_target_properties(childshot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endif()
if(TARGET tools_guitests AND TARGET childshot)
  add_dependencies(tools_guitests childshot)
endif()
