#pragma once

// The commands of the main window's menus and tool bar, and the command ids
// of the scale and wavelength popups.

namespace corvane {

// The main frame's meter-settings, recording and statistics commands, and
// "Send Serial Command...". Each has one descriptor in
// presentation/CommandRules, in this order.
enum class SettingsCommand {
    None,
    Offset,
    Multiplier,
    Watt,
    Dbm,
    EnergyMode,
    TrigLevel,
    Anticipation,
    Attenuator,
    MaxAnalogOut,
    AnalogOutDelay,
    ZeroOffsetMenu,
    ZeroOffsetToolBar,
    AboutDevice,
    StartSavingRaw,
    StartSavingStat,
    StartSavingBoth,
    StopSaving,
    StartStatistics,
    StopStatistics,
    SendSerialCommand,
};

// The main window's own menu items and tool-bar buttons; their texts are
// where they are built.
enum class FrameCommand {
    Connect,
    ConnectButton,
    AutoConnect,
    Disconnect,
    DisconnectButton,
    AboutApplication,
    // The tool windows, from the "Display" and "Settings" menus and their buttons.
    ShowHistogram,
    HistogramButton,
    ShowNeedle,
    NeedleButton,
    ShowStatistics,
    StatisticsButton,
    ShowStatus,    // asks the meter for its figures first
    StatusButton,  // shows the window as it stands
    ShowDataSampling,
    DataSamplingButton,
    // The settings files of the "Settings" menu.
    SaveDefaultLayout,
    SaveSettings,
    LoadSettings,
    // The distribution of the readings, a window of Corvane's own.
    ShowDistribution,
    // A stability report from a data file, opened in the browser.
    StabilityReport,
    // Publishing the readings to an MQTT broker.
    PublishToMqtt,
    // One more meter in the window, and the one in focus taken out.
    AddMeter,
    RemoveMeter,
    // What the meters tell together: derived readings, and one file of them all.
    AddDerivedReading,
    RemoveDerivedReadings,
    ShowAllMeters,
    StartCombinedRecording,
    StopCombinedRecording,
    // A meter's alarm limits.
    AlarmLimits,
    // The meters on a web page.
    ShareOnWeb,
};

// The popups are tables of numbered commands (presentation/ScaleMenus,
// presentation/WavelengthMenus); their numbers are the ones below and in
// those tables.

// The "Custom" entries of the wavelength popups: with a range check in the
// first popup, without one in the third.
inline constexpr int kCustomWavelengthCommandId = 32826;
inline constexpr int kOpenCustomWavelengthCommandId = 32950;

// "Auto" in every scale menu.
inline constexpr int kAutoScaleCommandId = 32880;

}  // namespace corvane
