#pragma once

// setup.txt as a unit without one writes it: every key in file order with its default.
inline constexpr const char* kDefaultSetupFile =
    "EnableKeyb: 1\nEnableSpi: 0\nEnableTouch: 0\nDelayedTouch: 0\nEnableGPIO: 1\n"
    "EnableRead: 0\nEnableWrite: 0\nEnableCAT: 0\nEnableLinear: 1\nEnableTime: 1\n"
    "WebSocket: 1\nPitch: 2500\nQuality: 100\nAudioIn: hw:1\nInChannels: 1\n"
    "AudioCompress: 0\nMultiplier: 2\nAudioOut: hw:1\nServer: 127.0.0.1\nTcpPort: 6666\n"
    "CatPort: /dev/ttyUSB0\nSerPort: /dev/ttyUSB1\nLinPort: /dev/ttyAMA0\nNumAntenna: 1\n"
    "EnablePwrPeak: 0\nTempMode: 0\nFreqSensIn: 0\nFreqPeriodTime: 10\nAttenuator: 0\n"
    "AttenuatorTune: 0\nSWRescAutoTune: 0\nViewTimeStr: 0\nViewTemp: 0\nMaxTemperature: 600\n"
    "MaxTemperature2: 800\nAutoTuneMaxCicli: 0\nPowerUnits: 0\nSaveScreenIdx: 0\n"
    "AutoTuneMode: 0\nEnableFFT: 0\nDivide: 0\nMaxTempAllowed: 60\nPSpar1: 1\nPSpar2: 1000\n"
    "Isteresi1: 1\nIsteresi2: 1\nPSpar3: 0\nPSpar4: 0\nOffsetPlot: 0\n"
    "CatSerialPort: /dev/ttyUSB1\nTUNEenabled: 0\nNumBanco: 1\nGMpar1: 2\nGMpar2: 100\n"
    "Peak_media: 2\nPeak_ValDec: 10\nPeak_TimeDec: 1\nPeak_Time: 3000\nMAXbank: 20\n"
    "BTN_longpress_Time: 5\nEnableDebug: 0\nEnable1600: 1\nEnableLOGTemp: 0\n";
