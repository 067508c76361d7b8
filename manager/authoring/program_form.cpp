#include "manager/authoring/program_form.h"

#include <cstring>

#include "manager/authoring/lock_form.h"

namespace vk {
namespace {

TextCodePage* codePageOf(const LockTableView& table) {
  return table.wide() != nullptr ? table.wide()->codePage() : nullptr;
}

}  // namespace

std::string ansiOf(const LockTableView& table, const WideString& text) {
  if (TextCodePage* codePage = codePageOf(table)) return codePage->toAnsi(text.data(), text.size());
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

WideString wideOf(const LockTableView& table, const char* ansi) {
  const std::size_t n = std::strlen(ansi);
  if (TextCodePage* codePage = codePageOf(table)) return codePage->fromAnsi(ansi, n);
  WideString out;
  for (std::size_t i = 0; i < n; ++i) {
    out += static_cast<unsigned char>(ansi[i]) < 0x80 ? static_cast<char16_t>(ansi[i]) : u'?';
  }
  return out;
}

WideString itemTextWide(DialogView& view, int id, const LockTableView& table) {
  WideString text;
  if (view.getItemTextWide(id, text)) return text;
  char ansi[kTextBufferSize];
  view.getItemText(id, ansi, kTextBufferSize);
  return wideOf(table, ansi);
}

void readBox(DialogView& view, int id, const LockTableView& table, WideString& wide, std::string& ansi) {
  if (view.getItemTextWide(id, wide)) {
    ansi = ansiOf(table, wide);
    return;
  }
  char text[kTextBufferSize];
  view.getItemText(id, text, kTextBufferSize);
  ansi = text;
  wide = wideOf(table, text);
}

void showTextWide(DialogView& view, int id, const WideString& text, const LockTableView& table) {
  if (!view.setItemTextWide(id, text)) view.setItemText(id, ansiOf(table, text).c_str());
}

void describeLock(const LockTableView& table, const WideString& title, const WideString& className,
                  const WideString& program, bool wildcard, LockRecord& record, WideRecord& wide,
                  const char* ansiTitle, const char* ansiClass) {
  wide = emptyWideRecord();
  wide.kind = static_cast<std::uint16_t>(program.empty() ? LockKind::Window : LockKind::Program);
  setWideTitle(wide, title.data(), title.size());
  setWideClass(wide, className.data(), className.size());
  setWideProgram(wide, program.data(), program.size());
  const std::string titleText =
      (ansiTitle != nullptr && !title.empty()) ? std::string(ansiTitle) : ansiOf(table, title.empty() ? program : title);
  setTextField(record.title, titleText.c_str());
  setTextField(record.className, ansiClass != nullptr ? ansiClass : ansiOf(table, className).c_str());
  // A program's path as a title is matched exactly by older readers: no
  // window has it, so they lock nothing they should not.
  record.wildcard = (title.empty() && !program.empty()) ? 0 : (wildcard ? 1 : 0);
}

void browseIntoProgramBox(DialogView& view, WindowPicker& picker, WindowRef owner,
                          const LockTableView& table) {
  WideString chosen;
  if (picker.browseForProgram(owner, itemTextWide(view, kIdProgramBox, table), chosen)) {
    showTextWide(view, kIdProgramBox, chosen, table);
  }
}

}  // namespace vk
