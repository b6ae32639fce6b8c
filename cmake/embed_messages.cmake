# Turns res/messages.txt (one "id<TAB>Name<TAB>text" a line) into a C++ source holding the
# table (OUT) and the header of the id constants kMsg<Name> (HEADER). A line of another form,
# a second use of an id or of a name, stops the build with the file's line.
cmake_minimum_required(VERSION 3.25)
file(READ "${IN}" content)

# The lines as a list: semicolons and brackets of the texts would split or join its items,
# and only the id and the name are needed here.
string(REGEX REPLACE "[][;\r]" "" flat "${content}")
string(REPLACE "\\" "" flat "${flat}")
string(REPLACE "\n" ";" lines "${flat}")
set(number 0)
set(ids "")
set(names "")
set(constants "")
set(list "")
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "^([0-9]+)\t([A-Z][A-Za-z0-9]*)\t(.+)$")
    message(FATAL_ERROR "${IN}:${number}: not a message line \"id<TAB>Name<TAB>text\"; "
                        "scripts/name-message-ids.py names lines of the form \"id<TAB>text\"")
  endif()
  set(id "${CMAKE_MATCH_1}")
  set(name "${CMAKE_MATCH_2}")
  if(id IN_LIST ids)
    message(FATAL_ERROR "${IN}:${number}: the id ${id} is given twice")
  endif()
  if(name IN_LIST names)
    message(FATAL_ERROR "${IN}:${number}: the name ${name} is given twice")
  endif()
  list(APPEND ids "${id}")
  list(APPEND names "${name}")
  string(APPEND constants "inline constexpr int kMsg${name} = ${id};\n")
  string(APPEND list "    kMsg${name},\n")
endforeach()

set(delim "TWMSG_DELIM")
file(WRITE "${OUT}.tmp"
  "// Generated from res/messages.txt; do not edit.\n"
  "namespace tw { extern const char* const kMessageTableText;\n"
  "const char* const kMessageTableText = R\"${delim}(${content})${delim}\"; }\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")

file(WRITE "${HEADER}.tmp"
  "// Generated from res/messages.txt; do not edit.\n"
  "// The message ids by name: kMsg<Name> is the id of the line \"id<TAB>Name<TAB>text\".\n"
  "#pragma once\n\nnamespace tw {\n\n${constants}\n"
  "// Every named id, in the order of the file.\n"
  "inline constexpr int kNamedMessageIds[] = {\n${list}};\n\n}  // namespace tw\n")
file(COPY_FILE "${HEADER}.tmp" "${HEADER}" ONLY_IF_DIFFERENT)
file(REMOVE "${HEADER}.tmp")
