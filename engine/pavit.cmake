# The pavit console program and the loader, interfaces and file formats beside the engine.
target_sources(vaneth PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/encipheredline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pavitconsole.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sakurahosts.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vanethani.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vanethinterface.cpp
)
# Saves are written beside their file and renamed over it, to names inside the data folder.
target_link_libraries(vaneth PUBLIC foundation_core)
# The fuzz build instruments the library for its fuzz targets only; the program is not built there.
if(NOT VELMOR_FUZZ)
  add_executable(pavit ${CMAKE_CURRENT_LIST_DIR}/pavit.cpp)
  target_link_libraries(pavit PRIVATE vaneth)
  if(WIN32)
    # The host-attach client: shared memory, window messages, another process's memory.
    add_library(vaneth_attach STATIC ${CMAKE_CURRENT_LIST_DIR}/sakuraapi.cpp)
    target_link_libraries(vaneth_attach PUBLIC vaneth)
    target_link_libraries(pavit PRIVATE vaneth_attach)
    target_link_options(pavit PRIVATE -mconsole)
  endif()
  velmor_stage(pavit)
endif()

# The sample settings and dictionary that the run command starts pavit on.
velmor_stage_files("" ${CMAKE_CURRENT_LIST_DIR}/sample/vaneth.ini ${CMAKE_CURRENT_LIST_DIR}/sample/sample.txt)

if(VELMOR_FUZZ)
  add_executable(pavitfiles_fuzz ${CMAKE_CURRENT_LIST_DIR}/pavitfiles_fuzz.cpp)
  target_link_libraries(pavitfiles_fuzz PRIVATE vaneth)
  target_link_options(pavitfiles_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
