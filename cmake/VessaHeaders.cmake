# Include roots per target.
#
# Sources name headers by their path from the repository root
# ("protocol/messages.h"), yet no target has the root itself on its include
# path. Each target gets a folder of its own in the build tree that holds
# links to just the headers, or header folders, it offers; a target sees
# them only by linking it. An engine source that includes a unit or an ALSA
# header therefore fails to compile rather than quietly growing a dependency.
#
#   vessa_headers(<target> <PUBLIC|PRIVATE|INTERFACE> <path>...)
#
# Each path is a header or a folder, relative to the repository root. PRIVATE
# headers go to a second folder that only the target itself sees.
function(vessa_headers target scope)
  if(scope STREQUAL "PRIVATE")
    set(root "${PROJECT_BINARY_DIR}/include/${target}.private")
  else()
    set(root "${PROJECT_BINARY_DIR}/include/${target}")
  endif()
  get_property(roots TARGET ${target} PROPERTY VESSA_HEADER_ROOTS)
  if(NOT root IN_LIST roots)
    # Links left from an earlier configure would still be seen.
    file(REMOVE_RECURSE "${root}")
    set_property(TARGET ${target} APPEND PROPERTY VESSA_HEADER_ROOTS "${root}")
    target_include_directories(${target} ${scope} "${root}")
  endif()
  foreach(path IN LISTS ARGN)
    set(source "${PROJECT_SOURCE_DIR}/${path}")
    if(NOT EXISTS "${source}")
      message(FATAL_ERROR "vessa_headers(${target}): ${path} does not exist")
    endif()
    get_filename_component(parent "${root}/${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${source}" "${root}/${path}" SYMBOLIC)
  endforeach()
endfunction()
