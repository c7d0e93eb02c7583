// The start/stop plot's waveform of a ten-minute stereo file at 44.1 kHz, as
// WAV and as MP3 (encoded by the ffmpeg tool): from opening the window to the
// whole waveform being there (decode, scan off the window's thread, hand-over to
// the window), and the scan alone on this thread.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <vector>

#include "audio/io/WavFile.h"
#include "audio/sources/FileSource.h"
#include "core/RuntimeDir.h"
#include "core/Wait.h"
#include "editor/plot/PlotScale.h"
#include "editor/plot/PlotWindow.h"
#include "editor/plot/WaveformScan.h"

using namespace tessaly;

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 600;

bool writeTenMinutes(const std::string& path) {
    audio::WavWriter w;
    if (!w.open(path, 2, kRate, audio::WavSampleFormat::Pcm16))
        return false;
    std::vector<float> block(static_cast<std::size_t>(kRate) * 2);
    for (int s = 0; s < kSeconds; ++s) {
        // A tone whose level changes every second, so the waveform has shape.
        const float level = 0.2f + 0.7f * static_cast<float>((s * 37) % 100) / 100.0f;
        for (int f = 0; f < kRate; ++f) {
            const float v =
                level * static_cast<float>(std::sin(2.0 * M_PI * 220.0 * (s * kRate + f) / kRate));
            block[static_cast<std::size_t>(2 * f)] = v;
            block[static_cast<std::size_t>(2 * f + 1)] = -0.5f * v;
        }
        if (!w.write(block.data(), static_cast<std::size_t>(kRate)))
            return false;
    }
    return w.close();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The median of three runs of the window and of the scan on this thread;
// false when the file cannot be scanned.
bool measure(const QString& path, double& windowMs, double& sameThreadMs) {
    std::vector<double> window, scan;
    for (int run = 0; run < 3; ++run) {
        editor::plot::PlotWindow w;
        editor::plot::PlotFields fields;
        fields.fileName = path;
        QElapsedTimer t;
        t.start();
        if (!w.prepare(fields))
            return false;
        w.show();
        if (!WaitUntil([&] { return w.scanDone(); }, 60000)) {
            std::fprintf(stderr, "the scan did not finish\n");
            return false;
        }
        window.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        w.reject();

        audio::AudioError err = audio::AudioError::Ok;
        t.restart();
        auto source = audio::openFile(path.toStdString(), {}, err);
        if (!source)
            return false;
        const std::int64_t fpc = editor::plot::framesPerColumn(
            source->lengthFrames(), editor::plot::PlotWindow::kPlotWidth);
        const auto s = editor::plot::scanSource(*source, editor::plot::PlotWindow::kPlotWidth, fpc);
        scan.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        if (s.complete != editor::plot::PlotWindow::kPlotWidth)
            return false;
    }
    windowMs = median(window);
    sameThreadMs = median(scan);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ensureRuntimeDir();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ten-minutes.wav"));
    if (!writeTenMinutes(path.toStdString())) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    double windowMs = 0, scanMs = 0;
    if (!measure(path, windowMs, scanMs))
        return 1;
    std::printf("waveform_scan_10min: %.1f ms\n", windowMs);
    std::printf("waveform_scan_10min_same_thread: %.1f ms\n", scanMs);

    const QString mp3 = dir.filePath(QStringLiteral("ten-minutes.mp3"));
    const std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y -i '" +
                            path.toStdString() + "' -c:a libmp3lame -b:a 192k '" +
                            mp3.toStdString() + "'";
    if (std::system(cmd.c_str()) != 0) {
        std::printf("waveform_scan_10min_mp3: unavailable (ffmpeg could not encode MP3)\n");
        return 0;
    }
    if (!measure(mp3, windowMs, scanMs))
        return 1;
    std::printf("waveform_scan_10min_mp3: %.1f ms (target < 1000 ms)\n", windowMs);
    std::printf("waveform_scan_10min_mp3_same_thread: %.1f ms\n", scanMs);
    return 0;
}
