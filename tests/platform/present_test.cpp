// present_test.cpp -- the pixel-doubled presentation writes exactly the 2 x 2 blocks of the
// pixels that changed, and nothing else.
#include <gtest/gtest.h>
#include <cstring>
#include <random>
#include <vector>
#include "core/screen.h"
#include "host/host.h"
#include "platform/video.h"
#include "support/host_support.h"

namespace {
constexpr Pixel565 kSentinel = 0xDEAD;  // never a value the buffers below hold

class Present : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        mode = vbe_set_mode(640, 480, 16);
        ASSERT_NE(mode, nullptr);
        framebuffer = reinterpret_cast<Pixel565*>(mode->framebuffer);
        draw.assign(kScreenPixels, 0);
        shown.assign(kScreenPixels, 0);
        draw_buffer = nullptr;  // the fixture's vectors stand in for the engine's buffers
        shown_buffer = nullptr;
        for (int i = 0; i < kFrameW * kFrameH; ++i) framebuffer[i] = kSentinel;
    }
    void TearDown() override {
        draw_buffer = shown_buffer = nullptr;
        framebuffer = nullptr;
        PlatformTest::TearDown();
    }
    void present() {
        draw_buffer = draw.data();
        shown_buffer = shown.data();
        present_frame();
        draw_buffer = shown_buffer = nullptr;
    }
    // The framebuffer a plain per-pixel loop would give, starting from the sentinel.
    std::vector<Pixel565> reference() const {
        std::vector<Pixel565> out(kFrameW * kFrameH, kSentinel);
        for (int r = 0; r < kScreenH; ++r) {
            for (int c = 0; c < kScreenW; ++c) {
                const Pixel565 p = draw[r * kScreenW + c];
                if (p == shown[r * kScreenW + c]) continue;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) out[(2 * r + dy) * kFrameW + 2 * c + dx] = p;
            }
        }
        return out;
    }
    int changed_pixels() const {
        int n = 0;
        for (int i = 0; i < kFrameW * kFrameH; ++i) n += framebuffer[i] != kSentinel;
        return n;
    }
    VideoMode* mode = nullptr;
    std::vector<Pixel565> draw, shown;
};

TEST_F(Present, IdenticalBuffersWriteNothingButStillPresent) {
    std::mt19937 rng(7);
    for (auto& p : draw) p = Pixel565(rng() % 0xDE00);
    shown = draw;
    const long before = host_frame_number();
    present();
    EXPECT_EQ(changed_pixels(), 0);
    EXPECT_EQ(host_frame_number(), before + 1) << "the frame is handed to the host";
}

TEST_F(Present, OnePixelWritesExactlyItsBlock) {
    // Corners, both ends of a vector group and of a 32-pixel run, and a middle lane.
    const int where[][2] = {{0, 0}, {319, 239}, {319, 0}, {0, 239}, {7, 3}, {8, 3}, {31, 100}, {32, 100}, {163, 120}};
    for (const auto& w : where) {
        const int c = w[0], r = w[1];
        for (int i = 0; i < kFrameW * kFrameH; ++i) framebuffer[i] = kSentinel;
        std::fill(draw.begin(), draw.end(), Pixel565(0x1234));
        shown = draw;
        draw[r * kScreenW + c] = 0xF81F;
        present();
        EXPECT_EQ(changed_pixels(), 4) << "pixel " << c << "," << r;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                EXPECT_EQ(framebuffer[(2 * r + dy) * kFrameW + 2 * c + dx], 0xF81F) << c << "," << r;
    }
}

TEST_F(Present, MatchesPlainLoopOnMixedChanges) {
    std::mt19937 rng(12345);
    // Share of changed pixels: none, sparse, half, nearly all, all; with each kind of vector rows.
    for (int vector : {1, 0})
    for (int percent : {0, 3, 50, 97, 100}) {
        present_vector = vector;
        for (int i = 0; i < kFrameW * kFrameH; ++i) framebuffer[i] = kSentinel;
        for (int i = 0; i < kScreenPixels; ++i) {
            shown[i] = Pixel565(rng() % 0xDE00);
            draw[i] = int(rng() % 100) < percent ? Pixel565(shown[i] ^ (1 + rng() % 0x1FF)) : shown[i];
        }
        present();
        const std::vector<Pixel565> expected = reference();
        ASSERT_EQ(std::memcmp(framebuffer, expected.data(), expected.size() * 2), 0)
            << percent << "% changed, vector kind " << vector;
    }
    present_vector = 1;
}

TEST_F(Present, ShownBufferIsNotChanged) {
    for (int i = 0; i < kScreenPixels; ++i) draw[i] = Pixel565(i);
    const std::vector<Pixel565> before = shown;
    present();
    EXPECT_EQ(shown, before);
}
}  // namespace
