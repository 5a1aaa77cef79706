#pragma once

struct Works;

// Queues the amplifier's start-up commands: version, identification, thresholds, antenna,
// tuner word, parameters, settings, protection clear and the micro-reset arm. The thresholds
// come from the frequency selection registered in works.entries.
void InitMicroCmd(Works& works);
