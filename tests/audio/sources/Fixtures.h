#pragma once
// Generated test material: tones and ramps written as WAV, other formats made
// from them with the ffmpeg command-line tool, all in one temporary folder.
#include "audio/sources/Source.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tessaly::audio::test {

// The folder all fixtures of this run go to (created on first use, removed at exit).
const std::string& fixtureDir();
std::string fixturePath(const std::string& name);

// A sine of `hz` at peak `amp` on every channel (channel c at amp / (c + 1)).
std::vector<float> tone(int rate, int channels, double seconds, double hz, double amp);
// A pattern that is different at every frame: two incommensurate sines.
std::vector<float> pattern(int rate, int channels, double seconds);

// Writes a 16-bit (or float) WAV; returns the path.
std::string writeTone(const std::string& name, int rate, int channels, double seconds,
                      double hz = 1000.0, double amp = 0.5, bool asFloat = false);
std::string writeSamples(const std::string& name, int rate, int channels,
                         const std::vector<float>& samples, bool asFloat);

// True when the ffmpeg tool has this encoder.
bool hasEncoder(const std::string& encoder);
// Runs `ffmpeg -i in <args> out`; returns the output path or "" on failure.
std::string encode(const std::string& in, const std::string& out, const std::string& args);

// Reads a source to its end.
std::vector<float> readAll(Source& s, std::size_t block = 4096);

// Level and frequency of one channel of interleaved samples over [from, to).
double rms(const std::vector<float>& s, int channels, int channel, std::size_t from,
           std::size_t to);
double dominantHz(const std::vector<float>& s, int channels, int channel, std::size_t from,
                  std::size_t to, int rate = kEngineRate);

} // namespace tessaly::audio::test
