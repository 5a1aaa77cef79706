find_package(PNG REQUIRED)
find_package(Freetype REQUIRED)
target_link_libraries(zib_display PUBLIC zib_core PNG::PNG Freetype::Freetype)
