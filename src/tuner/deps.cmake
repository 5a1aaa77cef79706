# The search queues amplifier commands, switches the protection and raises its faults.
target_link_libraries(zib_tuner PUBLIC zib_core zib_amp zib_faults)
