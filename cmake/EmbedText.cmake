# palumeno_embed_text(<target> <symbol> <file>): the file's text becomes
# `extern const std::string_view <symbol>;` in namespace palumeno::embedded, declared in
# the generated header embedded/<symbol>.hpp.
set(PALUMENO_EMBED_TEXT_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/write_embedded_text.cmake)

function(palumeno_embed_text target symbol file)
  get_filename_component(source ${file} ABSOLUTE)
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/generated/embedded)
  add_custom_command(
    OUTPUT ${out_dir}/${symbol}.cpp ${out_dir}/${symbol}.hpp
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DSYMBOL=${symbol} -DOUT_DIR=${out_dir} -P ${PALUMENO_EMBED_TEXT_SCRIPT}
    DEPENDS ${source} ${PALUMENO_EMBED_TEXT_SCRIPT}
    COMMENT "Embedding ${file}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out_dir}/${symbol}.cpp)
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/generated)
endfunction()
