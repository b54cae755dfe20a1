# The glyph tables (glyph lists, standard encodings, CID collections) of the
# fonts, shared by the PDF reader, the views and the QuarkXPress reader, are
# generated at build time from the data files of Debian
# packages by tools/generate_glyph_tables.py, into the build tree.

find_program(ARDIX_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT ARDIX_SYSTEM_PYTHON)
  message(FATAL_ERROR "The glyph tables need /usr/bin/python3 (run scripts/install-deps.sh)")
endif()
set(ARDIX_GLYPH_TABLES_SCRIPT "${CMAKE_SOURCE_DIR}/tools/generate_glyph_tables.py")
execute_process(COMMAND "${ARDIX_SYSTEM_PYTHON}" "${ARDIX_GLYPH_TABLES_SCRIPT}" --check
  RESULT_VARIABLE glyph_data_status ERROR_VARIABLE glyph_data_message)
if(NOT glyph_data_status EQUAL 0)
  message(FATAL_ERROR "Glyph table data missing: ${glyph_data_message}")
endif()

set(ARDIX_GLYPH_TABLES_DIR "${CMAKE_BINARY_DIR}/generated/glyph_tables")
set(ARDIX_GLYPH_TABLES_SOURCES
  "${ARDIX_GLYPH_TABLES_DIR}/VKPDFGlyphTablesData.cpp"
  "${ARDIX_GLYPH_TABLES_DIR}/VKPDFCIDTablesData.cpp")
add_custom_command(
  OUTPUT ${ARDIX_GLYPH_TABLES_SOURCES}
  COMMAND "${ARDIX_SYSTEM_PYTHON}" "${ARDIX_GLYPH_TABLES_SCRIPT}" "${ARDIX_GLYPH_TABLES_DIR}"
  DEPENDS "${ARDIX_GLYPH_TABLES_SCRIPT}" "${CMAKE_SOURCE_DIR}/tools/glyphs/japan1_ruby.txt"
  COMMENT "Generating the glyph tables"
  VERBATIM)
target_sources(ardix_fonts_colours PRIVATE ${ARDIX_GLYPH_TABLES_SOURCES})
