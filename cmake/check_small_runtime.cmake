# Run after Pelimar.exe is linked, with MAP set to its linker map. Fails the build when the
# program holds libstdc++'s own verbose terminate handler or error throwers, which
# ui/small_runtime.cpp stands in for: a library that no longer matches those stand-ins would
# otherwise bring their size back unnoticed. Likewise for the locked statics' guard, which a
# function's static brings in when its code is built without -fno-threadsafe-statics, and, where
# ui/one_thread_locks.cpp is linked, for the threads library's locks it stands in for.
file(READ "${MAP}" map)
foreach(member vterminate.o functexcept.o eh_globals.o guard.o)
  string(FIND "${map}" "libstdc++.a(${member})" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "Pelimar.exe links libstdc++'s ${member}, which ui/small_runtime.cpp replaces "
      "or the window's build options keep out: check them against this compiler's library")
  endif()
endforeach()
string(FIND "${map}" "one_thread_locks.cpp" stand_ins)
string(FIND "${map}" "libpthread.a(libwinpthread_la-mutex.o)" at)
if(NOT stand_ins EQUAL -1 AND NOT at EQUAL -1)
  message(FATAL_ERROR "Pelimar.exe links the threads library's locks, which ui/one_thread_locks.cpp stands in for: "
    "something beside libstdc++'s eh_alloc.o uses them")
endif()
