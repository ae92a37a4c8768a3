// host_wav.cpp -- what is heard, appended to a 16-bit stereo PCM WAV file; the header's sizes
// are filled in when the file is closed.
#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include "host/host_internal.h"
#include "host/host_video.h"

namespace {
std::mutex wav_mutex;
std::FILE* wav = nullptr;
std::string wav_path;
int wav_rate = 0;          // 0: not yet known (no audio opened yet)
std::uint64_t wav_frames = 0;
bool wav_full = false;      // the size limit was reached (and said)

}  // namespace

void write_wav_header(std::FILE* file, int rate, std::uint64_t frames) {
    std::uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                          16, 0, 0, 0, 1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 16, 0,
                          'd', 'a', 't', 'a', 0, 0, 0, 0};
    const auto le32 = [](std::uint8_t* p, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
    };
    if (rate <= 0) rate = 48000;
    const std::uint64_t data = frames * 4;
    le32(h + 4, std::uint32_t(36 + data));
    le32(h + 24, std::uint32_t(rate));
    le32(h + 28, std::uint32_t(rate * 4));
    le32(h + 40, std::uint32_t(data));
    std::fseek(file, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, file);
    std::fseek(file, 0, SEEK_END);
}

void wav_set_rate(int rate) {
    video_audio_rate(rate);
    std::lock_guard<std::mutex> lock(wav_mutex);
    // The file takes the rate of the first output opened; later samples are appended as they come.
    if (wav && rate > 0 && wav_frames == 0) {
        wav_rate = rate;
        write_wav_header(wav, wav_rate, wav_frames);
    }
}

bool wav_open(const std::string& path, std::string* error) {
    std::lock_guard<std::mutex> lock(wav_mutex);
    if (wav) std::fclose(wav);
    wav_path = path;
    wav = std::fopen(path.c_str(), "wb");
    wav_rate = 0;
    wav_frames = 0;
    wav_full = false;
    if (!wav) {
        *error = "--wav " + path + ": cannot write it (" + std::strerror(errno) + ")";
        return false;
    }
    write_wav_header(wav, wav_rate, wav_frames);
    return true;
}

std::uint64_t wav_frames_that_fit(std::uint64_t written, std::uint64_t wanted) {
    return written >= kWavMaxFrames ? 0 : std::min(wanted, kWavMaxFrames - written);
}

void wav_append(const std::int16_t* frames, int count) {
    video_audio(frames, count);
    std::lock_guard<std::mutex> lock(wav_mutex);
    if (!wav || count <= 0) return;
    // The header's sizes are 32-bit: the file ends whole at the largest size they can say.
    const std::uint64_t fit = wav_frames_that_fit(wav_frames, std::uint64_t(count));
    if (fit < std::uint64_t(count) && !wav_full) {
        wav_full = true;
        std::fprintf(stderr, "--wav %s: a WAV file holds at most 4 GiB of sound; the rest of the run is not in it\n",
                     wav_path.c_str());
    }
    count = int(fit);
    if (count == 0) return;
    std::vector<std::uint8_t> bytes(std::size_t(count) * 4);
    for (std::size_t i = 0; i < std::size_t(count) * 2; ++i) le16(&bytes[i * 2], std::uint16_t(frames[i]));
    std::fwrite(bytes.data(), 1, bytes.size(), wav);
    wav_frames += std::uint64_t(count);
}

void wav_close() {
    std::lock_guard<std::mutex> lock(wav_mutex);
    if (!wav) return;
    write_wav_header(wav, wav_rate, wav_frames);
    std::fclose(wav);
    wav = nullptr;
}
