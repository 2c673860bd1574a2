# cmake -DNM=... -DDLLTOOL=... -DAR=... -DIMPORT_LIB=libX.a -DDLLS=a.dll,b.dll
#   -DOUT=dir/libX.a -P delay_import_lib.cmake
#
# A delayed-import library standing in for mingw-w64's import library
# IMPORT_LIB: for each of DLLS, the functions IMPORT_LIB imports from it,
# written to a module definition file and made into a library by dlltool,
# whose calls load the DLL on first use (through the C runtime's
# __delayLoadHelper2) instead of at the program's start. An import library
# of several DLLs (runtimeobject: Windows' API sets) gives one delayed
# library of those named.
execute_process(COMMAND ${NM} ${IMPORT_LIB} OUTPUT_VARIABLE listing COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" lines "${listing}")
# Each member of a mingw-w64 import library is one function: its code symbol
# (T) and a reference to the head of its DLL (_head_lib64_libNAME_a, NAME
# the DLL's name with - and . made _).
set(function "")
set(head "")
macro(take_member)
  if(function AND head)
    list(APPEND functions_${head} ${function})
  endif()
  set(function "")
  set(head "")
endmacro()
foreach(line IN LISTS lines)
  if(line MATCHES "^[^ ]+\\.o:$")
    take_member()
  elseif(line MATCHES "^[0-9a-fA-F]+ T ([A-Za-z_][A-Za-z0-9_@]*)$")
    set(function ${CMAKE_MATCH_1})
  elseif(line MATCHES "U _head_lib64_lib([A-Za-z0-9_]+)_a$")
    set(head ${CMAKE_MATCH_1})
  endif()
endforeach()
take_member()

get_filename_component(dir ${OUT} DIRECTORY)
get_filename_component(stem ${OUT} NAME_WE)
string(REPLACE "," ";" dlls "${DLLS}")
set(parts)
foreach(dll IN LISTS dlls)
  string(REGEX REPLACE "\\.dll$" "" base "${dll}")
  string(REGEX REPLACE "[-.]" "_" key "${base}")
  string(TOLOWER "${key}" key)
  set(names)
  foreach(candidate IN ITEMS ${key} ${base})
    if(functions_${candidate})
      set(names ${functions_${candidate}})
    endif()
  endforeach()
  if(NOT names)
    message(FATAL_ERROR "${IMPORT_LIB}: no functions of ${dll}")
  endif()
  list(REMOVE_DUPLICATES names)
  list(SORT names)
  list(JOIN names "\n" exports)
  set(part ${dir}/${stem}-${key})
  file(WRITE ${part}.def "LIBRARY ${dll}\nEXPORTS\n${exports}\n")
  file(REMOVE ${part}.a)
  execute_process(COMMAND ${DLLTOOL} --input-def ${part}.def --dllname ${dll}
    --output-delaylib ${part}.a COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND parts ${part}.a)
endforeach()

file(REMOVE ${OUT})
list(LENGTH parts count)
if(count EQUAL 1)
  file(RENAME ${parts} ${OUT})
else()
  # One archive of all the parts' members (dlltool names each part's members
  # after its own file, so none clash).
  set(members ${dir}/${stem}-members)
  file(REMOVE_RECURSE ${members})
  file(MAKE_DIRECTORY ${members})
  foreach(part IN LISTS parts)
    execute_process(COMMAND ${AR} x ${part} WORKING_DIRECTORY ${members} COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE ${part})
  endforeach()
  file(GLOB objects ${members}/*.o)
  execute_process(COMMAND ${AR} rcs ${OUT} ${objects} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${members})
endif()
