# kestrov-convert's catalogues: its own texts and those of app/batch, which
# both front ends show. The .ts files are kept in the tree; the build turns
# them into .qm files beside the program (bin/translations/), installed to
# PREFIX/share/kestrov/translations/.
include(GNUInstallDirs)
find_package(Qt6 REQUIRED COMPONENTS LinguistTools)

set(KESTROV_CONVERT_LANGUAGES de fr)
file(GLOB KESTROV_CONVERT_TEXT_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/cli/*.cpp ${PROJECT_SOURCE_DIR}/cli/*.h
  ${PROJECT_SOURCE_DIR}/app/batch/*.cpp ${PROJECT_SOURCE_DIR}/app/batch/*.h)

set(KESTROV_CONVERT_TS_FILES)
set(KESTROV_CONVERT_QM_FILES)
foreach(language ${KESTROV_CONVERT_LANGUAGES})
  set(ts ${PROJECT_SOURCE_DIR}/translations/kestrov-convert_${language}.ts)
  set(qm ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/translations/kestrov-convert_${language}.qm)
  list(APPEND KESTROV_CONVERT_TS_FILES ${ts})
  list(APPEND KESTROV_CONVERT_QM_FILES ${qm})
  add_custom_command(OUTPUT ${qm}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/translations
    COMMAND Qt6::lrelease -silent ${ts} -qm ${qm}
    DEPENDS ${ts} VERBATIM)
endforeach()
add_custom_target(kestrov-convert_translations ALL DEPENDS ${KESTROV_CONVERT_QM_FILES})
add_dependencies(kestrov-convert kestrov-convert_translations)
install(FILES ${KESTROV_CONVERT_QM_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrov/translations)

# Brings the catalogues up to the sources' texts, by hand after a text
# changed: cmake --build build/release --target kestrov-convert_lupdate.
# No line numbers, so that the files change only where a text does.
add_custom_target(kestrov-convert_lupdate
  COMMAND Qt6::lupdate -silent -no-obsolete -locations none
    -tr-function-alias translate+=Translate,QT_TRANSLATE_NOOP+=KESTROV_TRANSLATE_NOOP,QT_TRANSLATE_N_NOOP+=KESTROV_TRANSLATE_N_NOOP
    ${KESTROV_CONVERT_TEXT_SOURCES} -ts ${KESTROV_CONVERT_TS_FILES}
  VERBATIM)

# Every entry of every catalogue is translated and finished (a test of
# this folder: the top level enables testing only after it).
enable_testing()
foreach(language ${KESTROV_CONVERT_LANGUAGES})
  add_test(NAME ConvertCatalogue.Finished_${language}
    COMMAND ${CMAKE_COMMAND} -DLRELEASE=$<TARGET_FILE:Qt6::lrelease>
      -DTS=${PROJECT_SOURCE_DIR}/translations/kestrov-convert_${language}.ts
      -DQM=${CMAKE_CURRENT_BINARY_DIR}/check_${language}.qm
      -P ${PROJECT_SOURCE_DIR}/translations/CheckCatalogue.cmake)
  # and keeps the names and numbers the program fills in, and the option names.
  add_test(NAME ConvertCatalogue.Placeholders_${language}
    COMMAND python3 ${PROJECT_SOURCE_DIR}/translations/CheckPlaceholders.py
      ${PROJECT_SOURCE_DIR}/translations/kestrov-convert_${language}.ts)
endforeach()
# The installed program finds its catalogues.
add_test(NAME ConvertCatalogue.Installed
  COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DWORK=${CMAKE_CURRENT_BINARY_DIR}
    -P ${PROJECT_SOURCE_DIR}/translations/CheckInstalledCatalogue.cmake)
