set(MORVANE_TOOLS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/pmorv_tools_con.cpp
  ${CMAKE_CURRENT_LIST_DIR}/main_d.cpp
  ${MORVANE_COMMON_SOURCES}
  ${CMAKE_CURRENT_LIST_DIR}/tool_time.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tool_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/weights_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/utilities_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/covering_radius_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/isomorphism_menu.cpp)
list(APPEND MORVANE_TOOLS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/random.cpp)
list(APPEND MORVANE_TOOLS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/weight_tools.cpp)
list(APPEND MORVANE_TOOLS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/utilities.cpp
  ${CMAKE_CURRENT_LIST_DIR}/covering_radius.cpp)
