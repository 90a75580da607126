# cmake -DOBJDUMP=... -DDLL=... -DNAMES=a;b;c -P checkexports.cmake
# Fails the build when the DLL does not export each name exactly as written: callers look the
# entries up by plain name, and the 32-bit compiler decorates stdcall names ("_UnZip@16").
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot read the exports of ${DLL}")
endif()
foreach(name ${NAMES})
  if(NOT table MATCHES "\\] ${name}\n")
    message(FATAL_ERROR "${DLL} does not export ${name} by its plain name")
  endif()
endforeach()
