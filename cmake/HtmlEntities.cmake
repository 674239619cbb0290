# The HTML standard's named character references, from the pinned package
# that scripts/fetch-html-entities.sh puts in .deps/html-entities. The build
# writes the reader's table from them:
#
#   tavimo_html_entities(tavimo_ui)
#
# gives the target "html_entities.inc", rows of {name, first character,
# second character or 0, whether it stands without its ";"}, sorted by name.
set(HTML_ENTITIES_DIR ${CMAKE_SOURCE_DIR}/.deps/html-entities)
if(NOT EXISTS ${HTML_ENTITIES_DIR}/entities.json OR NOT EXISTS ${HTML_ENTITIES_DIR}/legacy.json)
  message(FATAL_ERROR "HTML named character references missing in ${HTML_ENTITIES_DIR}: run scripts/setup.sh")
endif()
find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(tavimo_html_entities target)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/html_entities)
  set(table ${dir}/html_entities.inc)
  set(generator ${CMAKE_SOURCE_DIR}/cmake/generate_html_entities.py)
  add_custom_command(OUTPUT ${table}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${Python3_EXECUTABLE} ${generator} ${HTML_ENTITIES_DIR}/entities.json ${HTML_ENTITIES_DIR}/legacy.json
            ${table}
    DEPENDS ${generator} ${HTML_ENTITIES_DIR}/entities.json ${HTML_ENTITIES_DIR}/legacy.json
    COMMENT "Writing the table of named character references"
    VERBATIM)
  target_sources(${target} PRIVATE ${table})
  target_include_directories(${target} PRIVATE ${dir})
endfunction()
