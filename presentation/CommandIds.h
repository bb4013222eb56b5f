#pragma once

// The command ids of every menu item and tool-bar button, in one place. The
// numbers are the ids the scale and wavelength tables map, kept as they were.

namespace corvane {

// Command ids of the main frame's meter-settings, recording and statistics
// commands.
namespace settings_command {
inline constexpr int kNone = 32837;
inline constexpr int kOffset = 32835;
inline constexpr int kMultiplier = 32836;
inline constexpr int kWatt = 32878;
inline constexpr int kDbm = 32879;
inline constexpr int kEnergyMode = 32940;
inline constexpr int kTrigLevel = 32827;
inline constexpr int kAnticipation = 32949;
inline constexpr int kAttenuator = 32951;
inline constexpr int kMaxAnalogOut = 32832;
inline constexpr int kAnalogOutDelay = 32960;
inline constexpr int kZeroOffsetMenu = 32939;
inline constexpr int kZeroOffsetToolBar = 32957;
inline constexpr int kAboutDevice = 32933;
inline constexpr int kStartSavingRaw = 32828;
inline constexpr int kStartSavingStat = 32829;
inline constexpr int kStartSavingBoth = 32830;
inline constexpr int kStopSaving = 32831;
inline constexpr int kStartStatistics = 32936;
inline constexpr int kStopStatistics = 32802;
inline constexpr int kSendSerialCommand = 32938;
}  // namespace settings_command

// The main window's own menu items and tool-bar buttons.
namespace frame_command {
inline constexpr int kConnect = 32840;
inline constexpr int kConnectButton = 32776;
inline constexpr int kAutoConnect = 32966;
inline constexpr int kDisconnect = 32804;
inline constexpr int kDisconnectButton = 32777;
inline constexpr int kSendSerialCommand = settings_command::kSendSerialCommand;
inline constexpr int kAboutApplication = 57664;
// The tool windows, from the "Display" and "Settings" menus and their buttons.
inline constexpr int kShowHistogram = 32958;
inline constexpr int kHistogramButton = 32772;
inline constexpr int kShowNeedle = 32954;
inline constexpr int kNeedleButton = 32773;
inline constexpr int kShowStatistics = 32955;
inline constexpr int kStatisticsButton = 32774;
inline constexpr int kShowStatus = 32833;    // asks the meter for its figures first
inline constexpr int kStatusButton = 32771;  // shows the window as it stands
inline constexpr int kShowDataSampling = 32937;
inline constexpr int kDataSamplingButton = 32775;
// The settings files of the "Settings" menu.
inline constexpr int kSaveDefaultLayout = 32961;
inline constexpr int kSaveSettings = 32838;
inline constexpr int kLoadSettings = 32839;
// The distribution of the readings, a window of Corvane's own.
inline constexpr int kShowDistribution = 32990;
// A stability report from a data file, opened in the browser.
inline constexpr int kStabilityReport = 32991;
// Publishing the readings to an MQTT broker.
inline constexpr int kPublishToMqtt = 32992;
}  // namespace frame_command

// The "Custom" entries of the wavelength popups: with a range check in the
// first popup, without one in the third.
inline constexpr int kCustomWavelengthCommandId = 32826;
inline constexpr int kOpenCustomWavelengthCommandId = 32950;

// "Auto" in every scale menu.
inline constexpr int kAutoScaleCommandId = 32880;

}  // namespace corvane
