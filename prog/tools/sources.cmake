set(MORVANE_TOOLS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pmorv_tools_con.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_d.cpp)
