set(MORVANE_LENGTHEXT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pmorv_l_con.cpp
  ${CMAKE_CURRENT_LIST_DIR}/extl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../dimext/stapq_l.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../dimext/console_helpers.cpp)
