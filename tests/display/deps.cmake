target_compile_definitions(display_tests PRIVATE
  ZIB_TEST_PICTURES="${CMAKE_CURRENT_SOURCE_DIR}/pictures"
  ZIB_ASSETS="${PROJECT_SOURCE_DIR}/assets")
