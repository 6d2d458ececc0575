# Run by palumeno_embed_text (EmbedText.cmake) at build time: writes SOURCE's bytes as a char array, so that no
# quoting of the text can go wrong.
file(READ ${SOURCE} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(LENGTH "${hex}" hex_length)
math(EXPR length "${hex_length} / 2")
file(WRITE ${OUT_DIR}/${SYMBOL}.hpp
  "#pragma once\n#include <string_view>\nnamespace palumeno::embedded {\nextern const std::string_view ${SYMBOL};\n}\n")
file(WRITE ${OUT_DIR}/${SYMBOL}.cpp
  "#include \"embedded/${SYMBOL}.hpp\"\nnamespace palumeno::embedded {\nnamespace {\nconst char bytes[] = {${bytes} 0};\n}\nconst std::string_view ${SYMBOL}(bytes, ${length});\n}\n")
