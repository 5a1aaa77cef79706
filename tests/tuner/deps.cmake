# The search runs against the simulated amplifier's tuner and antennas.
target_link_libraries(tuner_tests PRIVATE zib_sim)
