# Compares the dynamic symbols a shared library defines with the functions its public header
# declares as exports (VU_API), and fails on any difference.
#   cmake -DNM=<nm> -DLIBRARY=<library> -DHEADER=<header> -P exported_symbols.cmake

file(READ ${HEADER} header)
string(REGEX MATCHALL "VU_API[^\n(]* Vu[A-Za-z0-9_]*\\(" declared "${header}")
list(TRANSFORM declared REPLACE ".* (Vu[A-Za-z0-9_]*)\\($" "\\1")

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
                OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${result}")
endif()
string(REGEX MATCHALL "[^\n]+" exported "${listing}")
list(TRANSFORM exported REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "")

list(SORT declared)
list(SORT exported)
if(NOT declared STREQUAL exported OR declared STREQUAL "")
  list(JOIN declared " " declared_text)
  list(JOIN exported "\n  " exported_text)
  message(FATAL_ERROR "The header declares: ${declared_text}\nThe library exports:\n  ${exported_text}")
endif()
list(LENGTH exported count)
message(STATUS "${count} exports, as the header declares: ${exported}")
