# Material Design icons from the pinned package that
# scripts/fetch-material-icons.sh puts in .deps/material-icons. Each library
# compiles in only the icons its screens draw:
#
#   tavimo_material_icons(tavimo_shell check_circle outlined/help_outline)
#
# A bare name is the filled style; "outlined/…" and "round/…" pick another.
# The files become ":/material/<style>/<name>.svg", which
# ui::materialIcon() and ui::materialPixmap() read.
set(MATERIAL_ICONS_DIR ${CMAKE_SOURCE_DIR}/.deps/material-icons)
if(NOT EXISTS ${MATERIAL_ICONS_DIR}/LICENSE)
  message(FATAL_ERROR "Material Design icons missing in ${MATERIAL_ICONS_DIR}: run scripts/setup.sh")
endif()

function(tavimo_material_icons target)
  set(files)
  foreach(name IN LISTS ARGN)
    if(NOT name MATCHES "/")
      set(name "filled/${name}")
    endif()
    set(file ${MATERIAL_ICONS_DIR}/${name}.svg)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "${target}: no Material icon named ${name}")
    endif()
    list(APPEND files ${file})
  endforeach()
  list(REMOVE_DUPLICATES files)
  # A library may list its icons in several calls (one per screen family).
  get_property(sets GLOBAL PROPERTY TAVIMO_MATERIAL_ICON_SETS)
  math(EXPR sets "${sets} + 1")
  set_property(GLOBAL PROPERTY TAVIMO_MATERIAL_ICON_SETS ${sets})
  # Added to the target (not as a .qrc source) so that the linker keeps the
  # resource in a static library.
  qt_add_resources(${target} "material_icons_${target}_${sets}"
    PREFIX "/material"
    BASE ${MATERIAL_ICONS_DIR}
    FILES ${files})
endfunction()
