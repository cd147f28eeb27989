/*
 * Test helpers that open a real plug-in dialog and act on it from inside its own modal loop.
 * DriveDialog arms a 20 ms thread timer and calls the opening function. While that call blocks,
 * SessionTimer finds the dialog, runs the test's actions once, and then arms a fallback that
 * cancels a dialog left open. AnswerNextDialog handles a second dialog the same way. Both rely on
 * the globals g_session and g_answer, so only one drive runs at a time. Other helpers compare a
 * dialog template with the live controls, swap imports and save screen pictures.
 */
#include "dialog_support/dialog_driver.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "plugin_host/frame.h"
#include "filterhost/frames/frame_io.h"

namespace dialogtest {
namespace {

// Both timers give a dialog this long to appear. GetTickCount differences are unsigned, so the
// check still holds across the counter's wrap.
constexpr DWORD kAppearLimitMs = 60000;

// Wine's ntdll exports wine_get_version and Windows' does not, so its presence tells the two
// apart.
bool UnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

struct Search {
    HWND except, found;
};

// Returning FALSE ends EnumThreadWindows at the first match.
BOOL CALLBACK CheckWindow(HWND window, LPARAM parameter) {
    auto* s = reinterpret_cast<Search*>(parameter);
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    if (window != s->except && std::strcmp(name, "#32770") == 0 && IsWindowVisible(window)) {
        s->found = window;
        return FALSE;
    }
    return TRUE;
}

// The first visible dialog-class window of this thread other than `except`.
HWND FindThreadDialog(HWND except) {
    Search search{except, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), &CheckWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Stores the first language listed for the resource, and returning FALSE stops the enumeration
// there.
BOOL CALLBACK KeepLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR out) {
    *reinterpret_cast<WORD*>(out) = language;
    return FALSE;
}

struct Session {
    const std::function<void(HWND)>* user = nullptr;
    DWORD start = 0;
    UINT_PTR timer = 0, fallback = 0;
    HWND dialog = nullptr;
    bool acting = false;
};
Session* g_session = nullptr;

// A pending AnswerNextDialog request. mainDialog is left out of the search, so only a second
// dialog gets answered.
struct Answer {
    HWND mainDialog = nullptr;
    std::function<void(HWND)> answer;
    UINT_PTR timer = 0;
    DWORD start = 0;
};
Answer g_answer;

// Fires once, 3 s after the actions. Posting IDCANCEL lets the dialog's own loop close it, so
// DriveDialog's open call can return and report the failure.
void CALLBACK FallbackTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (g_session == nullptr) return;
    KillTimer(nullptr, g_session->fallback);
    g_session->fallback = 0;
    if (IsWindow(g_session->dialog)) {
        ADD_FAILURE() << "the test left the dialog open; closing it with Cancel";
        PostMessageA(g_session->dialog, WM_COMMAND, IDCANCEL, 0);
    }
}

void CALLBACK SessionTimer(HWND, UINT, UINT_PTR, DWORD) {
    // Runs every 20 ms inside the modal loop until a dialog shows. Its timer is killed before the
    // actions run.
    Session& s = *g_session;
    if (s.acting) return;  // a nested modal loop of the user's own actions
    HWND dialog = FindThreadDialog(nullptr);
    if (dialog == nullptr) {
        if (GetTickCount() - s.start > kAppearLimitMs) {
            KillTimer(nullptr, s.timer);
            s.timer = 0;
            ADD_FAILURE() << "the dialog did not appear within " << kAppearLimitMs / 1000 << " s";
        }
        return;
    }
    KillTimer(nullptr, s.timer);
    s.timer = 0;
    s.dialog = dialog;
    s.acting = true;
    try {
        (*s.user)(dialog);
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the test's actions failed: " << e.what();
    }
    s.acting = false;
    // A dialog that ended leaves the modal loop before this fires.
    s.fallback = SetTimer(nullptr, 0, 3000, &FallbackTimer);
}

// Looks for a visible dialog of this thread other than the main one, so that a message box the
// actions opened is answered from inside its own modal loop.
void CALLBACK AnswerTimer(HWND, UINT, UINT_PTR, DWORD) {
    HWND other = FindThreadDialog(g_answer.mainDialog);
    if (other == nullptr) {
        if (GetTickCount() - g_answer.start > kAppearLimitMs) {
            KillTimer(nullptr, g_answer.timer);
            ADD_FAILURE() << "the expected system dialog did not appear";
        }
        return;
    }
    KillTimer(nullptr, g_answer.timer);
    g_answer.timer = 0;
    // The answer is moved out before it runs. It may then call AnswerNextDialog for a further
    // dialog without overwriting the callable that is running.
    auto answer = std::move(g_answer.answer);
    answer(other);
}

LRESULT CALLBACK ParentProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    return DefWindowProcA(window, message, w, l);
}

// Sizes the result with one call and converts with a second. Empty text returns early instead of
// passing a length of 0.
std::string Utf8(const std::wstring& text) {
    if (text.empty()) return "";
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr, nullptr);
    return result;
}

// Goes through UTF-16 into the ANSI code page. Characters that page lacks are replaced, and text
// longer than the fixed buffers is cut.
std::string ThroughAnsiCodePage(const std::string& utf8) {
    wchar_t wide[256] = {};
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide, 256);
    char ansi[512] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, sizeof ansi, nullptr, nullptr);
    return ansi;
}

// Template reading: words, strings and "ordinal or string" fields in a resource.
struct Reader {
    const BYTE* p;
    const BYTE* end;
    // Word checks the bounds and throws when the template runs out. It copies byte by byte because
    // template fields need not be aligned.
    WORD Word() {
        if (p + 2 > end) throw std::runtime_error("dialog template cut short");
        WORD w;
        std::memcpy(&w, p, 2);
        p += 2;
        return w;
    }
    // Two words, low first: the words 0x0004 then 0x0001 make 0x00010004.
    DWORD Dword() {
        const DWORD low = Word();
        return low | (static_cast<DWORD>(Word()) << 16);
    }
    std::wstring String() {
        std::wstring s;
        for (WORD c = Word(); c != 0; c = Word()) s.push_back(static_cast<wchar_t>(c));
        return s;
    }
    // 0: none; 0xFFFF n: ordinal n; else a string.
    std::string OrdinalOrString(const char* const* ordinalNames = nullptr) {
        // Peeks at the first word without moving p, so each branch consumes it as it needs.
        WORD first;
        std::memcpy(&first, p, 2);
        if (first == 0) return Word(), "";
        if (first == 0xFFFF) {
            Word();
            const WORD ordinal = Word();
            // The predefined class ordinals 0x80 to 0x85 index ordinalNames in order, so 0x82
            // gives index 2, "static". Other ordinals come back as text such as "#5".
            if (ordinalNames != nullptr && ordinal >= 0x80 && ordinal <= 0x85) return ordinalNames[ordinal - 0x80];
            std::string text(1, '#');
            text += std::to_string(ordinal);
            return text;
        }
        return Utf8(String());
    }
    // Items start on 4-byte boundaries counted from the template's start.
    void AlignDword(const BYTE* base) {
        while ((p - base) % 4 != 0) ++p;
    }
};

const char* const kPredefinedClasses[] = {"button", "edit", "static", "listbox", "scrollbar", "combobox"};

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Without a display no dialog test can run: say so once, before the first test, and stop.
class DisplayCheck : public ::testing::Environment {
    // Registered as a global gtest environment at static initialisation, so this runs once before
    // any test. _Exit skips exit handlers and stream flushing, which is why fflush comes first.
    void SetUp() override {
        const std::string problem = DisplayProblem();
        if (problem.empty()) return;
        std::fprintf(stderr, "dialog tests: %s\n", problem.c_str());
        std::fflush(nullptr);
        std::_Exit(1);
    }
};
::testing::Environment* const g_displayCheck = ::testing::AddGlobalTestEnvironment(new DisplayCheck);

}  // namespace

// Under Wine, an unset or empty DISPLAY is reported first. Then a small popup window is created
// and destroyed as a probe, and an empty string means dialogs can run.
std::string DisplayProblem() {
    if (UnderWine()) {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0')
            return "no X display for wine's windows: set DISPLAY to a running X server (./test.sh starts Xvfb)";
    }
    HWND probe = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (probe == nullptr) return "windows cannot be created (error " + std::to_string(GetLastError()) + ")";
    DestroyWindow(probe);
    return "";
}

// The class is registered once, by a function-local static's initialiser. COLOR_APPWORKSPACE + 1
// follows the convention that a system colour brush is its index plus one.
ParentWindow::ParentWindow() {
    static const ATOM kClass = [] {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = &ParentProcedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "DialogTestParent";
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_APPWORKSPACE + 1);
        return RegisterClassA(&windowClass);
    }();
    (void)kClass;
    handle_ = CreateWindowExA(0, "DialogTestParent", "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
}

ParentWindow::~ParentWindow() {
    if (handle_ != nullptr) DestroyWindow(handle_);
}

// open must block in the dialog's modal loop on this thread, because thread timers fire only while
// this thread dispatches messages. Afterwards every timer is killed and g_session is cleared,
// since the session lives on this stack. A dialog that never appeared fails the test whatever open
// returned.
int DriveDialog(const std::function<int()>& open, const std::function<void(HWND)>& user) {
    Session session;
    session.user = &user;
    session.start = GetTickCount();
    g_session = &session;
    session.timer = SetTimer(nullptr, 0, 20, &SessionTimer);
    const int result = open();
    if (session.timer) KillTimer(nullptr, session.timer);
    if (session.fallback) KillTimer(nullptr, session.fallback);
    if (g_answer.timer) KillTimer(nullptr, g_answer.timer), g_answer.timer = 0;
    g_session = nullptr;
    if (session.dialog == nullptr) ADD_FAILURE() << "the dialog never appeared (the call returned " << result << ")";
    return result;
}

// Call it inside the actions before the step that opens the second dialog, because that step
// blocks until the dialog closes. DriveDialog kills this timer if no answer came.
void AnswerNextDialog(HWND mainDialog, std::function<void(HWND)> answer) {
    g_answer.mainDialog = mainDialog;
    g_answer.answer = std::move(answer);
    g_answer.start = GetTickCount();
    g_answer.timer = SetTimer(nullptr, 0, 20, &AnswerTimer);
}

// TBM_SETPOS moves the thumb without telling the dialog, so the scroll message a drag would send
// is sent too, vertical or horizontal by the trackbar's style.
void Drag(HWND dialog, int trackbarId, int position) {
    HWND trackbar = GetDlgItem(dialog, trackbarId);
    ASSERT_NE(trackbar, nullptr) << "no trackbar " << trackbarId;
    SendMessageA(trackbar, TBM_SETPOS, TRUE, position);
    const UINT message = (GetWindowLongA(trackbar, GWL_STYLE) & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
    SendMessageA(dialog, message, MAKEWPARAM(TB_THUMBPOSITION, position), reinterpret_cast<LPARAM>(trackbar));
}

void Click(HWND dialog, int buttonId) {
    HWND button = GetDlgItem(dialog, buttonId);
    ASSERT_NE(button, nullptr) << "no button " << buttonId;
    SendMessageA(button, BM_CLICK, 0, 0);
}

void TypeText(HWND dialog, int editId, const std::string& text) {
    ASSERT_NE(GetDlgItem(dialog, editId), nullptr) << "no edit box " << editId;
    SetDlgItemTextA(dialog, editId, text.c_str());
}

void FocusOn(HWND dialog, int controlId) { SetFocus(GetDlgItem(dialog, controlId)); }

// CB_SETCURSEL changes the selection silently, so the CBN_SELCHANGE command that a user's choice
// would send is sent by hand.
void ChooseEntry(HWND dialog, int listId, int index) {
    HWND list = GetDlgItem(dialog, listId);
    ASSERT_NE(list, nullptr) << "no list " << listId;
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(listId, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

int TrackbarPosition(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageA(dialog, id, TBM_GETPOS, 0, 0)); }
int TrackbarMinimum(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageA(dialog, id, TBM_GETRANGEMIN, 0, 0)); }
int TrackbarMaximum(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageA(dialog, id, TBM_GETRANGEMAX, 0, 0)); }

std::string ControlText(HWND dialog, int id) {
    char text[512] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

std::wstring ControlTextWide(HWND dialog, int id) {
    wchar_t text[512] = {};
    GetDlgItemTextW(dialog, id, text, 512);
    return text;
}

bool IsTicked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

std::vector<std::string> ListEntries(HWND dialog, int id) {
    std::vector<std::string> entries;
    const int count = static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        char text[256] = {};
        SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        entries.push_back(text);
    }
    return entries;
}

int ListSelection(HWND dialog, int id) { return static_cast<int>(SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0)); }

// Returns 0 when nothing has focus or the focused window is not a direct child of dialog.
int FocusedId(HWND dialog) {
    HWND focus = GetFocus();
    return focus != nullptr && GetParent(focus) == dialog ? GetDlgCtrlID(focus) : 0;
}

// Parses a classic RT_DIALOG template: the header, menu and class (skipped), the caption and, with
// DS_SETFONT, the font, then each item on its aligned boundary with its extra data stepped over.
// Extended templates are refused.
DialogTemplate ReadDialogTemplate(HMODULE module, int id) {
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), reinterpret_cast<LPCSTR>(RT_DIALOG));
    if (resource == nullptr) throw std::runtime_error("no dialog resource " + std::to_string(id));
    HGLOBAL loaded = LoadResource(module, resource);
    const auto* base = static_cast<const BYTE*>(LockResource(loaded));
    const DWORD size = SizeofResource(module, resource);
    // 18 bytes is the fixed header: two dwords of styles, then five words of count, position and
    // size.
    if (base == nullptr || size < 18) throw std::runtime_error("dialog resource unreadable");
    Reader r{base, base + size};
    DialogTemplate t;
    if (std::memcmp(base, "\x01\x00\xff\xff", 4) == 0) throw std::runtime_error("extended dialog templates are not read");
    t.style = r.Dword();
    r.Dword();  // extended style
    const int count = r.Word();
    t.x = static_cast<short>(r.Word());
    t.y = static_cast<short>(r.Word());
    t.width = static_cast<short>(r.Word());
    t.height = static_cast<short>(r.Word());
    r.OrdinalOrString();  // menu
    r.OrdinalOrString();  // class
    t.caption = Utf8(r.String());
    if (t.style & DS_SETFONT) {
        t.fontSize = r.Word();
        t.fontName = Utf8(r.String());
    }
    for (int i = 0; i < count; ++i) {
        r.AlignDword(base);
        TemplateItem item{};
        item.style = r.Dword();
        r.Dword();  // extended style
        item.x = static_cast<short>(r.Word());
        item.y = static_cast<short>(r.Word());
        item.width = static_cast<short>(r.Word());
        item.height = static_cast<short>(r.Word());
        item.id = static_cast<short>(r.Word());
        // Lowering lets a template's "BUTTON" match the "Button" class a live window reports.
        item.className = Lower(r.OrdinalOrString(kPredefinedClasses));
        item.text = r.OrdinalOrString();
        // The extra-data count is in bytes and follows the text; p jumps over it before the next
        // item is aligned.
        const WORD extra = r.Word();
        r.p += extra;
        t.items.push_back(item);
    }
    EnumResourceLanguagesA(module, reinterpret_cast<LPCSTR>(RT_DIALOG), MAKEINTRESOURCEA(id), &KeepLanguage,
                           reinterpret_cast<LONG_PTR>(&t.language));
    return t;
}

// Walks the child windows in window order beside the template items, expecting the order the
// template created them in. Reports a wrong class, id, text or place for each item, stops at the
// first missing child, and notes any child left over.
std::vector<std::string> LiveDifferences(HWND dialog, const DialogTemplate& dialogTemplate) {
    std::vector<std::string> differences;
    HWND child = GetWindow(dialog, GW_CHILD);
    for (size_t i = 0; i < dialogTemplate.items.size(); ++i, child = child ? GetWindow(child, GW_HWNDNEXT) : nullptr) {
        const TemplateItem& item = dialogTemplate.items[i];
        const std::string where = "item " + std::to_string(i) + " (id " + std::to_string(item.id) + "): ";
        if (child == nullptr) {
            differences.push_back(where + "missing");
            break;
        }
        char className[64] = {};
        GetClassNameA(child, className, sizeof className);
        if (Lower(className) != item.className) differences.push_back(where + "class " + className + ", expected " + item.className);
        // Both sides are compared as 16-bit signed values, so a template id of 0xFFFF matches a
        // window whose id reads 65535.
        if (static_cast<short>(GetDlgCtrlID(child)) != item.id)
            differences.push_back(where + "id " + std::to_string(GetDlgCtrlID(child)));
        // Text is checked only on buttons, and on statics whose text did not come from an ordinal
        // ("#n").
        const bool textShown = item.className == "button" || (item.className == "static" && item.text[0] != '#');
        if (textShown) {
            // A dialog opened through the ANSI functions gets its texts through the ANSI code
            // page: compare with the template's text as that code page carries it.
            char text[256] = {};
            GetWindowTextA(child, text, sizeof text);
            const std::string expected = ThroughAnsiCodePage(item.text);
            if (text != expected) differences.push_back(where + "text \"" + text + "\", expected \"" + expected + "\"");
        }
        // MapDialogRect turns dialog units into pixels. The position rides in left/top and the
        // size in right/bottom, so each converts as one pair.
        RECT place{item.x, item.y, 0, 0}, size{0, 0, item.width, item.height};
        MapDialogRect(dialog, &place);
        MapDialogRect(dialog, &size);
        RECT actual;
        GetWindowRect(child, &actual);
        // GetWindowRect gives screen pixels, and mapping its two corners into the dialog's client
        // area puts them in the template position's frame.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
        // A drop-down list's window is its closed box; the template's height includes the list.
        const bool checkHeight = item.className != "combobox";
        // An icon static sizes itself to its icon.
        const bool checkSize = !(item.className == "static" && (item.style & 0x1F) == SS_ICON);
        if (actual.left != place.left || actual.top != place.top ||
            (checkSize && actual.right - actual.left != size.right) ||
            (checkSize && checkHeight && actual.bottom - actual.top != size.bottom))
            differences.push_back(where + "at " + std::to_string(actual.left) + "," + std::to_string(actual.top) + " " +
                                  std::to_string(actual.right - actual.left) + "x" + std::to_string(actual.bottom - actual.top) +
                                  ", expected " + std::to_string(place.left) + "," + std::to_string(place.top) + " " +
                                  std::to_string(size.right) + "x" + std::to_string(size.bottom));
    }
    // After a full loop, child is the window after the last item, so a non-null child means extra
    // controls.
    if (child != nullptr) differences.push_back("more child windows than template items");
    return differences;
}

// Finds an import of function by name from dll (the DLL name compared case-blind) and points its
// address slot at replacement. Returns the old address, or null when nothing matched. Imports by
// ordinal are skipped, and only the first match is changed.
void* ReplaceImport(HMODULE module, const char* dll, const char* function, void* replacement) {
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return nullptr;
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); entry->Name; ++entry) {
        if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), dll) != 0) continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
            base + (entry->OriginalFirstThunk ? entry->OriginalFirstThunk : entry->FirstThunk));
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
            DWORD protection;
            // The slot is made writable only for the swap, and its previous protection is restored
            // after.
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
            void* original = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
            return original;
        }
    }
    return nullptr;
}

// Swaps the import for the object's lifetime. The destructor puts the saved original back, and
// does nothing when no import was found.
ImportReplacement::ImportReplacement(HMODULE module, const char* dll, const char* function, void* replacement)
    : module_(module), dll_(dll), function_(function), original_(ReplaceImport(module, dll, function, replacement)) {}

ImportReplacement::~ImportReplacement() {
    if (original_ != nullptr) ReplaceImport(module_, dll_, function_, original_);
}

std::string& ProgramPathForTests() {
    static std::string path;
    return path;
}

// Mimics truncation: with a 10-character path and size 5, four characters and a terminator are
// copied and 5 is returned. A size of 0 copies nothing.
DWORD WINAPI FakeModuleFileName(HMODULE, LPSTR buffer, DWORD size) {
    const std::string& path = ProgramPathForTests();
    const DWORD length = static_cast<DWORD>(path.size());
    if (size == 0) return 0;
    const DWORD copied = length < size ? length : size - 1;
    std::memcpy(buffer, path.data(), copied);
    buffer[copied] = '\0';
    return length < size ? length : size;  // a path cut short fills the buffer
}

// The module is found by the plug-in's file name alone. If the lookup fails it stays null, and
// SetUp then fails the test.
RealDialogTest::RealDialogTest(const std::string& pluginPath, int width, int height)
    : library(pluginPath), instance(library.filter(), width, height) {
    const size_t separator = pluginPath.find_last_of("\\/");
    module = GetModuleHandleA(pluginPath.substr(separator == std::string::npos ? 0 : separator + 1).c_str());
}

// An ASSERT failure returns from SetUp, and gtest then skips the test body.
void RealDialogTest::SetUp() {
    const std::string problem = DisplayProblem();
    ASSERT_TRUE(problem.empty()) << problem;
    ASSERT_NE(module, nullptr);
    parent_ = std::make_unique<ParentWindow>();
    ASSERT_NE(parent_->handle(), nullptr);
}

int RealDialogTest::Open(const std::function<void(HWND)>& user) {
    return DriveDialog([&] { return instance.OpenConfigure(ParentHandle()); }, user);
}

std::vector<std::string> RealDialogTest::PreviewCalls() {
    std::vector<std::string> names;
    for (const auto& call : instance.preview().calls) names.push_back(call.name);
    return names;
}

// Repaints the window, its children and its frame at once before copying, because the picture is
// read from the screen.
bool SaveWindowPicture(HWND window, const std::string& path) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    RECT r;
    GetWindowRect(window, &r);
    return SaveScreenPicture(r, path);
}

// Copies the screen rectangle into a bitmap, reads it back as 32-bit rows from the top, and writes
// a PNG. Returns false for an empty rectangle, a failed copy or read, or a PNG that could not be
// written.
bool SaveScreenPicture(const RECT& r, const std::string& path) {
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const bool copied = BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY) != FALSE;
    SelectObject(memory, old);
    plugin_host::Frame frame(width, height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    const bool read = GetDIBits(memory, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS) == height;
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!copied || !read) return false;
    // Screen pixels carry no alpha, so the top byte is set to make every pixel opaque.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) frame.At(x, y) = pixels[static_cast<size_t>(y) * width + x] | 0xFF000000u;
    try {
        filterhost::WritePng(path, frame, false);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace dialogtest
