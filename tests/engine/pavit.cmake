# Tests of the pavit console, the loader, the dictionary files and the host attach.
velmor_test(pavit_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dictionaryfile_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/encipheredline_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pavitconsole_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sakurahosts_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vanethani_test.cpp
  LIBS vaneth)
