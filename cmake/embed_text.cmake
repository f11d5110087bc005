# Writes the file IN as a C++ string constant tv::viewer::bridgeScriptTemplate into OUT.
file(READ ${IN} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUT} "#include <string_view>\nnamespace tv::viewer {\nstatic const char kBytes[] = {${bytes} 0};\nextern const std::string_view bridgeScriptTemplate(kBytes, sizeof(kBytes) - 1);\n}\n")
