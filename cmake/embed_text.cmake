# Writes the file IN as a C++ string constant tv::viewer::NAME into OUT (NAME defaults to
# bridgeScriptTemplate).
if(NOT NAME)
  set(NAME bridgeScriptTemplate)
endif()
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUT} "#include <string_view>\nnamespace tv::viewer {\nstatic const char kBytes[] = {${bytes} 0};\nextern const std::string_view ${NAME}(kBytes, sizeof(kBytes) - 1);\n}\n")
