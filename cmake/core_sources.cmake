# The portable core's sources, named once for every build that makes a core
# library (the native and the Windows builds, the plain reference, the fuzz
# targets): the engine, the stored records of settings/ and the platform
# layer, whose files for one system are chosen here (*_posix.cpp natively,
# *_win32.cpp for Windows) beside the parts that read the same on both.
#
#   quendal_core_sources(VARIABLE ROOT SYSTEM)   SYSTEM: posix or win32
function(quendal_core_sources variable root system)
  file(GLOB engine CONFIGURE_DEPENDS ${root}/engine/*.cpp)
  file(GLOB settings CONFIGURE_DEPENDS ${root}/settings/*.cpp)
  file(GLOB platform_all CONFIGURE_DEPENDS ${root}/platform/*.cpp)
  set(platform)
  foreach(source ${platform_all})
    get_filename_component(name ${source} NAME_WE)
    if(name MATCHES "_(posix|win32)$" AND NOT name MATCHES "_${system}$")
      continue()
    endif()
    list(APPEND platform ${source})
  endforeach()
  set(${variable} ${engine} ${settings} ${platform} PARENT_SCOPE)
endfunction()
