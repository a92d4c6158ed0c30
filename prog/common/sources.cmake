# The runtime that the three programs share: console, working files, lock and result claim.
set(MORVANE_COMMON_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/console_helpers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/work_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/run_result.cpp)
# The column runs and matrix preparation of both extension programs.
set(MORVANE_STAPQ_SOURCES ${CMAKE_CURRENT_LIST_DIR}/stapq_l.cpp)
# The code-record reader of both extension programs: input codes and kept results.
set(MORVANE_RECORD_SOURCES ${CMAKE_CURRENT_LIST_DIR}/code_records.cpp)
