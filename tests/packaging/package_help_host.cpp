// A stand-in for the video host, run from the folder of the unpacked Windows zip: it loads
// the Tonvista and Tetrafold plug-ins from its own plugins folder, as the host does, presses
// each dialog's Help button and checks that the file the dialog would open is in the package.
// The dialogs learn the host's folder from the real GetModuleFileNameA; only what they start
// (Notepad, the browser) is replaced, so that it is observed, not started.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "dialog_support/dialog_driver.h"
#include "filterhost/system/program_folder.h"

namespace {

using namespace dialogtest;

std::string PackagedPlugin(const std::string& deliverable) {
    return filterhost::ProgramFolder() + "\\plugins\\" + deliverable + ".vdf";
}

bool FileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> g_commands, g_opened;
UINT WINAPI RecordCommand(LPCSTR command, UINT) {
    g_commands.push_back(command);
    return 33;
}
HINSTANCE WINAPI RecordOpen(HWND, LPCSTR, LPCSTR file, LPCSTR, LPCSTR, INT) {
    g_opened.push_back(file ? file : "");
    return reinterpret_cast<HINSTANCE>(33);
}

class PackagedTonvista : public RealDialogTest {
protected:
    PackagedTonvista() : RealDialogTest(PackagedPlugin("Tonvista"), 64, 48) {}
};

TEST_F(PackagedTonvista, HelpOpensTheTextInThePackage) {
    const ImportReplacement start(module, "kernel32.dll", "WinExec", reinterpret_cast<void*>(&RecordCommand));
    ASSERT_TRUE(start.replaced());
    g_commands.clear();
    EXPECT_EQ(Open([](HWND dialog) {
                  Click(dialog, 9);
                  Click(dialog, 2);
              }),
              1);
    ASSERT_EQ(g_commands.size(), 1u);
    const std::string notepad = "Notepad ";
    ASSERT_EQ(g_commands[0].rfind(notepad, 0), 0u) << g_commands[0];
    const std::string path = g_commands[0].substr(notepad.size());
    EXPECT_EQ(path, filterhost::ProgramFolder() + "\\plugins\\Tonvista.txt");
    EXPECT_TRUE(FileExists(path)) << path;
}

class PackagedTetrafold : public RealDialogTest {
protected:
    PackagedTetrafold() : RealDialogTest(PackagedPlugin("Zudevararirer"), 64, 48) {}
    void TearDown() override { instance.End(); }
};

TEST_F(PackagedTetrafold, HelpOpensTheManualInThePackage) {
    const ImportReplacement open(module, "shell32.dll", "ShellExecuteA", reinterpret_cast<void*>(&RecordOpen));
    ASSERT_TRUE(open.replaced());
    g_opened.clear();
    EXPECT_EQ(Open([](HWND dialog) {
                  Click(dialog, 9);
                  Click(dialog, 2);
              }),
              1);
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], filterhost::ProgramFolder() + "\\plugins\\Zudevararirer Manual\\index.html");
    EXPECT_TRUE(FileExists(g_opened[0])) << g_opened[0];
}

}  // namespace
