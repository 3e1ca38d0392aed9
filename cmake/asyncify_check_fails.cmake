# That cmake/asyncify_link.cmake fails a link whose remove list names no
# function, and says which name: a module of one function, linked with a
# made-up name in the list. Run by the web build (web/CMakeLists.txt):
#   cmake -DCHECK=asyncify_link.cmake -DCXX=em++ -DDIR=folder -P asyncify_check_fails.cmake
set(made_up vgalab_no_such_function)
file(MAKE_DIRECTORY ${DIR})
file(WRITE ${DIR}/probe.cpp "int main() { return 0; }\n")
execute_process(
  COMMAND ${CMAKE_COMMAND} -P ${CHECK} -- ${CXX} ${DIR}/probe.cpp -o ${DIR}/probe.js -sASYNCIFY=1
    "-sASYNCIFY_REMOVE=['main','${made_up}']"
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE errors)
if(result EQUAL 0)
  message(FATAL_ERROR "a remove list with ${made_up} linked: the Asyncify check passes stale names\n${errors}")
endif()
if(NOT errors MATCHES "remove list[^\n]*\n  ${made_up}\n" OR errors MATCHES "\n  main\n")
  message(FATAL_ERROR "the Asyncify check failed the link without naming just ${made_up}:\n${errors}")
endif()
if(EXISTS ${DIR}/probe.js)
  message(FATAL_ERROR "the Asyncify check left ${DIR}/probe.js of a failed link")
endif()
