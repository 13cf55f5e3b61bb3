# Turns the program's icon into what the Linux program and its installation
# need, at build time and from the repository's own quellmark.ico:
#   cmake -DCONVERT=... -DICON=quellmark.ico -DOUTPUT_DIR=... -P icon_pixels.cmake
# writes program_icon_pixels.cpp (the 16, 32 and 48 pixel images as RGBA bytes
# for FLTK) and quellmark-SIZE.png beside it (for the icon theme).
set(sizes 16 32 48)
execute_process(COMMAND "${CONVERT}" "${ICON}" -format "%w\n" info:
                OUTPUT_VARIABLE widths RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot read ${ICON}")
endif()
string(STRIP "${widths}" widths)
string(REPLACE "\n" ";" widths "${widths}")

set(source "// Made at build time from src/app/quellmark.ico by cmake/icon_pixels.cmake.\n")
string(APPEND source "#include \"app/program_icon.h\"\n\nnamespace quellmark {\nnamespace {\n\n")
set(images "")
foreach(size IN LISTS sizes)
  list(FIND widths ${size} index)
  if(index LESS 0)
    message(FATAL_ERROR "${ICON} has no ${size} x ${size} image")
  endif()
  set(raw "${OUTPUT_DIR}/quellmark-${size}.rgba")
  execute_process(COMMAND "${CONVERT}" "${ICON}[${index}]" -depth 8 "rgba:${raw}" RESULT_VARIABLE failed)
  execute_process(COMMAND "${CONVERT}" "${ICON}[${index}]" "png32:${OUTPUT_DIR}/quellmark-${size}.png"
                  RESULT_VARIABLE failed_png)
  if(failed OR failed_png)
    message(FATAL_ERROR "cannot convert the ${size} x ${size} image of ${ICON}")
  endif()
  file(READ "${raw}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND source "const unsigned char kPixels${size}[] = {${bytes}};\n")
  string(APPEND images "    {${size}, kPixels${size}},\n")
endforeach()
string(APPEND source "\nconst IconImage kImages[] = {\n${images}};\n\n}  // namespace\n\n")
string(APPEND source "std::span<const IconImage> ProgramIcon() { return kImages; }\n\n}  // namespace quellmark\n")
file(WRITE "${OUTPUT_DIR}/program_icon_pixels.cpp.new" "${source}")
file(COPY_FILE "${OUTPUT_DIR}/program_icon_pixels.cpp.new" "${OUTPUT_DIR}/program_icon_pixels.cpp" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT_DIR}/program_icon_pixels.cpp.new")
