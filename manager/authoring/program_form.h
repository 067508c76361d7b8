// What the New Lock wizard and the Edit Lock dialog share about a lock's
// program and its texts in any language: the program box with its Browse...
// button, and the two forms of each text (UTF-16 for the wide table, the
// ANSI code page for the table's record and the file's entry, which older
// readers use).
#pragma once

#include <string>

#include "common/lock_table.h"
#include "common/wide_table.h"
#include "platform/dialog_view.h"
#include "platform/wizard_page.h"

namespace vk {

// Controls added to page 134 and to dialog 146; the texts are in the .rc.
constexpr int kIdProgramBox = 1060;      // edit box: full path or '*'/'?' pattern
constexpr int kIdBrowseProgram = 1061;   // "Browse..."
// Page 136.
constexpr int kIdLockWindowRadio = 1062;   // "Only this &window (by its title)"
constexpr int kIdLockProgramRadio = 1063;  // "&Every window of this program"
constexpr int kIdPickedProgramText = 1064; // the picked window's program, static text

constexpr const char* kProgramTooLongText =
    "The program's path is too long. Please correct and try again.";
constexpr const char* kProgramDuplicateText =
    "That program has already been locked.\nYou cannot lock a program more than once.";
constexpr const char* kNoProgramShown = "(Program Unknown)";

// A box's text in UTF-16: the wide text where the view has it, else the
// ANSI text converted with the table's code page.
WideString itemTextWide(DialogView& view, int id, const LockTableView& table);
// Both forms of a box's text: where the view has no wide text, the ANSI text
// exactly as typed and its conversion.
void readBox(DialogView& view, int id, const LockTableView& table, WideString& wide, std::string& ansi);
// Shows a UTF-16 text, or its ANSI form where the view has no wide text.
void showTextWide(DialogView& view, int id, const WideString& text, const LockTableView& table);

// The ANSI form of a text (the code page's '?' for what it lacks).
std::string ansiOf(const LockTableView& table, const WideString& text);
WideString wideOf(const LockTableView& table, const char* ansi);

// Fills a lock's two forms from what the user chose. With a program the lock
// is a program lock; its title and class only filter. An older reader sees
// the title, or the program's path as a title no window has.
// ansiTitle / ansiClass, when given, are the ANSI forms as the system read
// or the user typed them, kept byte for byte.
void describeLock(const LockTableView& table, const WideString& title, const WideString& className,
                  const WideString& program, bool wildcard, LockRecord& record, WideRecord& wide,
                  const char* ansiTitle = nullptr, const char* ansiClass = nullptr);

// The Browse... button: the open-file dialog, and its choice in the box.
void browseIntoProgramBox(DialogView& view, WindowPicker& picker, WindowRef owner,
                          const LockTableView& table);

}  // namespace vk
