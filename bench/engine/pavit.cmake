# The dictionary load benchmark of pavit; built in every build so that its figures can also be
# taken without the sanitizers (win64 under wine).
if(NOT VELMOR_FUZZ)
  add_executable(dictionaryload_bench ${CMAKE_CURRENT_LIST_DIR}/dictionaryload_bench.cpp)
  target_link_libraries(dictionaryload_bench PRIVATE vaneth)
endif()
