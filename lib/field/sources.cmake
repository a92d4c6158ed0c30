list(APPEND MORVANE_LIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/runtime.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_access.cpp
  ${CMAKE_CURRENT_LIST_DIR}/popcount.cpp
  ${CMAKE_CURRENT_LIST_DIR}/u111p.cpp
  ${CMAKE_CURRENT_LIST_DIR}/longnum.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tables.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dual_distance.cpp)
