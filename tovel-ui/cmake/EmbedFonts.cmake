# The launcher's two Fira Sans faces become read-only bytes inside the program: an
# assembler file in the build tree pulls each file in with .incbin, so nothing of the
# fonts is committed and a changed font file rebuilds just this one object.
set(fonts_dir ${TOVEL_THIRD_PARTY}/fonts)
foreach(face Regular SemiBold)
  if(NOT EXISTS ${fonts_dir}/FiraSans-${face}.ttf)
    message(FATAL_ERROR "${fonts_dir}/FiraSans-${face}.ttf is missing: run scripts/install-deps")
  endif()
endforeach()
set(TOVEL_FONT_REGULAR ${fonts_dir}/FiraSans-Regular.ttf)
set(TOVEL_FONT_SEMIBOLD ${fonts_dir}/FiraSans-SemiBold.ttf)
set(embedded ${CMAKE_CURRENT_BINARY_DIR}/generated/embedded_fonts.S)
configure_file(${CMAKE_CURRENT_LIST_DIR}/embedded_fonts.S.in ${embedded} @ONLY)
set_source_files_properties(${embedded} PROPERTIES
  OBJECT_DEPENDS "${TOVEL_FONT_REGULAR};${TOVEL_FONT_SEMIBOLD}")
target_sources(tovel-ui PRIVATE ${embedded})
if(TARGET tovel-ui-parsers)
  target_sources(tovel-ui-parsers PRIVATE ${embedded})
endif()
