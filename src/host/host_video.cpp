// host_video.cpp -- recording a run to a video file. The frames go to an ffmpeg process through a
// pipe as they are presented (the 320 x 240 picture, scaled up by ffmpeg without smoothing);
// what is heard goes to a WAV file beside the output; when the run ends a second ffmpeg run puts
// the soundtrack in. Everything is written under temporary names in FILE's own folder and takes
// FILE's name only when complete, so a failed or cut-off recording never leaves a broken FILE.
//
// ffmpeg is started with an argument vector (posix_spawnp, looked up on PATH), never through a
// shell, so FILE may hold any character.
#include "host/host_video.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "host/host_internal.h"

namespace {
struct Format {
    const char* extension;
    const char* muxer;
    bool sound;
    std::vector<std::string> video;  // encoder options of the picture pass
    std::vector<std::string> audio;  // encoder options of the sound in the muxing pass
};

const Format kFormats[] = {
    {".mp4", "mp4", true, {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p"},
     {"-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart"}},
    {".webm", "webm", true,
     {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-row-mt", "1", "-b:v", "0", "-crf", "30",
      "-pix_fmt", "yuv420p"},
     {"-c:a", "libopus", "-b:a", "128k"}},
    {".gif", "gif", false, {}, {}},
};

using Clock = std::chrono::steady_clock;

struct Recording {
    bool active = false;
    bool failed = false;
    const Format* format = nullptr;
    std::string target;       // FILE
    std::string picture;      // the picture pass's output (temporary)
    std::string muxed;        // the muxing pass's output (temporary)
    std::string sound;        // what is heard (temporary WAV)
    std::string log;          // ffmpeg's messages (temporary)
    std::string ffmpeg;       // the program, looked up on PATH
    int fps = 60;
    int scale = 1;
    long start = 0;                // frames presented before this one are not recorded
    long presented = 0;            // frames presented so far
    std::uint64_t sound_skip = 0;  // audio frames heard before the first recorded frame
    pid_t encoder = -1;
    int pipe_fd = -1;
    std::FILE* wav = nullptr;
    int rate = 0;
    std::uint64_t audio_frames = 0;
    long frames = 0;
    long expected = 0;        // frames in the whole run, 0 when unknown
    bool terminal = false;
    Clock::time_point started;
    Clock::time_point last_shown;
    int last_tenth = -1;
    long last_printed = -1;
    std::vector<std::uint16_t> small;  // one frame at 320 x 240
};

Recording rec;

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Starts `args` (args[0] is the program, looked up on PATH) with standard input from `input_fd`
// (or /dev/null when -1), standard output to /dev/null and standard error appended to `log`.
// The process id, or -1 with errno set (ENOENT: no such program on PATH).
pid_t spawn(const std::vector<std::string>& args, int input_fd, const std::string& log) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0) return -1;
    if (input_fd >= 0) ::posix_spawn_file_actions_adddup2(&actions, input_fd, 0);
    else ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    pid_t pid = -1;
    const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        errno = failed;
        return -1;
    }
    return pid;
}

// Waits for the process; its exit status, or 128 + signal, or -1.
int wait_for(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// The last lines ffmpeg wrote, indented, for the error message.
std::string log_tail() {
    std::FILE* f = std::fopen(rec.log.c_str(), "rb");
    if (!f) return "";
    std::string text;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::string tail;
    for (std::size_t i = lines.size() > 6 ? lines.size() - 6 : 0; i < lines.size(); ++i) tail += "  ffmpeg: " + lines[i] + "\n";
    return tail;
}

std::string clock_text(double seconds) {
    const long s = long(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// The progress line: frames done of the total, percent, elapsed and remaining time. On a
// terminal it is redrawn in place a few times a second; elsewhere a line every tenth of the run.
void show_progress(bool last) {
    const Clock::time_point now = Clock::now();
    const double elapsed = std::chrono::duration<double>(now - rec.started).count();
    // At the end the count is the total, whatever was expected.
    const long total = last ? rec.frames : (rec.expected > 0 ? std::max(rec.expected, rec.frames) : 0);
    if (rec.terminal) {
        if (!last && now - rec.last_shown < std::chrono::milliseconds(200)) return;
    } else {
        const int tenth = total > 0 ? int(rec.frames * 10 / total) : int(rec.frames / 600);
        if (last ? rec.frames == rec.last_printed : tenth == rec.last_tenth) return;
        rec.last_tenth = tenth;
    }
    rec.last_shown = now;
    rec.last_printed = rec.frames;
    char line[160];
    if (total > 0) {
        const int percent = int(rec.frames * 100 / total);
        char bar[21];
        for (int i = 0; i < 20; ++i) bar[i] = i < percent / 5 ? '#' : '.';
        bar[20] = 0;
        const double left = rec.frames > 0 ? elapsed * double(total - rec.frames) / double(rec.frames) : 0.0;
        std::snprintf(line, sizeof line, "video [%s] %ld/%ld frames %3d%%  elapsed %s  remaining %s", bar, rec.frames,
                      total, percent, clock_text(elapsed).c_str(), clock_text(left).c_str());
    } else {
        std::snprintf(line, sizeof line, "video %ld frames  elapsed %s", rec.frames, clock_text(elapsed).c_str());
    }
    std::fprintf(stderr, rec.terminal ? "\r%s\x1b[K%s" : "%s%s\n", line, rec.terminal && last ? "\n" : "");
}

void remove_temporaries() {
    for (const std::string* path : {&rec.picture, &rec.muxed, &rec.sound, &rec.log}) {
        if (!path->empty()) ::unlink(path->c_str());
    }
}

void close_sound() {
    if (!rec.wav) return;
    write_wav_header(rec.wav, rec.rate, rec.audio_frames);
    std::fclose(rec.wav);
    rec.wav = nullptr;
}

void fail(const std::string& message) {
    if (rec.terminal && rec.frames > 0) std::fputc('\n', stderr);
    std::fprintf(stderr, "video: %s\n%s", message.c_str(), log_tail().c_str());
    std::fprintf(stderr, "video: nothing was written to %s\n", rec.target.c_str());
    rec.failed = true;
}

// Stops the picture pass: closes its pipe and waits. ffmpeg's exit status (0: it ended well).
int stop_encoder() {
    if (rec.pipe_fd >= 0) ::close(rec.pipe_fd);
    rec.pipe_fd = -1;
    if (rec.encoder <= 0) return -1;
    const int status = wait_for(rec.encoder);
    rec.encoder = -1;
    return status;
}

// Ends the recording after a failure and removes everything it wrote.
void drop(const std::string& reason) {
    rec.active = false;
    close_sound();
    stop_encoder();
    fail(reason);
    remove_temporaries();
}

bool write_all(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= std::size_t(n);
    }
    return true;
}
}  // namespace

bool video_open(const HostConfig& config, std::string* error) {
    if (rec.active) video_abort();
    rec = Recording{};
    const std::string target = config.video_file;
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : lower(name.substr(dot));
    for (const Format& f : kFormats) {
        if (extension == f.extension) rec.format = &f;
    }
    if (!rec.format || dot == 0) {
        *error = "--video " + target + ": the file name must end in .mp4, .webm or .gif";
        return false;
    }
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        *error = "--video " + target + ": that is a folder";
        return false;
    }
    const std::string stem = dir + "/." + name + "." + std::to_string(::getpid());
    rec.target = target;
    rec.picture = stem + ".picture" + rec.format->extension;
    rec.muxed = stem + ".muxed" + rec.format->extension;
    rec.sound = stem + ".sound.wav";
    rec.log = stem + ".log";
    // The folder must take new files: the temporary picture file is made here, ffmpeg fills it.
    const int probe = ::open(rec.picture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (probe < 0) {
        *error = "--video " + target + ": cannot write in " + dir + " (" + std::strerror(errno) + ")";
        rec = Recording{};
        return false;
    }
    ::close(probe);
    rec.ffmpeg = "ffmpeg";  // found on PATH when started
    rec.wav = rec.format->sound ? std::fopen(rec.sound.c_str(), "wb") : nullptr;
    if (rec.format->sound && !rec.wav) {
        *error = "--video " + target + ": cannot write " + rec.sound;
        remove_temporaries();
        rec = Recording{};
        return false;
    }
    if (rec.wav) write_wav_header(rec.wav, rec.rate, rec.audio_frames);

    rec.fps = config.fps > 0 ? config.fps : 60;
    rec.scale = config.scale > 0 ? config.scale : 1;
    rec.start = std::max(0L, config.video_start);
    const std::string size = std::to_string(640 * rec.scale) + ":" + std::to_string(480 * rec.scale);
    std::vector<std::string> args = {rec.ffmpeg, "-hide_banner", "-loglevel", "error", "-y",
                                     "-f", "rawvideo", "-pix_fmt", "rgb565le", "-video_size", "320x240",
                                     "-framerate", std::to_string(rec.fps), "-i", "pipe:0"};
    if (std::string(rec.format->muxer) == "gif") {
        // One palette made from the whole run, then every frame mapped to it.
        args.insert(args.end(), {"-filter_complex", "[0:v]scale=" + size +
                                                        ":flags=neighbor,split[a][b];[a]palettegen=stats_mode=full[p];"
                                                        "[b][p]paletteuse=dither=bayer:bayer_scale=3"});
    } else {
        args.insert(args.end(), {"-vf", "scale=" + size + ":flags=neighbor"});
    }
    args.insert(args.end(), rec.format->video.begin(), rec.format->video.end());
    args.insert(args.end(), {"-f", rec.format->muxer, rec.picture});

    ::signal(SIGPIPE, SIG_IGN);  // a stopped encoder shows as a failed write, not a killed program
    int fds[2];
    if (::pipe(fds) != 0) {
        *error = std::string("--video: cannot make a pipe (") + std::strerror(errno) + ")";
        close_sound();
        remove_temporaries();
        rec = Recording{};
        return false;
    }
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    rec.encoder = spawn(args, fds[0], rec.log);
    const int spawn_error = errno;
    ::close(fds[0]);
    if (rec.encoder < 0) {
        ::close(fds[1]);
        *error = spawn_error == ENOENT
                     ? "--video needs the ffmpeg program, and none was found on PATH (scripts/install-deps installs it)"
                     : std::string("--video: cannot start ffmpeg (") + std::strerror(spawn_error) + ")";
        close_sound();
        remove_temporaries();
        rec = Recording{};
        return false;
    }
    rec.pipe_fd = fds[1];
    rec.active = true;
    rec.terminal = ::isatty(2) != 0;
    rec.started = rec.last_shown = Clock::now();
    rec.small.assign(320 * 240, 0);
    return true;
}

bool video_active() { return rec.active; }

bool video_frame(const std::uint16_t* framebuffer) {
    if (!rec.active) return true;
    if (rec.presented++ < rec.start) return true;
    // The framebuffer shows the 320 x 240 picture doubled; one pixel of each 2 x 2 block is it.
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) rec.small[std::size_t(y * 320 + x)] = framebuffer ? framebuffer[(2 * y) * 640 + 2 * x] : 0;
    }
    std::uint8_t bytes[320 * 240 * 2];
    for (std::size_t i = 0; i < rec.small.size(); ++i) le16(&bytes[i * 2], rec.small[i]);
    if (!write_all(rec.pipe_fd, bytes, sizeof bytes)) {
        const int status = stop_encoder();
        drop("ffmpeg stopped taking frames (exit status " + std::to_string(status) + ")");
        return false;
    }
    ++rec.frames;
    show_progress(false);
    return true;
}

void video_audio_rate(int rate) {
    if (rec.active && rec.audio_frames == 0 && rec.sound_skip == 0 && rate > 0) rec.rate = rate;
}

void video_audio(const std::int16_t* frames, int count) {
    if (!rec.active || !rec.wav || count <= 0) return;
    // Sound heard before the first recorded frame (frame `start` begins at start / fps seconds)
    // is left out, so that picture and sound begin together.
    const std::uint64_t before = std::uint64_t(rec.start) * std::uint64_t(rec.rate > 0 ? rec.rate : 48000) / std::uint64_t(rec.fps);
    if (rec.sound_skip < before) {
        const std::uint64_t skip = std::min<std::uint64_t>(before - rec.sound_skip, std::uint64_t(count));
        rec.sound_skip += skip;
        frames += skip * 2;
        count -= int(skip);
        if (count <= 0) return;
    }
    // The soundtrack file's sizes are 32-bit: sound past 4 GiB (six hours) is left out.
    count = int(wav_frames_that_fit(rec.audio_frames, std::uint64_t(count)));
    if (count <= 0) return;
    std::vector<std::uint8_t> bytes(std::size_t(count) * 4);
    for (std::size_t i = 0; i < std::size_t(count) * 2; ++i) le16(&bytes[i * 2], std::uint16_t(frames[i]));
    std::fwrite(bytes.data(), 1, bytes.size(), rec.wav);
    rec.audio_frames += std::uint64_t(count);
}

void video_finish() {
    if (!rec.active) return;
    rec.active = false;
    show_progress(true);
    close_sound();
    const int status = stop_encoder();
    if (status != 0) {
        fail("ffmpeg could not encode the video (exit status " + std::to_string(status) + ")");
    } else if (rec.frames == 0) {
        fail("no frames were recorded");
    } else if (rec.format->sound && rec.audio_frames > 0) {
        std::fprintf(stderr, "video: adding the soundtrack\n");
        std::vector<std::string> args = {rec.ffmpeg, "-hide_banner", "-loglevel", "error", "-y", "-i", rec.picture,
                                         "-i", rec.sound, "-map", "0:v", "-map", "1:a", "-c:v", "copy"};
        args.insert(args.end(), rec.format->audio.begin(), rec.format->audio.end());
        args.insert(args.end(), {"-f", rec.format->muxer, rec.muxed});
        const pid_t muxer = spawn(args, -1, rec.log);
        if (muxer < 0 || wait_for(muxer) != 0) {
            fail("ffmpeg could not add the soundtrack");
        } else if (::rename(rec.muxed.c_str(), rec.target.c_str()) != 0) {
            fail("cannot give the video its name (" + std::string(std::strerror(errno)) + ")");
        }
    } else if (::rename(rec.picture.c_str(), rec.target.c_str()) != 0) {
        fail("cannot give the video its name (" + std::string(std::strerror(errno)) + ")");
    }
    if (!rec.failed) {
        std::fprintf(stderr, "video: wrote %s (%ld frames at %d a second, %d x %d%s)\n", rec.target.c_str(), rec.frames,
                     rec.fps, 640 * rec.scale, 480 * rec.scale, rec.format->sound && rec.audio_frames ? ", with sound" : "");
    }
    remove_temporaries();
}

void video_abort() {
    if (rec.active) drop("the run failed, so its recording was thrown away");
}

void host_video_expect_frames(long frames) {
    rec.expected = frames;
    const long limit = host_config().frames;
    if (limit >= 0 && (rec.expected <= 0 || limit < rec.expected)) rec.expected = limit;
    if (rec.expected > 0) rec.expected = std::max(0L, rec.expected - rec.start);
}

bool host_video_ok() { return !rec.failed; }
