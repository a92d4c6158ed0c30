list(APPEND MORVANE_LIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/min_tup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/basis.cpp
  ${CMAKE_CURRENT_LIST_DIR}/info_sets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vector_list.cpp
  ${CMAKE_CURRENT_LIST_DIR}/block_enum.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spanning.cpp
  ${CMAKE_CURRENT_LIST_DIR}/matrix_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dual_code.cpp)
list(APPEND MORVANE_LIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/bitsliced.cpp)
list(APPEND MORVANE_LIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/folded_distribution.cpp)
list(APPEND MORVANE_LIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/min_distance3.cpp
  ${CMAKE_CURRENT_LIST_DIR}/count_weights.cpp)
