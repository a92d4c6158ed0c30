set(MORVANE_DIMEXT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pmorv_d_con.cpp
  ${CMAKE_CURRENT_LIST_DIR}/extl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stapq_l.cpp
  ${CMAKE_CURRENT_LIST_DIR}/console_helpers.cpp)
