target_link_libraries(zib_amp PUBLIC zib_core zib_faults)
