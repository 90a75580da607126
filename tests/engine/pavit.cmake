# Tests of the pavit console, the loader, the dictionary files and the host attach.
velmor_test(pavit_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dictionaryfile_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dictionaryreader_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/encipheredline_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pavitconsole_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sakurahosts_test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/vanethani_test.cpp
  LIBS vaneth)

if(WIN32 AND VELMOR_TESTS)
  # The stand-in host and the end-to-end tests of pavit.exe under wine. They share the one
  # "Sakura" table of the wine session with every other test that writes it.
  add_executable(fakesakurahost ${CMAKE_CURRENT_LIST_DIR}/fakesakurahost.cpp)
  velmor_test(pavit_e2e_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/pavit_e2e_test.cpp LIBS vaneth_attach)
  add_dependencies(pavit_e2e_test pavit fakesakurahost)
  set_tests_properties(pavit_e2e_test PROPERTIES RESOURCE_LOCK sakura_shared_memory)
endif()
