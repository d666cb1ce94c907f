# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when the English translation does not cover the sources exactly: lupdate merges the
# sources' texts into a copy of the .ts, and the copy must then hold no unfinished entry (a text
# without English) and no vanished or obsolete one (English for a text the sources no longer
# have). Called by the build with LUPDATE, TS, SOURCES (a list file) and WORK (a scratch folder).
file(MAKE_DIRECTORY "${WORK}")
get_filename_component(name "${TS}" NAME)
set(copy "${WORK}/${name}")
file(COPY_FILE "${TS}" "${copy}")
execute_process(
  COMMAND "${LUPDATE}" -locations none -no-ui-lines -silent "@${SOURCES}" -ts "${copy}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lupdate failed:\n${out}")
endif()
file(STRINGS "${copy}" lines ENCODING UTF-8)
set(faults "")
set(context "")
set(source "")
foreach(line IN LISTS lines)
  if(line MATCHES "<name>(.*)</name>")
    set(context "${CMAKE_MATCH_1}")
  elseif(line MATCHES "<source>(.*)</source>")
    set(source "${CMAKE_MATCH_1}")
  elseif(line MATCHES "<source>(.*)")
    set(source "${CMAKE_MATCH_1}...")
  elseif(line MATCHES "type=\"(unfinished|vanished|obsolete)\"")
    string(APPEND faults "  ${CMAKE_MATCH_1}: ${context}: ${source}\n")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "The English translation ${TS} does not match the sources:\n${faults}"
                      "Run `cmake --build <build> --target update_translations` (it adds the new "
                      "texts as unfinished entries and drops the vanished ones), then give every "
                      "unfinished entry its English (Qt Linguist, or edit the .ts) and commit it.")
endif()
