# Turns a layout description into a C++ source that registers it under its class name at start-up.
# Called as: cmake -DINPUT=file.form -DOUTPUT=file.cpp -DCLASS=TForm1 -P embed_form.cmake
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," body "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.\n"
"#include \"ui/resources.h\"\n\n"
"namespace {\n"
"constexpr char kData[${size} + 1] = {${body} 0};\n"
"const bool kRegistered = ui::RegisterFormResource(\"${CLASS}\", std::string_view(kData, ${size}));\n"
"}  // namespace\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
