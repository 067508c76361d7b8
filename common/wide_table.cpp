#include "common/wide_table.h"

namespace vk {

void setWideText(char16_t* field, std::uint16_t& length, std::size_t capacity, const char16_t* text,
                 std::size_t n) {
  if (text == nullptr) n = 0;
  if (n > capacity - 1) n = capacity - 1;
  if (n != 0) std::memmove(field, text, n * sizeof(char16_t));
  std::memset(field + n, 0, (capacity - n) * sizeof(char16_t));
  length = static_cast<std::uint16_t>(n);
}

bool WideTableView::open(KernelObjects& kernel, const char* sectionName) {
  close();
  kernel_ = &kernel;
  SectionMapping m = kernel.openSection(sectionName, kWideSectionSize);
  if (m.base == nullptr) {
    if (m.handle != nullptr) kernel.closeSection(m);
    return false;
  }
  section_ = m.handle;
  base_ = m.base;
  return true;
}

void WideTableView::close() {
  if (kernel_ != nullptr && (base_ != nullptr || section_ != nullptr)) {
    SectionMapping m;
    m.handle = section_;
    m.base = base_;
    kernel_->closeSection(m);
  }
  base_ = nullptr;
  section_ = nullptr;
  kernel_ = nullptr;
}

void WideTableView::stamp() const {
  storeAt<std::uint32_t>(base_ + kWideOffMagic, kWideTableMagic);
  storeAt<std::uint32_t>(base_ + kWideOffLayout, kWideTableLayout);
  storeAt<std::uint32_t>(base_ + 12, 0);
}

}  // namespace vk
