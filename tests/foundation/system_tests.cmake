# The system helpers' tests (Windows builds), with their helpers: a module that faults on demand
# and the second process of the two-process tests.
velmor_test(system_test SOURCES guardedcall_test.cpp tprofilerfmo_test.cpp systemhelpers_test.cpp
  filesystem_test.cpp instancelist_test.cpp concurrentfiles_test.cpp LIBS foundation)
if(NOT TARGET system_test)
  return()
endif()
velmor_dll(faulter SOURCES faulter.cpp DEF faulter.def NOSTAGE)
velmor_dll(faultinit SOURCES faultinit.cpp NOSTAGE)
add_executable(system_child system_child.cpp)
target_link_libraries(system_child PRIVATE foundation)
target_link_options(system_child PRIVATE -mconsole)
add_dependencies(system_test faulter faultinit system_child)

# A folder link made on the Linux side, which wine shows as one (it cannot make links itself).
if(CMAKE_HOST_UNIX AND CMAKE_CROSSCOMPILING)
  set(link_fixture ${CMAKE_BINARY_DIR}/testtmp/linkfixture)
  add_test(NAME system_test_links COMMAND sh -c
    "rm -rf '${link_fixture}' && mkdir -p '${link_fixture}/root/tree' '${link_fixture}/precious' && printf 'keep me' > '${link_fixture}/precious/data' && printf x > '${link_fixture}/root/tree/file' && ln -s ../../precious '${link_fixture}/root/tree/link'")
  set_tests_properties(system_test_links PROPERTIES FIXTURES_SETUP links)
  set_tests_properties(system_test PROPERTIES FIXTURES_REQUIRED links)
endif()
