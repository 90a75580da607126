# Helpers shared by every folder of the project.

# velmor_test(<name> SOURCES <files...> [LIBS <targets...>])
# A GoogleTest program run by ctest; in the win64 build it runs under wine (the emulator of the
# toolchain). Each program is one ctest entry: gtest prints its own cases and summary.
function(velmor_test name)
  if(NOT VELMOR_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  velmor_test_paths(${name})
  if(WIN32)
    # Console tests under wine: keep gtest from hunting for a debugger or colour codes.
    target_link_options(${name} PRIVATE -mconsole)
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# velmor_peer_test(<name> PEER <script> SOURCES <files...> [LIBS <targets...>])
# A GoogleTest program run under wine through a peer script (tests/net/http_test.sh,
# tests/net/pop3_test.sh, tests/dlls/sntp_test.sh) that starts its servers on 127.0.0.1 around the
# run and stops them after.
function(velmor_peer_test name)
  if(NOT VELMOR_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "PEER" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gtest)
  target_link_options(${name} PRIVATE -mconsole)
  velmor_test_paths(${name})
  add_test(NAME ${name}
    COMMAND bash ${T_PEER} ${CMAKE_BINARY_DIR}/testtmp ${CMAKE_SOURCE_DIR}/tools/wine-run.sh $<TARGET_FILE:${name}>
            --gtest_color=no)
  set_tests_properties(${name} PROPERTIES TIMEOUT 120)
endfunction()

# Paths a test or benchmark needs to find fixtures, test modules and the staged programs.
function(velmor_test_paths target)
  target_compile_definitions(${target} PRIVATE
    VELMOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VELMOR_BINARY_DIR="${CMAKE_BINARY_DIR}"
    VELMOR_STAGE_DIR="${VELMOR_STAGE_DIR}")
endfunction()

# velmor_stage(<target> [DESTINATION <subfolder>])
# Copies the built file into the runnable program folder after every build.
function(velmor_stage target)
  cmake_parse_arguments(S "" "DESTINATION" "" ${ARGN})
  set(dest ${VELMOR_STAGE_DIR})
  if(S_DESTINATION)
    set(dest ${VELMOR_STAGE_DIR}/${S_DESTINATION})
  endif()
  if(WIN32 AND CMAKE_OBJCOPY)
    # The program folder gets the file without its debugging sections (the copy in bin/ keeps
    # them for a debugger): wine reads a whole image when it loads it, and the tens of megabytes
    # of them in the host and the conversation module were read and faulted in at every start.
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dest}
      COMMAND ${CMAKE_OBJCOPY} --strip-debug $<TARGET_FILE:${target}> ${dest}/$<TARGET_FILE_NAME:${target}>
      VERBATIM)
  else()
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dest}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}> ${dest}/
      VERBATIM)
  endif()
endfunction()

# velmor_stage_files(<destination subfolder> <files...>)
# Copies source files (default package, language files) into the program folder.
function(velmor_stage_files destination)
  set(dest ${VELMOR_STAGE_DIR}/${destination})
  foreach(f ${ARGN})
    get_filename_component(n ${f} NAME)
    configure_file(${f} ${dest}/${n} COPYONLY)
  endforeach()
endfunction()

# velmor_dll(<target> SOURCES <files...> DEF <file.def> [LIBS <libs...>] [NOSTAGE])
# A DLL looked up by its plain name: no "lib" prefix, undecorated exports from the .def file
# (needed on i686 where the compiler decorates names), the runtime linked in statically, and
# freed with the DLL (dlls/runtime/releaseonunload.cpp, dlls/runtime/runtimehandles.cpp).
function(velmor_dll target)
  cmake_parse_arguments(D "NOSTAGE" "DEF" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${D_SOURCES} ${D_DEF})
  if(WIN32)
    # The runtime's exception reserve and the kernel objects of its thread library go back when
    # the DLL is freed: the calls that make those objects are routed through a ledger.
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/dlls/runtime/releaseonunload.cpp
                                     ${PROJECT_SOURCE_DIR}/dlls/runtime/runtimehandles.cpp)
    foreach(call CreateEventA@16 CreateSemaphoreA@16 DuplicateHandle@28 CloseHandle@4 TlsAlloc@0 TlsFree@4)
      if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
        target_link_options(${target} PRIVATE "LINKER:--wrap=_imp__${call}")
      else()
        string(REGEX REPLACE "@[0-9]+$" "" name ${call})
        target_link_options(${target} PRIVATE "LINKER:--wrap=__imp_${name}")
      endif()
    endforeach()
  endif()
  set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "" )
  if(D_LIBS)
    target_link_libraries(${target} PRIVATE ${D_LIBS})
  endif()
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "i686")
    target_link_options(${target} PRIVATE -Wl,--enable-stdcall-fixup -Wl,--kill-at)
  endif()
  if(NOT D_NOSTAGE)
    velmor_stage(${target})
  endif()
endfunction()
