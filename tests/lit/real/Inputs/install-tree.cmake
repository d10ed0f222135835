# Usage: cmake -DBUILD=DIR -DTREE=DIR [-DCONFIG=NAME] -P install-tree.cmake
# Makes TREE afresh with `cmake --install BUILD --prefix TREE`, everything
# included (the install builds the target runtime and the board files with
# the tree itself); what the install prints goes to TREE.log, shown here
# when it fails.
file(REMOVE_RECURSE "${TREE}")
set(config_args "")
if(CONFIG)
  set(config_args --config "${CONFIG}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${TREE}" ${config_args}
  OUTPUT_FILE "${TREE}.log" ERROR_FILE "${TREE}.log" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(READ "${TREE}.log" log)
  message(FATAL_ERROR "cmake --install ${BUILD} --prefix ${TREE} failed:\n${log}")
endif()
