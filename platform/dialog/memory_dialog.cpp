/*
 * Imitates a dialog's controls in memory for tests. MemoryDialog keeps each control's state in a
 * map keyed by id. Its user actions update that state, then call the open DialogProcedure with the
 * notifications the real control would send. Open must come first: user actions throw logic_error
 * before Open or after EndDialog, and so does any id that was never added. MemoryRunner opens the
 * dialog, hands it to the test's user function and throws if the dialog is still open afterwards.
 * RecordingSystem records requests instead of carrying them out.
 */
#include "platform/dialog/memory_dialog.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace dialog {

MemoryDialog& MemoryDialog::Add(int id, Kind kind) {
    // Adding an id that already exists only changes its kind, and the rest of its state stays.
    controls_[id].kind = kind;
    return *this;
}

MemoryDialog::Control& MemoryDialog::Find(int id) {
    auto it = controls_.find(id);
    // Unknown ids throw instead of being created, so a test that touches an id it never added
    // fails at once.
    if (it == controls_.end()) throw std::logic_error("the dialog has no control " + std::to_string(id));
    return it->second;
}

void MemoryDialog::RequireOpen() const {
    if (procedure_ == nullptr) throw std::logic_error("the dialog is not open");
    if (ended_) throw std::logic_error("the dialog has ended");
}

bool MemoryDialog::Open(DialogProcedure& procedure) {
    procedure_ = &procedure;
    // Clearing ended_ lets one MemoryDialog host several dialogs in turn; focus_, endCode_ and the
    // control states carry over.
    ended_ = false;
    return procedure.OnInitialise(*this);
}

bool MemoryDialog::Drag(int id, int position) {
    RequireOpen();
    Control& c = Find(id);
    if (c.kind != Kind::kTrackbar && c.kind != Kind::kVerticalTrackbar)
        throw std::logic_error(std::to_string(id) + " is not a trackbar");
    // The thumb is clamped before OnScroll sees it: dragging to 500 on a 0..100 trackbar leaves
    // 100.
    SetTrackbarPosition(id, position, true);
    return procedure_->OnScroll(*this, id, c.kind == Kind::kVerticalTrackbar);
}

bool MemoryDialog::Click(int id) {
    RequireOpen();
    Control& c = Find(id);
    // Only a check box changes state; a push button just sends the click command.
    if (c.kind == Kind::kCheckBox) c.checked = !c.checked;
    return Command(id, kButtonClicked);
}

bool MemoryDialog::Type(int id, const std::string& text) {
    RequireOpen();
    if (Find(id).kind != Kind::kEdit) throw std::logic_error(std::to_string(id) + " is not an edit box");
    // SetText itself sends kEditUpdate and kEditChange, whose results are dropped, so Type returns
    // true.
    SetText(id, text);
    return true;
}

void MemoryDialog::Focus(int id) {
    RequireOpen();
    SetFocus(id);
}

bool MemoryDialog::Choose(int id, int index) {
    RequireOpen();
    // An index outside the list still sends the change command, with the selection left at -1.
    SelectListItem(id, index);
    return Command(id, kListSelectionChange);
}

bool MemoryDialog::Command(int id, int notification) {
    RequireOpen();
    // Called only to throw for an unknown id.
    Find(id);
    return procedure_->OnCommand(*this, id, notification);
}

void MemoryDialog::SetTrackbarRange(int id, int minimum, int maximum, bool) {
    Control& c = Find(id);
    // Both ends travel in one 32-bit message parameter as signed 16-bit halves.
    c.minimum = static_cast<int16_t>(minimum);
    c.maximum = static_cast<int16_t>(maximum);
    // Example: a range of 0..40000 stores the maximum as -25536, so the position is first raised
    // to 0 and then lowered to -25536.
    if (c.position < c.minimum) c.position = c.minimum;
    if (c.position > c.maximum) c.position = c.maximum;
}

void MemoryDialog::SetTrackbarTickFrequency(int id, int frequency) { Find(id).tickFrequency = frequency; }

void MemoryDialog::SetTrackbarPosition(int id, int position, bool) {
    Control& c = Find(id);
    c.position = position < c.minimum ? c.minimum : position > c.maximum ? c.maximum : position;
}

int MemoryDialog::TrackbarPosition(int id) { return Find(id).position; }

void MemoryDialog::SetText(int id, const std::string& text) {
    Control& c = Find(id);
    c.text = text;
    // A single-line edit box reports a new text, set or typed, to the dialog.
    if (c.kind == Kind::kEdit && procedure_ != nullptr && !ended_) {
        procedure_->OnCommand(*this, id, kEditUpdate);
        procedure_->OnCommand(*this, id, kEditChange);
    }
}

std::string MemoryDialog::Text(int id, int maxCharacters) {
    const std::string& text = Find(id).text;
    // A maxCharacters of zero or less gives "".
    return text.substr(0, maxCharacters > 0 ? static_cast<size_t>(maxCharacters) : 0);
}

bool MemoryDialog::ReadInteger(int id, bool isSigned, int32_t& value) {
    // The dialog reader: blanks, an optional minus sign for a signed reading, digits,
    // blanks; anything else, or a value out of the 32-bit range, is not a number.
    const std::string& text = Find(id).text;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (isSigned && i < text.size() && text[i] == '-') negative = true, ++i;
    const size_t digitsStart = i;
    int64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Stops as soon as the value passes 2^32, which is out of both ranges, before int64 could
        // overflow on a long string of digits.
        if (magnitude > (int64_t{1} << 32)) return false;
    }
    if (i == digitsStart) return false;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i != text.size()) return false;
    const int64_t result = negative ? -magnitude : magnitude;
    if (isSigned ? (result < INT32_MIN || result > INT32_MAX) : result > UINT32_MAX) return false;
    // Example: an unsigned read of "4294967295" is stored as the bit pattern of -1, while a signed
    // read of "-2147483649" fails at the range check.
    value = static_cast<int32_t>(static_cast<uint32_t>(result));
    return true;
}

bool MemoryDialog::IsChecked(int id) { return Find(id).checked; }
void MemoryDialog::SetChecked(int id, bool checked) { Find(id).checked = checked; }
void MemoryDialog::AddListItem(int id, const std::string& text) { Find(id).items.push_back(text); }

void MemoryDialog::SelectListItem(int id, int index) {
    Control& c = Find(id);
    c.selection = index >= 0 && index < static_cast<int>(c.items.size()) ? index : -1;
}

int MemoryDialog::ListSelection(int id) { return Find(id).selection; }

void MemoryDialog::SetFocus(int id) {
    Find(id);
    const int previous = focus_;
    focus_ = id;
    // The new focus is stored before the early return, so without an open dialog the focus still
    // moves but no notification is sent.
    if (previous == id || procedure_ == nullptr || ended_) return;
    // The box that loses the focus reports it first; the dialog may move the focus again there.
    if (previous != 0 && Find(previous).kind == Kind::kEdit) procedure_->OnCommand(*this, previous, kEditKillFocus);
    // The set-focus notification is skipped if the kill-focus handler has already moved the focus
    // elsewhere.
    if (focus_ == id && !ended_ && Find(id).kind == Kind::kEdit) procedure_->OnCommand(*this, id, kEditSetFocus);
}

void MemoryDialog::EndDialog(int result) {
    endCode_ = result;
    // The system first moves the focus to the dialog itself: a focused edit box reports
    // the loss to the dialog, which is still running then.
    const int previous = focus_;
    focus_ = 0;
    // Clearing focus_ first means an EndDialog call from inside this kill-focus handler sends no
    // second notification; it only overwrites endCode_.
    if (previous != 0 && procedure_ != nullptr && !ended_ && Find(previous).kind == Kind::kEdit)
        procedure_->OnCommand(*this, previous, kEditKillFocus);
    ended_ = true;
}

int MemoryRunner::RunModal(DialogProcedure& procedure) {
    // A failing runner never calls Open, so OnInitialise does not run.
    if (fails_) return failCode_;
    controls_.Open(procedure);
    // A dialog that ends during OnInitialise never reaches the user function.
    if (!controls_.ended()) user_(controls_);
    if (!controls_.ended()) throw std::logic_error("the test left the dialog open");
    return controls_.endCode();
}

std::string RecordingSystem::ProgramPath(int capacity) {
    // Follows the capacity - 1 limit: with a capacity of 10, a path of 10 characters gives "".
    return static_cast<int>(programPath.size()) < capacity ? programPath : std::string();
}

std::string RecordingSystem::FullPath(const std::string& path, int capacity) {
    return static_cast<int>(path.size()) < capacity ? path : std::string();
}

bool RecordingSystem::ChooseColour(WindowHandle, uint32_t& colour, uint32_t (&customColours)[16]) {
    ++colourChooserRuns;
    preselectedColour = colour;
    // Stores a pointer to the caller's array, not a copy, so it is only valid while that array
    // exists.
    lastCustomColours = customColours;
    if (!confirmColour) return false;
    colour = chosenColour;
    return true;
}

void* RecordingSystem::CreateSolidBrush(uint32_t colour) {
    brushColours.push_back(colour);
    ++brushesCreated;
    // Distinct, never dereferenced handles.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(brushesCreated) * 16);
}

void RecordingSystem::DeleteBrush(void* brush) {
    // Only a null brush throws; other values are counted without being checked against the brushes
    // that were created.
    if (brush == nullptr) throw std::logic_error("deleting a null brush");
    ++brushesDeleted;
}

}  // namespace dialog
