# Installs the build under a scratch DESTDIR and runs the installed
# kestrov-convert in German: it finds its catalogue in PREFIX/share/kestrov/.
set(scratch ${WORK}/installed)
file(REMOVE_RECURSE ${scratch})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${scratch} ${CMAKE_COMMAND} --install ${BUILD} --prefix /opt/kestrov
  OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the install failed")
endif()
execute_process(COMMAND env -u LANGUAGE -u LC_ALL -u LC_MESSAGES LANG=de_DE.UTF-8
  ${scratch}/opt/kestrov/bin/kestrov-convert --bogus ERROR_VARIABLE said OUTPUT_QUIET)
file(REMOVE_RECURSE ${scratch})
if(NOT said MATCHES "unbekannte Option '--bogus'")
  message(FATAL_ERROR "the installed program does not speak German: ${said}")
endif()
