# The link of a module with Asyncify, made to fail when the remove list names
# a function that is not there: binaryen only warns, and the functions that
# name stood for would be instrumented again without a word. The web build
# runs each module's link through it:
#   cmake -P asyncify_link.cmake -- em++ ... -o vgalab.js
set(command "")
set(output "")
set(after_dashes OFF)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE 1 ${last})
  set(arg "${CMAKE_ARGV${i}}")
  if(after_dashes)
    if(take_output)
      set(output "${arg}")
      set(take_output OFF)
    elseif(arg STREQUAL "-o")
      set(take_output ON)
    endif()
    list(APPEND command "${arg}")
  elseif(arg STREQUAL "--")
    set(after_dashes ON)
  endif()
endforeach()
if(NOT command)
  message(FATAL_ERROR "asyncify_link.cmake: no link command after --")
endif()

execute_process(COMMAND ${command} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(errors)
  message(NOTICE "${errors}")
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "linking ${output} failed")
endif()
# "warning: Asyncify removelist contained a non-existing function name: NAME (NAME)",
# or "a non-matching pattern" for a name with a wildcard.
string(REGEX MATCHALL "Asyncify removelist contained a non-[a-z]+ [a-z ]+: [^\n]*" stale "${errors}")
if(stale)
  set(names "")
  foreach(line IN LISTS stale)
    string(REGEX REPLACE "^[^:]*: (.*) \\([^()]*\\)$" "\\1" name "${line}")
    string(APPEND names "\n  ${name}")
  endforeach()
  if(output)
    file(REMOVE ${output})
  endif()
  # NOTICE keeps the lines as they are; FATAL_ERROR's own text is wrapped.
  message(NOTICE "${output}: Asyncify's remove list (VGALAB_NEVER_SUSPENDING, web/CMakeLists.txt) names no "
    "function of the module:${names}\nTake it out, or name the function as it is called now.")
  message(FATAL_ERROR "a stale name in Asyncify's remove list")
endif()
