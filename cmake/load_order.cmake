# morvane_load_early(TARGET ENGINE_LIBRARY): puts some of the engine's own
# dependencies at the head of TARGET's library list.
#
# Before main runs, the dynamic linker binds every symbol the engine's ~170
# libraries import (the distribution builds them with immediate binding),
# searching the loaded libraries in load order for each one. Some libraries
# the engine pulls in deep down that order take most of those searches: one
# of the speech synthesizer's voices binds some 31,000 of its own symbols
# through the global search, from position ~60. Named first by the client,
# the same libraries are found after a step or two: the client reaches main
# about 12 ms sooner. Only libraries already in the engine's dependency
# closure are named, so nothing more is loaded, and none the client links by
# itself, so the rest of its list stays as the linker made it. A test
# (tests/integration/build/early_libraries_test.py) checks that every symbol
# defined by more than one loaded library is still found first in the same
# one. The engine's script library and ICU's common library would save a
# little more but fail that check: they carry their own copies of symbols
# the C++ library or ICU's other library define.
#
# Ordered by how many bindings each takes (LD_DEBUG=bindings of a start).
set(MORVANE_EARLY_LIBRARIES
    flite_cmu_time_awb epoxy sqlite3 yuv flite gstreamer-1.0 asound dbus-1 unistring)

function(morvane_load_early target engine_library)
  if(NOT EXISTS "${engine_library}")
    return()
  endif()
  execute_process(COMMAND ldd "${engine_library}" OUTPUT_VARIABLE closure RESULT_VARIABLE result
                  ERROR_QUIET)
  if(NOT result EQUAL 0)
    return()
  endif()
  set(options)
  set(names)
  foreach(name ${MORVANE_EARLY_LIBRARIES})
    string(REPLACE "+" "\\+" pattern "${name}")
    string(REPLACE "." "\\." pattern "${pattern}")
    string(REGEX MATCH "(^|[\n\t ])(lib${pattern}\\.so\\.[0-9.]+) => " found "${closure}")
    if(found)
      list(APPEND options "-l:${CMAKE_MATCH_2}")
      list(APPEND names "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  if(options)
    # Link options come before the objects and libraries on the command
    # line, so these open the list of needed libraries.
    target_link_options(${target} PRIVATE "LINKER:--push-state,--no-as-needed" ${options} "LINKER:--pop-state")
    set_property(TARGET ${target} PROPERTY MORVANE_EARLY_LIBRARIES "${names}")
  endif()
  message(STATUS "Loaded first by ${target}: ${names}")
endfunction()
