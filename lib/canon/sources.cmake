list(APPEND MORVANE_LIB_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/v111_hp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/refine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/search.cpp
  ${CMAKE_CURRENT_LIST_DIR}/canonical_matrix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/canonical_form.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fold_readers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/classify.cpp)
