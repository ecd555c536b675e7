# viewshot: the trace panel and its thumbnail rendered offscreen into a PNG (needs the GUI).
if(VANTREL_GUI)
  add_executable(viewshot ${CMAKE_CURRENT_LIST_DIR}/viewshot.cpp)
  target_include_directories(viewshot PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(viewshot PRIVATE vantrel_gui)
  set_target_properties(viewshot PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endif()
