# velmor_delay_import(<dll name without .dll> DEF <file.def>)
# Makes the interface library <name>_delay: linked instead of the DLL's import library, the DLL is
# loaded at the first call of one of its functions rather than when the program starts (the
# delay-load helper of the mingw-w64 runtime, __delayLoadHelper2 in libmingwex, loads it and
# fills in the call's address). Only the functions the .def file lists are delayed; a function
# it lacks still links through the ordinary import library, which loads the DLL at start again.
#
# The .def file names each function with its stdcall argument bytes (Name@N): the i686 library
# keeps those decorated symbols and imports the plain names (--kill-at), the x86_64 one is made
# from a copy without them. Two limits of dlltool's thunk (binutils 2.40): on x86_64 it does not
# keep xmm0-xmm3, so a function taking float or double arguments must not be listed; and it has
# no unwind data, so the helper's exception for a missing DLL or function cannot be caught: the
# failure hook in classlib/delayimports.cpp answers with a stand-in instead, one for each
# function listed in cmake/delayimport/.
function(velmor_delay_import name)
  cmake_parse_arguments(D "" "DEF" "" ${ARGN})
  if(NOT WIN32)
    return()
  endif()
  if(NOT CMAKE_DLLTOOL)
    message(FATAL_ERROR "velmor_delay_import: no dlltool for this toolchain")
  endif()
  get_filename_component(def ${D_DEF} ABSOLUTE)
  set(dir ${CMAKE_BINARY_DIR}/delayimport/${name})
  file(MAKE_DIRECTORY ${dir})
  set(out ${dir}/lib${name}_delay.a)
  # Run in its own folder with a plain output name: dlltool names its symbols after it.
  set(args --dllname ${name}.dll --output-delaylib lib${name}_delay.a --temp-prefix ${name})
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    list(APPEND args --input-def ${def} --kill-at)
  else()
    # Made again whenever the .def file changes.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
    file(READ ${def} text)
    string(REGEX REPLACE "@[0-9]+" "" text "${text}")
    file(WRITE ${dir}/${name}.def "${text}")
    list(APPEND args --input-def ${dir}/${name}.def)
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_DLLTOOL} ${args}
    WORKING_DIRECTORY ${dir}
    DEPENDS ${def}
    COMMENT "Delay-import library for ${name}.dll"
    VERBATIM)
  add_custom_target(${name}_delay_file DEPENDS ${out})
  add_library(${name}_delay INTERFACE)
  target_link_libraries(${name}_delay INTERFACE ${out})
  add_dependencies(${name}_delay ${name}_delay_file)
endfunction()
