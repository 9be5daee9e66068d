# CPack runs this on the staging tree, after CPACK_STRIP_FILES has stripped
# the programs and before it packs them: like Debian's dh_strip, also drop the
# compiler's .comment and .note sections, which nothing reads at run time.
file(GLOB programs ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*)
if(NOT programs)
  message(FATAL_ERROR "no programs in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin")
endif()
foreach(program IN LISTS programs)
  execute_process(
    COMMAND ${CPACK_RFIDTOOL_STRIP} --remove-section=.comment --remove-section=.note ${program}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot strip the sections of ${program}")
  endif()
endforeach()
