# Link-time delay-loading for mingw-w64. GNU ld has no delay-load option of its own, but binutils'
# dlltool writes delay-import libraries (-y), and mingw-w64's runtime brings the loader they call
# (__delayLoadHelper2). A DLL linked through such a library is loaded at the first call into it,
# not when the program starts.
#
# pelimar_delay_load(target dll...) makes the target find, for -l<dll>, a delay-import library
# with every function of the toolchain's own import library, so no call site changes and every
# path to that DLL, the default libraries included, is delayed. Other targets are not affected.
function(pelimar_delay_load target)
  find_program(PELIMAR_DLLTOOL NAMES ${CMAKE_DLLTOOL} ${PELIMAR_MINGW_TRIPLE}-dlltool dlltool REQUIRED)
  set(dir ${CMAKE_BINARY_DIR}/delay-load)
  file(MAKE_DIRECTORY ${dir})
  foreach(dll IN LISTS ARGN)
    set(library ${dir}/lib${dll}.a)
    if(NOT EXISTS ${library})
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${dll}.a
                      OUTPUT_VARIABLE import_library OUTPUT_STRIP_TRAILING_WHITESPACE)
      execute_process(COMMAND ${CMAKE_NM} -g ${import_library} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
      if(failed OR NOT EXISTS ${import_library})
        message(FATAL_ERROR "no import library for ${dll} (${import_library})")
      endif()
      # The functions are the import library's text symbols; 32-bit ones carry a leading
      # underscore and their stdcall argument size (_Name@8), which -k leaves out of the import.
      string(REGEX MATCHALL "[^\n]* T [^\n]*" functions "${symbols}")
      list(TRANSFORM functions REPLACE "^.* T " "")
      if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        list(TRANSFORM functions REPLACE "^_" "")
      endif()
      list(JOIN functions "\n  " exports)
      file(WRITE ${dir}/${dll}.def "LIBRARY ${dll}.dll\nEXPORTS\n  ${exports}\n")
      execute_process(COMMAND ${PELIMAR_DLLTOOL} -k -d ${dir}/${dll}.def -y ${library}
                      RESULT_VARIABLE failed ERROR_VARIABLE error)
      if(failed)
        file(REMOVE ${library})
        message(FATAL_ERROR "dlltool could not write ${library}: ${error}")
      endif()
    endif()
  endforeach()
  target_link_directories(${target} BEFORE PRIVATE ${dir})
endfunction()
