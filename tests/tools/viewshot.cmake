# The picture tools, rendered offscreen into a PNG (they need the GUI): viewshot (the trace panel
# and its thumbnail) and childshot (the main window with a trace window of one to eight traces).
function(vantrel_picture_tool name)
  if(VANTREL_GUI)
    vantrel_test_tool(${name} SOURCES ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${name}.cpp LIBS vantrel_gui)
  endif()
  if(TARGET tools_guitests AND TARGET ${name})
    add_dependencies(tools_guitests ${name})
  endif()
endfunction()
vantrel_picture_tool(viewshot)
vantrel_picture_tool(childshot)
# mainshot: the program built as its entry builds it, with a command line, pictured offscreen.
vantrel_picture_tool(mainshot)
if(TARGET mainshot)
  target_compile_definitions(mainshot PRIVATE MAINSHOT_PROGRAM_DIR="${VANTREL_BIN_DIR}/")
  add_dependencies(mainshot automat vantrel_res)
endif()
if(TARGET tools_guitests AND TARGET Vantrel)
  add_dependencies(tools_guitests Vantrel)
endif()
# reportshot: the trace report of a trace window into a PDF, as the Print command makes it;
# --portrait with the portrait set-up that ships next to the program.
vantrel_picture_tool(reportshot)
if(TARGET reportshot)
  target_compile_definitions(reportshot PRIVATE REPORTSHOT_PORTRAIT_SETUP="${VANTREL_BIN_DIR}/PortraitReport._pe")
  add_dependencies(reportshot vantrel_res)
endif()
