# Turns res/messages.txt (one "id<TAB>text" a line) into a C++ source holding the table.
file(READ "${IN}" content)
set(delim "TWMSG_DELIM")
file(WRITE "${OUT}.tmp"
  "// Generated from res/messages.txt; do not edit.\n"
  "namespace tw { extern const char* const kMessageTableText;\n"
  "const char* const kMessageTableText = R\"${delim}(${content})${delim}\"; }\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
