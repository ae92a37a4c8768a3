# libopenmpt from its own source, as a static library for the page. Only the module formats and
# the mixer: no compressed-sample decoders (mp3, vorbis, flac), no plug-ins from outside.
# The library's sources as its own Makefile.am lists them.
file(STRINGS ${OPENMPT_SOURCE_DIR}/Makefile.am openmpt_lines
  REGEX "^MPT_FILES_(COMMON|SOUNDBASE|SOUNDLIB|SOUNDDSP|SRC_OPENMPT) \\+= .*\\.cpp$")
list(TRANSFORM openmpt_lines REPLACE "^[A-Z_]+ \\+= " "" OUTPUT_VARIABLE openmpt_relative)
list(TRANSFORM openmpt_relative PREPEND ${OPENMPT_SOURCE_DIR}/ OUTPUT_VARIABLE openmpt_sources)
list(APPEND openmpt_sources
  ${OPENMPT_SOURCE_DIR}/libopenmpt/libopenmpt_c.cpp
  ${OPENMPT_SOURCE_DIR}/libopenmpt/libopenmpt_cxx.cpp
  ${OPENMPT_SOURCE_DIR}/libopenmpt/libopenmpt_impl.cpp
  ${OPENMPT_SOURCE_DIR}/libopenmpt/libopenmpt_ext_impl.cpp)
add_library(openmpt STATIC ${openmpt_sources})
set_target_properties(openmpt PROPERTIES CXX_STANDARD 17)
target_compile_definitions(openmpt PRIVATE LIBOPENMPT_BUILD)
target_include_directories(openmpt PRIVATE ${OPENMPT_SOURCE_DIR} ${OPENMPT_SOURCE_DIR}/src
  ${OPENMPT_SOURCE_DIR}/common ${OPENMPT_SOURCE_DIR}/build/svn_version)
# The engine includes <libopenmpt/libopenmpt.h>.
target_include_directories(openmpt SYSTEM INTERFACE ${OPENMPT_SOURCE_DIR})
target_compile_options(openmpt PRIVATE -w)
