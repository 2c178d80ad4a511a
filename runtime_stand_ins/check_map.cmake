# Run after Pelimar.exe is linked, with MAP set to its linker map. Fails the build when the
# program holds libstdc++'s own verbose terminate handler or error throwers, which
# runtime_stand_ins/libstdcxx_stand_ins.cpp stands in for: a library that no longer matches those
# stand-ins would otherwise bring their size back unnoticed.
file(READ "${MAP}" map)
foreach(member vterminate.o functexcept.o)
  string(FIND "${map}" "libstdc++.a(${member})" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "Pelimar.exe links libstdc++'s ${member}, which runtime_stand_ins/libstdcxx_stand_ins.cpp "
      "replaces: check it against this compiler's library")
  endif()
endforeach()
