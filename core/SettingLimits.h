#pragma once
// The limits of the settings that the Defaults dialog edits and the settings
// reader checks at start-up: one set, so that what the dialog stores is what
// the next start reads, and a value beyond them is refused where it is typed.
namespace tessaly::limits {

constexpr int kMaxFadeTenths = 36000; // "Global Fade" (FadeDur): one hour
constexpr int kMaxCueVolume = 100;    // "Volume %" (CueVolume)
constexpr int kMaxDevice = 64;        // "Cue Device" (Device)
constexpr int kMaxPort = 65535;       // "Send Port", "Listen Port", "Mixer Port"
// "Chnl Range" ("Mixer Start", "Mixer End"): the mixer's channels are 1 to
// 32; 0-0 is no range.
constexpr int kMaxMixerChannel = 32;

} // namespace tessaly::limits
