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
