// The --configure flow through the real plug-ins: each dialog opened on a real frame with
// our host's live preview, driven from a timer in its modal loop as a user would.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dialog_support/dialog_driver.h"
#include "support/plugin_paths.h"
#include "filterhost/frames/frame_io.h"
#include "plugin_host/filter_chain.h"
#include "filterhost/preview/configure_flow.h"
#include "filterhost/preview/live_preview.h"
#include "filterhost/preview/preview_window.h"
#include "filterhost/program/chain_file.h"
#include "filterhost/program/configure_command.h"

namespace {

using namespace dialogtest;
using plugin_host::FilterChain;
using plugin_host::FilterRequest;
using plugin_host::Frame;

constexpr int kWidth = 160, kHeight = 120;

// The test picture, through a PNG file as --configure reads one.
Frame TestFrame() {
    Frame frame(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            frame.At(x, y) = (static_cast<uint32_t>(x * 255 / kWidth) << 16) | (static_cast<uint32_t>(y * 2) << 8) |
                             static_cast<uint32_t>((x * y) & 0xFF);
    const std::string path = "configure_flow_input.png";
    filterhost::WritePng(path, frame, false);
    Frame read = filterhost::ReadPng(path);
    std::remove(path.c_str());
    return read;
}

HWND PreviewWindowHandle() { return FindWindowA(filterhost::kPreviewWindowClass, nullptr); }

// The preview window's client area as the screen shows it, top row first, RGB only.
Frame ClientPixels(HWND window) {
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const int width = client.right, height = client.bottom;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    GetDIBits(memory, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    Frame frame(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) frame.At(x, y) = pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFFu;
    return frame;
}


// How many pixels of `shown` (scaled by a whole `factor`, at the top left) differ from `expected` in RGB.
int Differences(const Frame& shown, const Frame& expected, int factor = 1) {
    if (shown.width() < expected.width() * factor || shown.height() < expected.height() * factor) return -1;
    int differences = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            differences += (shown.At(x * factor, y * factor) & 0xFFFFFFu) != (expected.At(x, y) & 0xFFFFFFu);
    return differences;
}

// Wine's desktop places each new top-level window further down and right than the last, so
// late in a run a preview beside its dialog may lie partly off the screen the pictures are
// read from: it is moved to the screen's top left corner and painted before it is read.
void ShowAtScreenCorner(HWND window) {
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    UpdateWindow(window);
}

// Differences of the window's picture on the screen from `expected`. Wine hands a painted
// window to the X server a little later (on a loaded machine, some hundred milliseconds):
// the screen is read again, with messages handled meanwhile, until it agrees or 2 s pass.
int ShownDifferences(HWND window, const Frame& expected, int factor = 1) {
    int differences = -1;
    for (int attempt = 0; attempt < 40; ++attempt) {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        differences = Differences(ClientPixels(window), expected, factor);
        if (differences == 0) break;
        Sleep(50);
    }
    return differences;
}

// What filterhost itself makes of the frame with these filters (and their lines).
Frame HostOutput(const std::vector<FilterRequest>& requests, const Frame& frame) {
    FilterChain chain(requests, frame.width(), frame.height());
    chain.Start();
    Frame output = chain.Process(frame, 0);
    chain.End();
    return output;
}

class ConfigureFlow : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string problem = DisplayProblem();
        if (!problem.empty()) GTEST_FAIL() << problem;
        parent_ = std::make_unique<ParentWindow>();
    }
    // Opens filter `index`'s dialog through the flow and lets `user` act on it.
    int Configure(FilterChain& chain, size_t index, const Frame& frame, const std::function<void(HWND)>& user) {
        return DriveDialog([&] { return filterhost::ConfigureFilter(chain, index, frame, 0, parent_->handle()); }, user);
    }
    std::unique_ptr<ParentWindow> parent_;
};

// Tonvista after Calmora: the preview shows Calmora's output and Tonvista's on it, both
// equal to filterhost's own output with the setting just changed; confirming keeps it.
TEST_F(ConfigureFlow, PreviewShowsTheChainUpToTheFilterWithTheNewSettings) {
    const Frame frame = TestFrame();
    const FilterRequest calmora{PluginPath("Calmora"), {"Config(2, 1, 0)"}};
    const std::vector<FilterRequest> requests = {calmora, {PluginPath("Tonvista"), {"Config(20, 20, 50, 0, 0, 0, 0, 0)"}}};
    FilterChain chain(requests, kWidth, kHeight);
    const Frame before = HostOutput({calmora}, frame);
    std::string chosen;
    const int result = Configure(chain, 1, frame, [&](HWND dialog) {
        EXPECT_EQ(ControlText(dialog, 3), "Show preview");
        EXPECT_EQ(PreviewWindowHandle(), nullptr);
        Click(dialog, 3);
        EXPECT_EQ(ControlText(dialog, 3), "Hide preview");
        HWND preview = PreviewWindowHandle();
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(GetWindow(preview, GW_OWNER), dialog);
        RECT dialogPlace{}, previewPlace{};
        GetWindowRect(dialog, &dialogPlace);
        GetWindowRect(preview, &previewPlace);
        EXPECT_GE(previewPlace.left, dialogPlace.right) << "beside the dialog";
        ShowAtScreenCorner(preview);
        Drag(dialog, 1006, 20);  // red
        chosen = chain.instance(1).SaveScript();
        EXPECT_EQ(chosen, "Config(20, 20, 50, 0, 0, -30, 0, 0)");
        const Frame after = HostOutput({calmora, {PluginPath("Tonvista"), {chosen}}}, frame);
        Frame expected(before.width() + after.width(), before.height());
        for (int y = 0; y < before.height(); ++y) {
            std::memcpy(expected.Row(y), before.Row(y), static_cast<size_t>(before.width()) * 4);
            std::memcpy(expected.Row(y) + before.width(), after.Row(y), static_cast<size_t>(after.width()) * 4);
        }
        EXPECT_EQ(ShownDifferences(preview, expected), 0);
        const Frame shown = ClientPixels(preview);
        EXPECT_EQ(shown.width(), expected.width()) << "at the pictures' own size";
        EXPECT_EQ(shown.height(), expected.height());
        // Resized to twice the size, the picture is scaled to fit.
        RECT outer{}, client{};
        GetWindowRect(preview, &outer);
        GetClientRect(preview, &client);
        SetWindowPos(preview, nullptr, 0, 0, outer.right - outer.left + expected.width(),
                     outer.bottom - outer.top + expected.height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        UpdateWindow(preview);
        EXPECT_EQ(ShownDifferences(preview, expected, 2), 0);
        Click(dialog, 1);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(PreviewWindowHandle(), nullptr) << "closed with the dialog";
    EXPECT_EQ(chain.instance(1).SaveScript(), chosen);
    const auto printed = filterhost::CurrentSettings(chain, {{"calmora", {"Config(2, 1, 0)"}}, {"tonvista", {}}});
    EXPECT_EQ(filterhost::ChainLine(printed[1]), "-p tonvista -c \"Config(20, 20, 50, 0, 0, -30, 0, 0)\"");
}

// Calmora and Tetrafold leave undoing a cancelled dialog to the host: the instance data is
// as before, byte for byte (maps and brushes not included: none is left), after changes, a
// preview shown and Cancel.
TEST_F(ConfigureFlow, CancelLeavesTheInstanceAsItWas) {
    const Frame frame = TestFrame();
    const struct {
        const char* plugin;
        const char* line;
        int previewButton;
        std::function<void(HWND)> change;
    } cases[] = {
        {"Calmora", "Config(1, 0, 0)", 1005, [](HWND d) { Drag(d, 1002, 4); Click(d, 1006); }},
        {"Zudevararirer", "Config(1,1,1,0,\"0 159 0 100 119 119 0 0 0 159 0 159 119 119 0 0\")", 10,
         [](HWND d) { Drag(d, 1011, 300); Click(d, 1033); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plugin);
        FilterChain chain({{PluginPath(c.plugin), {c.line}}}, kWidth, kHeight);
        const std::vector<unsigned char> before = chain.instance(0).CopyData();
        const std::string saved = chain.instance(0).SaveScript();
        // Started, as after a run: Tetrafold's maps are live when the dialog opens, and what
        // comes back after Cancel must hold no pointer to them (they are freed meanwhile).
        chain.Start();
        const int result = Configure(chain, 0, frame, [&](HWND dialog) {
            Click(dialog, c.previewButton);
            EXPECT_NE(PreviewWindowHandle(), nullptr);
            c.change(dialog);
            EXPECT_NE(chain.instance(0).SaveScript(), saved) << "the dialog changed the settings";
            Click(dialog, 2);
        });
        EXPECT_NE(result, 0);
        EXPECT_EQ(PreviewWindowHandle(), nullptr);
        EXPECT_EQ(chain.instance(0).SaveScript(), saved);
        EXPECT_TRUE(chain.instance(0).CopyData() == before) << "instance data restored byte for byte";
    }
}

// What filterhost.exe --configure runs: the dialogs in chain order on frame --preview-frame of
// a PNG sequence, or only the K-th; the settings come back as each filter's one Config line.
TEST_F(ConfigureFlow, ChainOfDialogsInOrderOrOnlyTheKth) {
    const Frame frame = TestFrame();
    filterhost::WritePng("flow0000.png", Frame(kWidth, kHeight), false);
    filterhost::WritePng("flow0001.png", frame, false);
    filterhost::CommandLine line;
    line.filters = {{"calmora", {"Config(1, 0, 0)"}}, {"tonvista", {}}};
    line.input = "flow%04d.png";
    line.previewFrame = 1;
    const std::vector<FilterRequest> requests = {{PluginPath("Calmora"), {"Config(1, 0, 0)"}}, {PluginPath("Tonvista"), {}}};
    {
        SCOPED_TRACE("every dialog");
        line.configure = 0;
        std::vector<filterhost::FilterArgument> configured;
        std::vector<std::string> seen;
        const int status = DriveDialog(
            [&] { return filterhost::ConfigureChain(line, requests, configured); },
            [&](HWND first) {
                seen.push_back(GetDlgItem(first, 1002) ? "Calmora" : "?");
                Drag(first, 1002, 3);  // level
                AnswerNextDialog(first, [&](HWND second) {
                    seen.push_back(GetDlgItem(second, 1030) ? "Tonvista" : "?");
                    Click(second, 3);  // the preview shows what Calmora made of frame 1
                    HWND preview = PreviewWindowHandle();
                    EXPECT_NE(preview, nullptr);
                    if (preview) {
                        ShowAtScreenCorner(preview);
                        const Frame before = HostOutput({{PluginPath("Calmora"), {"Config(3, 0, 0)"}}}, frame);
                        EXPECT_EQ(ShownDifferences(preview, before), 0);
                    }
                    Drag(second, 1006, 20);  // red
                    Click(second, 1);
                });
                Click(first, 1);
            });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(seen, (std::vector<std::string>{"Calmora", "Tonvista"}));
        ASSERT_EQ(configured.size(), 2u);
        EXPECT_EQ(filterhost::ChainLine(configured[0]), "-p calmora -c \"Config(3, 0, 0)\"");
        EXPECT_EQ(filterhost::ChainLine(configured[1]), "-p tonvista -c \"Config(20, 20, 50, 0, 0, -30, 0, 0)\"");
    }
    {
        SCOPED_TRACE("--configure 2");
        line.configure = 2;
        std::vector<filterhost::FilterArgument> configured;
        const int status = DriveDialog([&] { return filterhost::ConfigureChain(line, requests, configured); },
                                       [&](HWND dialog) {
                                           EXPECT_NE(GetDlgItem(dialog, 1030), nullptr) << "Tonvista's dialog";
                                           Drag(dialog, 1006, 20);
                                           Click(dialog, 2);  // cancelled: the settings stay
                                       });
        EXPECT_EQ(status, 0);
        ASSERT_EQ(configured.size(), 2u);
        EXPECT_EQ(configured[0].configLines, std::vector<std::string>{"Config(1, 0, 0)"});
        EXPECT_EQ(configured[1].configLines, std::vector<std::string>{"Config(20, 20, 50, 0, 0, 0, 0, 0)"});
    }
    std::remove("flow0000.png");
    std::remove("flow0001.png");
}

// The preview callbacks run inside the plug-in's dialog: a window that cannot be made (its
// owner is no window) is reported and leaves the preview closed, and nothing is thrown.
TEST_F(ConfigureFlow, PreviewThatCannotOpenIsReportedNotThrown) {
    FilterChain chain({{PluginPath("Tonvista"), {}}}, kWidth, kHeight);
    filterhost::LivePreview preview(chain.instance(0), Frame(kWidth, kHeight), 0);
    const HWND noWindow = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7ffe));
    EXPECT_FALSE(preview.TogglePreview(noWindow));
    EXPECT_NE(preview.failureText().find("cannot create the preview window"), std::string::npos) << preview.failureText();
    preview.RefreshPreview();  // nothing open: nothing to do, nothing thrown
    EXPECT_FALSE(preview.shown());
}

}  // namespace
